/*
 * Adds a spring and a plate reverb, blended by plateMix, to the dry signal. prepare() sizes the
 * delay lines and computes the fixed filter factors, so process() allocates nothing. Each block
 * first refreshes the tone and decay factors; each sample then passes the input gate and the
 * pre-delay blend, runs through the engines in use and is added back, scaled by mix. The block's
 * wet energy is kept in tailLevel, which keeps the next block running after the gate has closed,
 * until the tail has faded.
 */
#include "VintageReverb.h"

#include <algorithm>
#include <cmath>

const std::array<float, 3> VintageReverb::springLengthsMs { 33.0f, 39.7f, 46.3f };
const std::array<float, 4> VintageReverb::plateLengthsMs { 29.7f, 37.1f, 41.1f, 43.7f };

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

constexpr float preDelayMs = 80.0f;
constexpr float plateInputDelayMs = 12.0f;
constexpr float springBodyHz = 180.0f;
constexpr float plateBodyHz = 90.0f;
constexpr float springToneHz = 4200.0f;
constexpr float plateToneHz = 7500.0f;
constexpr float maxCornerPerRate = 0.45f;
constexpr float toneOctaveSpan = 2.6f; // tone 0 … 1 moves the corners over ±1.3 octaves
constexpr float springWetGain = 0.55f;
constexpr float plateWetGain = 0.42f;
constexpr float plateTapCross = 0.6f;
// Compared with a mean square, so it stands for an amplitude of 0.0001, 80 dB below full scale.
constexpr float tailThreshold = 1.0e-8f;

/** One-pole coefficient exp(−2π f / rate) of y = x + (y − x) × coefficient. */
float onePoleFactor (float hz, float rate)
{
    // 180 Hz at 48000 Hz gives exp(-0.02356), about 0.977; the lower the corner, the closer to 1
    // and the slower the filter.
    return std::exp (-twoPi * hz / rate);
}

/** Loop gain that makes a line of the given length decay by 60 dB in `seconds`. */
float decayGain (float lengthSeconds, float seconds)
{
    // Sound passes the line seconds / lengthSeconds times, and the gains of those passes multiply
    // to 0.001. A 0.033 s line with a 4 s decay gets about 0.945.
    return std::pow (10.0f, -3.0f * lengthSeconds / seconds);
}
} // namespace

//==============================================================================
void VintageReverb::DelayLine::resize (float ms, double rate)
{
    const auto samplesForMs = static_cast<int> (static_cast<double> (ms) * 0.001 * rate);
    // The fraction is dropped: 29.7 ms at 48000 Hz is 1425.6, so 1425 samples. At least one sample
    // must remain, because read() and write() index the vector without a check.
    length = samplesForMs < 2 ? 1 : samplesForMs;
    samples.assign (static_cast<size_t> (length), 0.0f);
    writeIndex = 0;
}

void VintageReverb::DelayLine::clear() noexcept
{
    std::fill (samples.begin(), samples.end(), 0.0f);
    writeIndex = 0;
}

//==============================================================================
void VintageReverb::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);

    // Each doubling of the rate adds 0.12: 0.62 at 48000 Hz, 0.74 at 96000 Hz. The upper limit
    // stays below 1, which the recursive allpass stages need for stability.
    const auto dispersion =
        static_cast<float> (juce::jlimit (0.3, 0.85, 0.62 + 0.12 * std::log2 (newSampleRate / 48000.0)));
    for (size_t i = 0; i < springs.size(); ++i)
    {
        springs[i].line.resize (springLengthsMs[i], newSampleRate);
        springs[i].lengthSeconds = springLengthsMs[i] * 0.001f;
        springs[i].dispersion = dispersion;
    }

    // The two short diffusers smear harder than the two long ones.
    const std::array<float, numDiffusers> diffMs { 4.7f, 3.6f, 12.7f, 9.3f };
    const std::array<float, numDiffusers> diffGains { 0.72f, 0.72f, 0.62f, 0.62f };
    for (size_t i = 0; i < diffusers.size(); ++i)
    {
        diffusers[i].line.resize (diffMs[i], newSampleRate);
        diffusers[i].gain = diffGains[i];
    }

    for (size_t k = 0; k < plateLines.size(); ++k)
        plateLines[k].resize (plateLengthsMs[k], newSampleRate);
    plateInputDelay.resize (plateInputDelayMs, newSampleRate);
    preDelayLine.resize (preDelayMs, newSampleRate);

    springBodyFactor = onePoleFactor (springBodyHz, sampleRate);
    plateBodyFactor = onePoleFactor (plateBodyHz, sampleRate);
    // Takes the target because tone.reset() below jumps the ramp to it, so factors and ramp start
    // from the same value.
    updateToneFactors (tone.getTargetValue());

    decay.reset (newSampleRate, 0.1);
    mix.reset (newSampleRate, 0.03);
    on.reset (newSampleRate, 0.03);
    plateMix.reset (newSampleRate, 0.05);
    tone.reset (newSampleRate, 0.05);
    preDelay.reset (newSampleRate, 0.05);

    clearSpring();
    clearPlate();
    tailLevel = 0.0f;
}

VintageReverb::LineLengths VintageReverb::getLineLengths() const noexcept
{
    LineLengths lengths {};
    for (size_t i = 0; i < springs.size(); ++i)
        lengths.spring[i] = springs[i].line.length;
    for (size_t i = 0; i < diffusers.size(); ++i)
        lengths.diffusers[i] = diffusers[i].line.length;
    for (size_t k = 0; k < plateLines.size(); ++k)
        lengths.plate[k] = plateLines[k].length;
    lengths.plateInput = plateInputDelay.length;
    lengths.preDelay = preDelayLine.length;
    return lengths;
}

void VintageReverb::updateToneFactors (float toneValue) noexcept
{
    // Tone 0.5 leaves the corners alone; tone 1 multiplies them by 2^1.3, about 2.46, taking the
    // spring from 4200 to about 10340 Hz.
    const auto octaves = std::exp2 ((toneValue - 0.5f) * toneOctaveSpan);
    // Keeps the corners below half the sample rate: at 32000 Hz the cap is 14400 Hz, which the
    // plate's 18467 Hz at tone 1 would exceed.
    const auto maxCorner = maxCornerPerRate * sampleRate;
    springDampingFactor = onePoleFactor (std::min (maxCorner, springToneHz * octaves), sampleRate);
    plateDampingFactor = onePoleFactor (std::min (maxCorner, plateToneHz * octaves), sampleRate);
}

void VintageReverb::updateDecayGains (float decayValue) noexcept
{
    // Decay 0 … 1 spans 0.7 to 4 seconds here and 0.5 to 6 for the plate. The floor keeps the
    // divisor in decayGain() positive should the value fall below its range.
    const auto springSeconds = std::max (0.05f, 0.7f + 3.3f * decayValue);
    for (auto& spring : springs)
        spring.gain = decayGain (spring.lengthSeconds, springSeconds);

    // From the nominal lengths, so the decay time does not depend on the rounding of the lines.
    const auto plateSeconds = std::max (0.05f, 0.5f + 5.5f * decayValue);
    for (size_t k = 0; k < plateGains.size(); ++k)
        plateGains[k] = decayGain (plateLengthsMs[k] / 1000.0f, plateSeconds);
}

// Empties the allpass and filter states along with the lines, since either would leak old sound
// into a restart; gains and dispersion stay.
void VintageReverb::clearSpring() noexcept
{
    for (auto& spring : springs)
    {
        spring.line.clear();
        spring.stageIn.fill (0.0f);
        spring.stageOut.fill (0.0f);
    }
    springLowPass.fill (0.0f);
    springBody.fill (0.0f);
}

// Leaves the pre-delay line alone: it feeds both engines, and the spring may be sounding while the
// plate is cleared.
void VintageReverb::clearPlate() noexcept
{
    for (auto& diffuser : diffusers)
        diffuser.line.clear();
    for (auto& line : plateLines)
        line.clear();
    plateInputDelay.clear();
    plateDamping.fill (0.0f);
    plateHighPass.fill (0.0f);
}

//==============================================================================
void VintageReverb::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;

    // Idles only when the gate is closed and settled and the last block's tail was quiet.
    if (! (on.getTargetValue() > 0.0f || on.isSmoothing() || tailLevel > tailThreshold))
    {
        // The ramps move on while idle, so a control changed meanwhile does not start its glide
        // late.
        for (auto* ramp : { &decay, &mix, &on, &plateMix, &tone, &preDelay })
            ramp->skip (numSamples);
        return;
    }

    // skip() returns the value at the block's end, so tone and decay step once per block, which
    // keeps exp() and pow() out of the sample loop.
    updateToneFactors (tone.skip (numSamples));
    updateDecayGains (decay.skip (numSamples));

    // Must be read before the loop moves plateMix: a ramp that starts at 0 needs the plate in this
    // very block.
    const auto crossfading = plateMix.isSmoothing();
    const auto springActive = crossfading || plateMix.getCurrentValue() < 1.0f;
    const auto plateActive = crossfading || plateMix.getCurrentValue() > 0.0f;
    // An engine returning after silence starts empty instead of replaying a stale tail.
    if (springActive && springNeedsClear)
        clearSpring();
    if (plateActive && plateNeedsClear)
        clearPlate();
    // Set after the checks above, so an engine is emptied once, on its return, and not while it
    // keeps running.
    springNeedsClear = ! springActive;
    plateNeedsClear = ! plateActive;

    const auto stereo = buffer.getNumChannels() > 1;
    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;
    double sumOfSquares = 0.0;

    for (int n = 0; n < numSamples; ++n)
    {
        auto x = stereo ? (left[n] + right[n]) / 2.0f : left[n];
        // Gating the input instead of the output lets the tail ring out after switch-off.
        x *= on.getNextValue();

        const auto delayed = preDelayLine.read();
        preDelayLine.write (x);
        // Blends direct and delayed input instead of moving the read point: at 0.5, half the
        // signal arrives at once and half 80 ms later.
        const auto r = x + (delayed - x) * preDelay.getNextValue();

        const auto pm = plateMix.getNextValue();
        const auto m = mix.getNextValue();
        float wetL = 0.0f, wetR = 0.0f;

        if (pm < 1.0f)
        {
            std::array<float, numSpringLines> y {};
            for (size_t i = 0; i < springs.size(); ++i)
            {
                auto& spring = springs[i];
                y[i] = spring.line.read();

                // First-order allpass (z⁻¹ − a) / (1 − a z⁻¹) per stage: the frequency-dependent
                // delay turns every pass into a descending chirp.
                const auto a = spring.dispersion;
                auto v = y[i];
                for (size_t k = 0; k < numDispersionStages; ++k)
                {
                    // Needs the previous sample's input and output, so both states are overwritten
                    // only afterwards.
                    const auto out = spring.stageIn[k] - a * v + a * spring.stageOut[k];
                    spring.stageIn[k] = v;
                    spring.stageOut[k] = out;
                    v = out;
                }
                // tanh() holds the feedback within ±1, and the gain is below 1, so a loud input
                // saturates instead of building up without limit.
                spring.line.write (r + spring.gain * std::tanh (v));
            }

            // The first two lines have opposite signs on the two sides and the third the same,
            // which makes the tail stereo.
            const std::array<float, 2> taps { y[0] - y[1] + y[2], -y[0] + y[1] + y[2] };
            std::array<float, 2> springOut {};
            for (size_t side = 0; side < 2; ++side)
            {
                springLowPass[side] = taps[side] + (springLowPass[side] - taps[side]) * springDampingFactor;
                // Follows the low-passed signal up to 180 Hz; subtracting it below leaves the band
                // between that and the tone corner.
                springBody[side] = springLowPass[side] + (springBody[side] - springLowPass[side]) * springBodyFactor;
                springOut[side] = springLowPass[side] - springBody[side];
            }
            // The engine weights add up to 1: at pm 0.25 the spring gets 0.75 × 0.55 and the plate
            // 0.25 × 0.42.
            wetL += springOut[0] * (1.0f - pm) * springWetGain;
            wetR += springOut[1] * (1.0f - pm) * springWetGain;
        }

        if (pm > 0.0f)
        {
            auto v = plateInputDelay.read();
            plateInputDelay.write (r);

            for (auto& diffuser : diffusers)
            {
                // An allpass that smears time but keeps the level of each frequency. With gain
                // 0.72, an impulse of 1 gives -0.72 at once and 1 - 0.72² = 0.4816 one line length
                // later.
                const auto d = diffuser.line.read();
                const auto w = v + diffuser.gain * d;
                diffuser.line.write (w);
                v = d - diffuser.gain * w;
            }

            std::array<float, numPlateLines> u {};
            // Reads all four lines before any is written, as each write mixes all four outputs.
            // Damping inside the loop makes highs fade faster with every pass.
            for (size_t k = 0; k < plateLines.size(); ++k)
            {
                const auto o = plateLines[k].read();
                plateDamping[k] = o + (plateDamping[k] - o) * plateDampingFactor;
                u[k] = plateDamping[k] * plateGains[k];
            }

            // Orthonormal 4 × 4 Hadamard mix: energy-preserving, so the gains alone set the decay.
            plateLines[0].write (0.5f * (u[0] + u[1] + u[2] + u[3]) + v);
            plateLines[1].write (0.5f * (u[0] - u[1] + u[2] - u[3]) + v);
            plateLines[2].write (0.5f * (u[0] + u[1] - u[2] - u[3]) + v);
            plateLines[3].write (0.5f * (u[0] - u[1] - u[2] + u[3]) + v);

            // The middle two lines reach both sides with different weights, the outer two one side
            // each.
            const std::array<float, 2> taps { u[0] - u[2] + plateTapCross * u[1], u[1] - u[3] + plateTapCross * u[2] };
            std::array<float, 2> plateOut {};
            for (size_t side = 0; side < 2; ++side)
            {
                // Removes lows below about 90 Hz outside the feedback loop, so the decay is
                // unaffected.
                plateHighPass[side] = taps[side] + (plateHighPass[side] - taps[side]) * plateBodyFactor;
                plateOut[side] = taps[side] - plateHighPass[side];
            }
            wetL += plateOut[0] * pm * plateWetGain;
            wetR += plateOut[1] * pm * plateWetGain;
        }

        if (stereo)
        {
            left[n] += wetL * m;
            right[n] += wetR * m;
        }
        else
        {
            left[n] += (wetL + wetR) / 2.0f * m;
        }
        // Measured before mix is applied, so turning the mix down does not pass for a faded tail.
        sumOfSquares += static_cast<double> (wetL * wetL + wetR * wetR);
    }

    tailLevel = static_cast<float> (sumOfSquares / numSamples);
}
