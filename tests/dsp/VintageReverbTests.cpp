/*
 * Checks the reverb engine by feeding it impulses, noise and silence and measuring what comes
 * back. The helpers build a reverb with its controls snapped to a setting, run a buffer through it
 * in blocks and subtract the dry input, so that the tests look at the wet signal alone.
 * PlainReverb is a second, slow evaluation of the same design with the same calls, prepare,
 * setControls and process, so the same templates drive both. The last test runs the two side by
 * side on equal blocks and compares their samples, while the tests before it check properties of
 * the sound against numbers worked out by hand.
 */
#include "dsp/RampTarget.h"
#include "dsp/VintageReverb.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

using namespace SignalTools;

namespace
{
// The tests fill this by position, so the order of the fields matters: decay, mix, on, plate,
// tone, preDelay. The switches are floats so that a test can flip one with 1 - value or pass it
// straight from a loop. Mix defaults to 1, which leaves the wet signal at full level for wetOnly.
struct Settings
{
    float decay = 0.45f;
    float mix = 1.0f;
    float on = 1.0f;
    float plate = 0.0f;
    float tone = 0.5f;
    float preDelay = 0.0f;
};

/** Sets the targets through the reverb's controls: snapped at once, or ramped. */
template <typename Reverb>
void setTargets (Reverb& reverb, const Settings& s, bool snap = false)
{
    // A switch counts as on for anything above zero, so a plate value of 0.5 means the plate in
    // full and not half a blend. Blends arise only while a ramp is moving.
    reverb.setControls ({ s.decay, s.mix, s.on > 0.0f, s.plate > 0.0f, s.tone, s.preDelay > 0.0f }, snap);
}

// The order matters: prepare sets the ramp lengths for this rate, and the snap after it puts the
// settings in force from the first sample. Without the snap the tests would measure the ramps'
// opening milliseconds along with the reverb.
template <typename Reverb>
std::unique_ptr<Reverb> makeReverb (double rate, const Settings& s = {})
{
    auto reverb = std::make_unique<Reverb>();
    reverb->prepare (rate);
    setTargets (*reverb, s, true);
    return reverb;
}

/** Runs the input through in blocks of `blockSize` and returns the output. */
template <typename Reverb>
juce::AudioBuffer<float> render (Reverb& reverb, const juce::AudioBuffer<float>& input, int blockSize = 512)
{
    // The reverb works in place, so it runs on a copy and the caller keeps the input for wetOnly
    // to subtract.
    juce::AudioBuffer<float> output (input);
    forEachBlock (output, blockSize, [&reverb] (juce::AudioBuffer<float>& block, int) { reverb.process (block); });
    return output;
}

juce::AudioBuffer<float> silence (int numSamples, int numChannels = 2)
{
    // A new AudioBuffer doesn't initialise its samples, so the clear is needed before anything
    // reads them.
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    return buffer;
}

/** Magnitude of the DFT of a finite stretch of signal at one frequency (no window: the stretch
    holds a whole decayed response). */
double dftMagnitude (const juce::AudioBuffer<float>& buffer, int channel, int start, int length, double hz, double rate)
{
    std::complex<double> sum;
    // The phase counts from the start of the stretch and not of the buffer. That shifts the phase
    // of the sum but not its magnitude, which is the part returned.
    for (int i = 0; i < length; ++i)
        sum += static_cast<double> (buffer.getSample (channel, start + i))
               * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * i / rate);
    return std::abs (sum);
}

/** Reverberation time below `bandHz`: the slope of the backward-integrated energy between −5 and
    −25 dB, extrapolated to 60 dB. The band keeps the in-loop damping of the tone control out of
    the measurement. */
double reverbTimeSeconds (const juce::AudioBuffer<float>& wet, double rate, double bandHz = 300.0)
{
    const auto numSamples = wet.getNumSamples();
    std::vector<double> energy (static_cast<size_t> (numSamples), 0.0);
    // Coefficient of a one-pole low-pass: at 300 Hz and 48000 Hz it is exp(-0.0393), about 0.961.
    const auto pole = std::exp (-2.0 * juce::MathConstants<double>::pi * bandHz / rate);
    for (int c = 0; c < wet.getNumChannels(); ++c)
    {
        double low1 = 0.0, low2 = 0.0;
        for (int s = 0; s < numSamples; ++s)
        {
            // Two equal poles in a row fall by 12 dB per octave, which keeps more of the highs out
            // than one would. The energies of both channels are added into one curve, so a single
            // decay time comes out.
            low1 = wet.getSample (c, s) + (low1 - wet.getSample (c, s)) * pole;
            low2 = low1 + (low2 - low1) * pole;
            energy[static_cast<size_t> (s)] += low2 * low2;
        }
    }
    // The extra entry at the end stays zero, so the backward sum below can read one place past the
    // last sample.
    std::vector<double> remaining (static_cast<size_t> (numSamples) + 1, 0.0);
    for (int s = numSamples - 1; s >= 0; --s)
        remaining[static_cast<size_t> (s)] = remaining[static_cast<size_t> (s) + 1] + energy[static_cast<size_t> (s)];

    // Least-squares line through the decay curve in dB between the two levels.
    double n = 0, sumT = 0, sumL = 0, sumTT = 0, sumTL = 0;
    for (int s = 0; s < numSamples; ++s)
    {
        // The remaining energy can't rise with time, so the level starts at 0 dB and falls
        // steadily. Where nothing remains the logarithm is minus infinity, which the range check
        // below drops. Leaving out the first 5 dB keeps the uneven early arrivals from tilting the
        // line.
        const auto level = 10.0 * std::log10 (remaining[static_cast<size_t> (s)] / remaining[0]);
        if (level > -5.0 || level < -25.0)
            continue;
        const auto t = s / rate;
        n += 1.0;
        sumT += t;
        sumL += level;
        sumTT += t * t;
        sumTL += t * level;
    }
    const auto slope = (n * sumTL - sumT * sumL) / (n * sumTT - sumT * sumT); // dB per second
    // A slope of -15 dB per second, for example, gives 4 seconds.
    return -60.0 / slope;
}

juce::AudioBuffer<float> wetOnly (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input)
{
    // The reverb adds its wet part to an unscaled dry signal, so taking the input away leaves the
    // wet part, already scaled by mix. Both buffers must have the same shape. Where the input is
    // zero the result is exact, elsewhere it carries the rounding of one addition and one
    // subtraction.
    juce::AudioBuffer<float> wet (output);
    for (int c = 0; c < wet.getNumChannels(); ++c)
        wet.addFrom (c, 0, input, c, 0, input.getNumSamples(), -1.0f);
    return wet;
}

//==============================================================================
/** The reverb written out sample by sample exactly as designed, with no regard for speed: the
    engine's faster evaluation must produce the same samples. */
class PlainReverb
{
public:
    using Ramp = VintageReverb::Ramp;
    // These are of the engine's own ramp type, so both versions step through the same values and a
    // difference in the output can't come from the ramps.
    Ramp decay, mix, on, plateMix, tone { 0.5f }, preDelay;
    float tailLevel = 0.0f;

    void setControls (const VintageReverb::Controls& c, bool snap)
    {
        // The switches become targets of 0 or 1 and ramp like the other controls, which is what
        // turns a switch into a crossfade.
        const std::pair<Ramp*, float> targets[] = {
            { &decay, c.decay },         { &mix, c.mix },
            { &on, c.on ? 1.0f : 0.0f }, { &plateMix, c.plate ? 1.0f : 0.0f },
            { &tone, c.tone },           { &preDelay, c.preDelay ? 1.0f : 0.0f },
        };
        for (const auto& [ramp, value] : targets)
            RampTarget::set (*ramp, value, snap);
    }

    // Sizes the delay lines and works out what depends on the rate alone. Whatever follows a
    // control is computed in process. makeReverb calls this once on a new object, whose filter
    // states are zero from their initialisers.
    void prepare (double rate)
    {
        sampleRate = static_cast<float> (rate);
        auto size = [rate] (Line& line, float ms)
        {
            // The product is taken in double and cut down, not rounded: 4.7 ms at 48000 Hz is
            // 225.6, so the line gets 225 samples. Rounding here would shift arrivals by a sample
            // and break the comparison with the engine.
            const auto length = static_cast<int> (static_cast<double> (ms) * 0.001 * rate);
            // A line needs at least one sample, since its index wraps modulo the size.
            line.data.assign (static_cast<size_t> (length < 2 ? 1 : length), 0.0f);
        };
        for (int i = 0; i < 3; ++i)
        {
            size (springs[i].line, VintageReverb::springLengthsMs[static_cast<size_t> (i)]);
            springs[i].seconds = VintageReverb::springLengthsMs[static_cast<size_t> (i)] * 0.001f;
        }
        // The allpass coefficient grows by 0.12 per doubling of the rate: 0.62 at 48000 Hz, 0.74
        // at 96000 Hz and about 0.31 at 8000 Hz. The limits keep it well below 1, where the
        // allpasses would stop being stable.
        a = static_cast<float> (juce::jlimit (0.3, 0.85, 0.62 + 0.12 * std::log2 (rate / 48000.0)));
        const float diffMs[] = { 4.7f, 3.6f, 12.7f, 9.3f };
        for (int i = 0; i < 4; ++i)
        {
            size (diffusers[i], diffMs[i]);
            size (plate[i], VintageReverb::plateLengthsMs[static_cast<size_t> (i)]);
        }
        size (plateIn, 12.0f);
        size (pre, 80.0f);
        // Low-pass coefficients for fixed corners of 180 and 90 Hz. In process the low-passed
        // signal is subtracted from its own input, which makes a high-pass that keeps the low end
        // out of the wet signal.
        springBodyK = std::exp (-juce::MathConstants<float>::twoPi * 180.0f / sampleRate);
        plateBodyK = std::exp (-juce::MathConstants<float>::twoPi * 90.0f / sampleRate);
        // Ramp times in seconds. At 48000 Hz the plate's 0.05 s is 2400 samples and the 0.03 s of
        // mix is 1440, lengths that the tests below count on.
        const std::pair<Ramp*, double> ramps[] = { { &decay, 0.1 },     { &mix, 0.03 },  { &on, 0.03 },
                                                   { &plateMix, 0.05 }, { &tone, 0.05 }, { &preDelay, 0.05 } };
        for (const auto& [ramp, seconds] : ramps)
            ramp->reset (rate, seconds);
    }

    // Tone and decay are read once per block and hold for all of it, while the other four ramps
    // move with each sample. The output therefore depends on how the signal is cut into blocks,
    // and two reverbs can be compared only when both get the same blocks.
    void process (juce::AudioBuffer<float>& buffer)
    {
        const auto n = buffer.getNumSamples();
        // Work stops only when the switch is off, its ramp has ended and the last measured tail
        // has faded below the threshold. Testing the target as well lets the reverb start in the
        // very block in which it is switched on.
        if (! (on.getTargetValue() > 0.0f || on.isSmoothing() || tailLevel > 1e-8f))
        {
            // The ramps move on as if the block had been processed, so controls changed while
            // stopped have arrived by the time the reverb starts again. The lines, the filters and
            // tailLevel stay as they are.
            for (auto* ramp : { &decay, &mix, &on, &plateMix, &tone, &preDelay })
                ramp->skip (n);
            return;
        }
        const auto twoPi = juce::MathConstants<float>::twoPi;
        // Factor for the damping corners: tone 0.5 gives 1, tone 0 gives 2^-1.3, about 0.41, and
        // tone 1 gives 2^1.3, about 2.46. The spring's corner thus runs from about 1705 Hz through
        // 4200 to 10342 Hz. The cap at 0.45 of the rate keeps it below the Nyquist frequency at
        // low rates.
        const auto j = std::pow (2.0f, (tone.skip (n) - 0.5f) * 2.6f);
        const auto springDampK = std::exp (-twoPi * std::min (0.45f * sampleRate, 4200.0f * j) / sampleRate);
        const auto plateDampK = std::exp (-twoPi * std::min (0.45f * sampleRate, 7500.0f * j) / sampleRate);
        const auto d = decay.skip (n);
        // A pass through a line of t seconds loses 60 t / T dB, so the loop falls by 60 dB in T
        // seconds. T runs from 0.7 to 4 seconds for the spring. With decay at 1, a line of 33 ms
        // gets 10^(-0.099 / 4), about 0.945. The plate below uses the same rule with 0.5 to 6
        // seconds.
        for (auto& s : springs)
            s.g = std::pow (10.0f, -3.0f * s.seconds / std::max (0.05f, 0.7f + 3.3f * d));
        float plateG[4];
        for (int k = 0; k < 4; ++k)
            plateG[k] = std::pow (10.0f, -3.0f * VintageReverb::plateLengthsMs[static_cast<size_t> (k)] / 1000.0f
                                             / std::max (0.05f, 0.5f + 5.5f * d));

        // Both flags are read before the ramp moves in this block. Asking isSmoothing is needed at
        // the start of a fade: on leaving the plate, the current value is still exactly 1 although
        // the spring is about to be heard.
        const auto springOn = plateMix.isSmoothing() || plateMix.getCurrentValue() < 1.0f;
        const auto plateOn = plateMix.isSmoothing() || plateMix.getCurrentValue() > 0.0f;
        // A path that sat out a block has frozen contents, and they are wiped when it comes back.
        // Otherwise the old tail would go on from where it stopped.
        if (springOn && springStale)
        {
            for (auto& s : springs)
            {
                s.line = { std::vector<float> (s.line.data.size(), 0.0f), 0 };
                s.stateIn = {};
                s.stateOut = {};
            }
            springLp = springHp = {};
        }
        if (plateOn && plateStale)
        {
            for (auto* line : { &diffusers[0], &diffusers[1], &diffusers[2], &diffusers[3], &plate[0], &plate[1],
                                &plate[2], &plate[3], &plateIn })
                *line = { std::vector<float> (line->data.size(), 0.0f), 0 };
            damp = {};
            plateHp = {};
        }
        // Set after the wipe, so that the flags tell the next block whether this one left a path
        // standing still.
        springStale = ! springOn;
        plateStale = ! plateOn;

        const auto stereo = buffer.getNumChannels() > 1;
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
        {
            auto x = stereo ? (buffer.getSample (0, i) + buffer.getSample (1, i)) / 2.0f : buffer.getSample (0, i);
            // The on ramp scales the input and not the output, so switching off starves the reverb
            // and lets its tail ring out.
            x *= on.getNextValue();
            // The pre-delay line is fed even while the pre-delay is off, so it already holds the
            // last 80 ms when the control is switched on. The next line then blends from the
            // direct to the delayed input.
            const auto dl = pre.readWrite (x);
            const auto r = x + (dl - x) * preDelay.getNextValue();
            // Both ramps are drawn here, outside the two branches, so that they take one step per
            // sample whichever paths run.
            const auto pm = plateMix.getNextValue();
            const auto m = mix.getNextValue();
            float wL = 0.0f, wR = 0.0f;
            if (pm < 1.0f)
            {
                float y[3];
                for (int l = 0; l < 3; ++l)
                {
                    auto& s = springs[l];
                    // Reads the oldest sample without moving the index. The readWrite at the end
                    // of the loop overwrites the same slot, so the delay is exactly the length of
                    // the line. Because the output is tapped here, ahead of the allpasses, the
                    // first arrival is still a clean click.
                    y[l] = s.line.data[static_cast<size_t> (s.line.index)];
                    auto v = y[l];
                    // Each stage is a first-order allpass, which keeps the level of every
                    // frequency but delays low ones longer. With a = 0.62 a stage delays the
                    // lowest by 1.62 / 0.38, about 4.3 samples, and the highest by about 0.23.
                    // Over 36 stages that is some 153 against 8 samples, which gives the spring
                    // its falling chirp.
                    for (size_t k = 0; k < 36; ++k)
                    {
                        const auto out = s.stateIn[k] - a * v + a * s.stateOut[k];
                        s.stateIn[k] = v;
                        s.stateOut[k] = out;
                        v = out;
                    }
                    // The tanh bounds the feedback to within ±g however loud the input is, and
                    // leaves quiet signals nearly unchanged.
                    s.line.readWrite (r + s.g * std::tanh (v));
                }
                // The first two lines enter the sides with opposite signs and the third with the
                // same sign, which makes the tail stereo from a mono input.
                const float taps[] = { y[0] - y[1] + y[2], -y[0] + y[1] + y[2] };
                float outs[2];
                for (size_t c = 0; c < 2; ++c)
                {
                    springLp[c] = taps[c] + (springLp[c] - taps[c]) * springDampK;
                    springHp[c] = springLp[c] + (springHp[c] - springLp[c]) * springBodyK;
                    outs[c] = springLp[c] - springHp[c];
                }
                wL += outs[0] * (1.0f - pm) * 0.55f;
                wR += outs[1] * (1.0f - pm) * 0.55f;
            }
            if (pm > 0.0f)
            {
                auto v = plateIn.readWrite (r);
                const float gains[] = { 0.72f, 0.72f, 0.62f, 0.62f };
                // Each diffuser is an allpass around one delay line: it sends on the delayed value
                // minus gain times what it stores. The delayed value has to be read before
                // readWrite replaces it. The four in a row thicken a click without colouring it.
                for (int k = 0; k < 4; ++k)
                {
                    const auto dd = diffusers[k].data[static_cast<size_t> (diffusers[k].index)];
                    const auto w = v + gains[k] * dd;
                    diffusers[k].readWrite (w);
                    v = dd - gains[k] * w;
                }
                float u[4];
                for (size_t k = 0; k < 4; ++k)
                {
                    const auto o = plate[k].data[static_cast<size_t> (plate[k].index)];
                    // The damping sits inside the loop, so the highs lose a little more with each
                    // pass and die away sooner than the lows.
                    damp[k] = o + (damp[k] - o) * plateDampK;
                    u[k] = damp[k] * plateG[k];
                }
                // The four sign patterns, scaled by 0.5, form an orthogonal matrix: it spreads
                // energy between the lines without adding or removing any. The decay is thus set
                // by the gains and the damping alone. All four outputs were read above before the
                // first line is written here.
                plate[0].readWrite (0.5f * (u[0] + u[1] + u[2] + u[3]) + v);
                plate[1].readWrite (0.5f * (u[0] - u[1] + u[2] - u[3]) + v);
                plate[2].readWrite (0.5f * (u[0] + u[1] - u[2] - u[3]) + v);
                plate[3].readWrite (0.5f * (u[0] - u[1] - u[2] + u[3]) + v);
                const float taps[] = { u[0] - u[2] + 0.6f * u[1], u[1] - u[3] + 0.6f * u[2] };
                float outs[2];
                for (size_t c = 0; c < 2; ++c)
                {
                    plateHp[c] = taps[c] + (plateHp[c] - taps[c]) * plateBodyK;
                    outs[c] = taps[c] - plateHp[c];
                }
                wL += outs[0] * pm * 0.42f;
                wR += outs[1] * pm * 0.42f;
            }
            if (stereo)
            {
                buffer.setSample (0, i, buffer.getSample (0, i) + wL * m);
                buffer.setSample (1, i, buffer.getSample (1, i) + wR * m);
            }
            else
            {
                buffer.setSample (0, i, buffer.getSample (0, i) + (wL + wR) / 2.0f * m);
            }
            // The tail is measured ahead of mix, so turning mix down to zero doesn't make the
            // reverb look silent and stop.
            sum += static_cast<double> (wL * wL + wR * wR);
        }
        // Taking the mean and not the sum lets one threshold serve for blocks of different sizes.
        tailLevel = static_cast<float> (sum / std::max (1, n));
    }

private:
    // A ring buffer with a fixed delay: readWrite hands back the value stored data.size() calls
    // earlier. It starts with one sample, so the index is valid before prepare has sized it.
    struct Line
    {
        std::vector<float> data = std::vector<float> (1, 0.0f);
        int index = 0;
        float readWrite (float value)
        {
            const auto out = data[static_cast<size_t> (index)];
            data[static_cast<size_t> (index)] = value;
            index = (index + 1) % static_cast<int> (data.size());
            return out;
        }
    };
    struct Spring
    {
        Line line;
        float seconds = 0.04f, g = 0.8f;
        // The previous input and output of each allpass stage, kept from one sample to the next.
        std::array<float, 36> stateIn {}, stateOut {};
    };
    float sampleRate = 48000.0f, a = 0.62f, springBodyK = 0.0f, plateBodyK = 0.0f;
    Spring springs[3];
    Line diffusers[4], plate[4], plateIn, pre;
    std::array<float, 4> damp {};
    std::array<float, 2> springLp {}, springHp {}, plateHp {};
    // The plate starts out stale because the reverb starts on the spring. Wiping a path that is
    // still empty changes nothing.
    bool springStale = false, plateStale = true;
};
} // namespace

//==============================================================================
TEST (VintageReverb, LineLengthsAtBothRates)
{
    using L = VintageReverb::LineLengths;
    // Lengths in samples, cut down from milliseconds: the 4.7 ms diffuser is 225.6, 207.3 and
    // 451.2 samples at the three rates. The last number of each case is the dispersion
    // coefficient.
    const std::tuple<double, L, float> cases[] = {
        { 48000.0, { { 1584, 1905, 2222 }, { 225, 172, 609, 446 }, { 1425, 1780, 1972, 2097 }, 576, 3840 }, 0.62f },
        { 44100.0, { { 1455, 1750, 2041 }, { 207, 158, 560, 410 }, { 1309, 1636, 1812, 1927 }, 529, 3528 }, 0.6053f },
        { 96000.0, { { 3168, 3811, 4444 }, { 451, 345, 1219, 892 }, { 2851, 3561, 3945, 4195 }, 1152, 7680 }, 0.74f },
    };
    for (const auto& [rate, expected, dispersion] : cases)
    {
        VintageReverb reverb;
        reverb.prepare (rate);
        const auto lengths = reverb.getLineLengths();
        EXPECT_EQ (lengths.spring, expected.spring) << rate;
        EXPECT_EQ (lengths.diffusers, expected.diffusers) << rate;
        EXPECT_EQ (lengths.plate, expected.plate) << rate;
        EXPECT_EQ (lengths.plateInput, expected.plateInput) << rate;
        EXPECT_EQ (lengths.preDelay, expected.preDelay) << rate;
        EXPECT_NEAR (reverb.getDispersionCoefficient(), dispersion, 1e-4f) << rate;
    }

    // Lines too short for two samples become one-sample lines.
    VintageReverb tiny;
    // At 20 Hz even the 80 ms pre-delay is 1.6 samples, and the diffusers come to less than one.
    tiny.prepare (20.0);
    const auto lengths = tiny.getLineLengths();
    EXPECT_EQ (lengths.diffusers, (std::array<int, 4> { 1, 1, 1, 1 }));
    EXPECT_EQ (lengths.preDelay, 1);
    // The spring's lines stay longer than the chain of 36 allpasses their feedback runs through.
    EXPECT_EQ (lengths.spring, (std::array<int, 3> { 37, 37, 37 }));
    // The formula gives a negative value at this rate, so the lower limit applies.
    EXPECT_NEAR (tiny.getDispersionCoefficient(), 0.3f, 1e-6f);
}

TEST (VintageReverb, MixZeroLeavesTheInputExactlyUntouched)
{
    // The second setting has everything else turned on or up, so the untouched input can't be due
    // to a path that stood idle.
    const Settings springs { 1.0f, 0.0f }, plates { 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    for (const auto& settings : { springs, plates })
        for (int channels : { 1, 2 })
        {
            auto reverb = makeReverb<VintageReverb> (48000.0, settings);
            const auto input = noise (48000, channels, 0.9f);
            const auto output = render (*reverb, input, 480);
            for (int c = 0; c < channels; ++c)
                for (int s = 0; s < input.getNumSamples(); ++s)
                    ASSERT_EQ (output.getSample (c, s), input.getSample (c, s)) << "channel " << c << " sample " << s;
            EXPECT_GT (reverb->getTailLevel(), 1e-4f); // the reverb itself did run
        }
}

TEST (VintageReverb, SpringFirstArrivalsAreCleanClicksAtTheLineLengths)
{
    constexpr double rate = 48000.0;
    const int arrivals[] = { 1584, 1905, 2222 };
    // The signs follow the way the lines are summed into the sides: y0 - y1 + y2 on the left, -y0
    // + y1 + y2 on the right.
    const float leftSigns[] = { 1.0f, -1.0f, 1.0f };
    const float rightSigns[] = { -1.0f, 1.0f, 1.0f };

    for (int preDelay : { 0, 1 })
    {
        const auto offset = preDelay * 3840; // 80 ms
        auto reverb =
            makeReverb<VintageReverb> (rate, { 0.45f, 1.0f, 1.0f, 0.0f, 1.0f, static_cast<float> (preDelay) });
        // The 4000 samples past the offset leave room for the 400 samples measured from the second
        // pass, which starts at 3168.
        const auto input = impulse (offset + 4000, 2, 0, 0.5f);
        const auto wet = wetOnly (render (*reverb, input), input);

        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (peak (wet, c, 0, offset + arrivals[0]), 0.0f) << "nothing before the first arrival";

        for (int i = 0; i < 3; ++i)
        {
            const auto at = offset + arrivals[i];
            // A window ends where the next arrival begins. After the third line the next event is
            // the first line's second pass, at 2 × 1584 = 3168.
            const auto windowEnd = i < 2 ? offset + arrivals[i + 1] : offset + 2 * arrivals[0];
            for (int c = 0; c < 2; ++c)
            {
                const auto sign = (c == 0 ? leftSigns : rightSigns)[i];
                // The search starts one sample early, so an arrival that comes too soon is caught
                // as well.
                EXPECT_EQ (peakIndex (wet, c, at - 1, windowEnd - at + 1), at) << "arrival " << i << " channel " << c;
                // At this tone a click of 0.5 comes out near 0.2: about 0.74 passes the low-pass
                // at once, 0.98 the high-pass, and 0.55 is the spring's level. The bound of 0.1
                // leaves a factor of two and mainly checks the sign.
                EXPECT_GT (wet.getSample (c, at) * sign, 0.1f) << "arrival " << i << " channel " << c;
                // A click: nearly all of the window's energy in its first few samples.
                const auto click = rms (wet, c, at, 12) * std::sqrt (12.0);
                // Multiplying by the root of the length undoes the averaging in the rms, so
                // stretches of different lengths can be compared by their total energy.
                const auto window = rms (wet, c, at, windowEnd - at) * std::sqrt (windowEnd - at);
                EXPECT_GT (click / window, 0.95) << "arrival " << i << " channel " << c;
            }
        }

        // Line 0's second pass went through its 36 allpasses: smeared into a chirp, highs first.
        const auto second = offset + 2 * arrivals[0];
        const auto click = rms (wet, 0, second, 12) * std::sqrt (12.0);
        const auto pass = rms (wet, 0, second, 400) * std::sqrt (400.0);
        EXPECT_LT (click / pass, 0.6); // a clean click keeps 0.99 in its first samples
        // Sign changes per sample serve as a rough measure of frequency. Dividing by the length
        // makes the two stretches below comparable.
        auto crossingsPerSample = [&] (int start, int length)
        {
            int crossings = 0;
            for (int s = start + 1; s < start + length; ++s)
                crossings += (wet.getSample (0, s) > 0.0f) != (wet.getSample (0, s - 1) > 0.0f);
            return crossings / static_cast<double> (length);
        };
        // The highs leave the 36 allpasses after some 10 samples and the lows after about 150, so
        // the first 60 samples must cross zero more often than the 120 that start 100 samples
        // later.
        EXPECT_GT (crossingsPerSample (second, 60), 1.5 * crossingsPerSample (second + 100, 120));
    }
}

TEST (VintageReverb, DecayTimesFollowTheDecayControl)
{
    constexpr double rate = 48000.0;
    // plate, decay, expected seconds to −60 dB
    const std::tuple<float, float, double> cases[] = {
        { 0.0f, 1.0f, 4.0 },
        { 0.0f, 0.0f, 0.7 },
        { 1.0f, 1.0f, 6.0 },
        { 1.0f, 0.0f, 0.5 },
    };
    for (const auto& [plate, decayValue, expected] : cases)
    {
        auto reverb = makeReverb<VintageReverb> (rate, { decayValue, 1.0f, 1.0f, plate });
        // At 1.2 times the expected time the tail is about 72 dB down. What is cut off there is
        // too little to bend the part of the curve down to -25 dB.
        const auto length = static_cast<int> (expected * 1.2 * rate);
        const auto input = impulse (length, 2, 0, 0.5f);
        const auto measured = reverbTimeSeconds (wetOnly (render (*reverb, input), input), rate);
        // The tolerance has to cover the spring's allpasses: for low notes they add some 153
        // samples to a loop of 1584, close to 10 %, and the loop gain counts the line alone.
        EXPECT_NEAR (measured, expected, expected * 0.15) << "plate " << plate << " decay " << decayValue;
    }
}

TEST (VintageReverb, ToneSetsTheSpringCornerAndBrightensThePlate)
{
    // The spring's first click is the tone chain's impulse response: low-pass at the corner,
    // high-pass at 180 Hz. Compare its spectrum with that of a one-pole at the expected corner.
    const std::tuple<double, float, double> springCases[] = {
        { 48000.0, 0.0f, 1705.0 },  // dark
        { 48000.0, 0.5f, 4200.0 },  // neutral
        { 48000.0, 1.0f, 10342.0 }, // bright
        { 16000.0, 1.0f, 7200.0 },  // capped at 0.45 × rate
    };
    for (const auto& [rate, toneValue, corner] : springCases)
    {
        auto reverb = makeReverb<VintageReverb> (rate, { 0.45f, 1.0f, 1.0f, 0.0f, toneValue });
        const auto first = reverb->getLineLengths().spring[0];
        // The stretch between the first two arrivals, 321 samples at 48000 Hz, holds the first
        // line's click and nothing else.
        const auto window = reverb->getLineLengths().spring[1] - first;
        const auto input = impulse (first + window, 2, 0, 0.5f);
        const auto wet = wetOnly (render (*reverb, input), input);

        const auto pole = std::exp (-2.0 * juce::MathConstants<double>::pi * corner / rate);
        auto onePole = [&] (double hz)
        {
            const auto w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
            // Magnitude of the one-pole y = x + (y - x) × pole at the frequency hz. It is 1 at
            // zero frequency.
            return (1.0 - pole) / std::sqrt (1.0 - 2.0 * pole * std::cos (w) + pole * pole);
        };
        // Dividing both sides by their value at 1000 Hz removes the level of the click. The 180 Hz
        // high-pass is nearly flat from there up, so it takes up little of the 0.3 dB allowed.
        const auto reference = 1000.0;
        // At 16000 Hz twice the corner would be 14400 Hz, beyond the Nyquist frequency, so the
        // last point moves to 7840 Hz.
        for (auto hz : { corner / 2.0, corner, std::min (2.0 * corner, 0.49 * rate) })
        {
            const auto measured = toDecibels (dftMagnitude (wet, 0, first, window, hz, rate)
                                              / dftMagnitude (wet, 0, first, window, reference, rate));
            const auto expected = toDecibels (onePole (hz) / onePole (reference));
            EXPECT_NEAR (measured, expected, 0.3) << "rate " << rate << " tone " << toneValue << " at " << hz;
        }
    }

    // The plate: share of the tail's energy above a few kHz grows with the tone.
    auto brightness = [] (float toneValue)
    {
        auto reverb = makeReverb<VintageReverb> (48000.0, { 0.55f, 1.0f, 1.0f, 1.0f, toneValue });
        const auto input = noise (24000, 2, 0.3f);
        const auto wet = wetOnly (render (*reverb, input), input);
        double total = 0.0, difference = 0.0;
        for (int s = 12000; s < 24000; ++s)
        {
            total += std::pow (wet.getSample (0, s), 2.0f);
            // The step between neighbouring samples grows with frequency, so its energy over the
            // total rises with brightness and doesn't depend on loudness. Skipping the first 12000
            // samples gives the tail a quarter of a second to build up.
            difference += std::pow (wet.getSample (0, s) - wet.getSample (0, s - 1), 2.0f);
        }
        return difference / total;
    };
    const auto dark = brightness (0.0f), neutral = brightness (0.5f), bright = brightness (1.0f);
    EXPECT_LT (dark * 1.5, neutral);
    EXPECT_LT (neutral * 1.5, bright);
}

TEST (VintageReverb, MonoBufferGetsTheAverageOfBothSides)
{
    for (float plate : { 0.0f, 1.0f })
    {
        const Settings settings { 0.6f, 0.8f, 1.0f, plate };
        auto stereo = makeReverb<VintageReverb> (48000.0, settings);
        auto mono = makeReverb<VintageReverb> (48000.0, settings);

        // Identical sides make the stereo reverb's input the same as the mono one's.
        const auto monoInput = noise (24000, 1, 0.5f);
        juce::AudioBuffer<float> stereoInput (2, 24000);
        stereoInput.copyFrom (0, 0, monoInput, 0, 0, 24000);
        stereoInput.copyFrom (1, 0, monoInput, 0, 0, 24000);

        const auto stereoWet = wetOnly (render (*stereo, stereoInput), stereoInput);
        const auto monoWet = wetOnly (render (*mono, monoInput), monoInput);

        // Two equal sides would pass the average test as well, so their largest difference is kept
        // to show that the tail really is stereo.
        double sidesDiffer = 0.0;
        for (int s = 0; s < 24000; ++s)
        {
            const auto average = (stereoWet.getSample (0, s) + stereoWet.getSample (1, s)) / 2.0f;
            ASSERT_NEAR (monoWet.getSample (0, s), average, 1e-6f) << "sample " << s;
            sidesDiffer = std::max (
                sidesDiffer, std::abs (static_cast<double> (stereoWet.getSample (0, s)) - stereoWet.getSample (1, s)));
        }
        EXPECT_GT (sidesDiffer, 0.01) << "a stereo tail";
    }
}

TEST (VintageReverb, SpringReturnsEmptyAfterAPlateInterlude)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    Settings settings { 1.0f, 1.0f, 1.0f, 0.0f };
    auto reverb = makeReverb<VintageReverb> (rate, settings);
    render (*reverb, noise (24000, 2, 0.5f), block);

    // Switch to the (empty) plate with silence at the input: the spring's tail fades over 50 ms,
    // then the output is exactly silent.
    settings.plate = 1.0f;
    setTargets (*reverb, settings);
    const auto interlude = render (*reverb, silence (24000), block);
    EXPECT_GT (rms (interlude, 0, 0, 480), 0.01);
    // After 1920 of the fade's 2400 samples a fifth of the spring's level is left, less by the end
    // of the block, and the tail itself has decayed a little too.
    EXPECT_LT (rms (interlude, 0, 1920, 480), rms (interlude, 0, 0, 480) * 0.3);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (peak (interlude, c, 2400), 0.0f);

    // Back to the spring: it starts from silence rather than replaying its four-second tail.
    settings.plate = 0.0f;
    setTargets (*reverb, settings);
    // The input stays silent here, so a sound could only come from what the spring's lines still
    // held.
    const auto back = render (*reverb, silence (24000), block);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (peak (back, c), 0.0f);

    // …and rings again when fed.
    const auto fed = render (*reverb, noise (4800, 2, 0.5f), block);
    // The subtraction relies on noise giving the same samples again for the same arguments.
    EXPECT_GT (rms (wetOnly (fed, noise (4800, 2, 0.5f)), 0), 0.01);
}

TEST (VintageReverb, TailRingsOnAfterSwitchingOffThenProcessingStops)
{
    for (float plate : { 0.0f, 1.0f })
    {
        constexpr int block = 512;
        Settings settings { 0.3f, 1.0f, 1.0f, plate };
        auto reverb = makeReverb<VintageReverb> (48000.0, settings);
        render (*reverb, noise (24000, 2, 0.5f), block);

        settings.on = 0.0f;
        setTargets (*reverb, settings);
        const auto tail = render (*reverb, silence (48000), block);
        EXPECT_GT (rms (tail, 0, 24000, 512), 1e-4) << "plate " << plate << ": still ringing half a second later";

        // An empty block has no output to measure: it must not cut the tail short.
        const auto ringing = reverb->getTailLevel();
        juce::AudioBuffer<float> empty (2, 0);
        reverb->process (empty);
        EXPECT_EQ (reverb->getTailLevel(), ringing);

        int blocks = 0;
        // The limit of 2000 blocks, about 21 seconds, turns a tail that won't end into a failed
        // test and not an endless loop.
        while (reverb->getTailLevel() > 1e-8f && blocks < 2000)
        {
            auto quiet = silence (block);
            reverb->process (quiet);
            ++blocks;
        }
        ASSERT_LE (reverb->getTailLevel(), 1e-8f) << "plate " << plate;

        // Stopped: the input passes untouched, the state is frozen and the ramps still move.
        const auto stoppedLevel = reverb->getTailLevel();
        settings.mix = 0.5f;
        setTargets (*reverb, settings);
        const auto input = noise (block, 2, 0.5f);
        const auto output = render (*reverb, input, block);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < block; ++s)
                ASSERT_EQ (output.getSample (c, s), input.getSample (c, s));
        EXPECT_EQ (reverb->getTailLevel(), stoppedLevel);
        // With the block above, 512 + 1024 = 1536 samples have passed since mix was changed, more
        // than the 1440 of its 30 ms ramp. The ramp can only have arrived if it moves on while
        // processing is stopped.
        render (*reverb, silence (1024), block);
        EXPECT_FALSE (reverb->getRamps().mix.isSmoothing());
        EXPECT_FLOAT_EQ (reverb->getRamps().mix.getCurrentValue(), 0.5f);
    }
}

TEST (VintageReverb, MatchesThePlainPerSampleFormula)
{
    // Loud enough to drive the spring's tanh well into its curve; ramps, crossfades (including a
    // reversal before the end), odd block sizes and the lowest rate the plugin is run at are all
    // compared sample by sample.
    const int blockSizes[] = { 512, 1, 37, 256, 480, 3, 1024, 100 };
    for (double rate : { 48000.0, 44100.0, 8000.0 })
        for (int channels : { 2, 1 })
        {
            Settings settings { 0.8f, 0.7f, 1.0f, 0.0f, 0.3f, 0.0f };
            auto engine = makeReverb<VintageReverb> (rate, settings);
            auto plain = makeReverb<PlainReverb> (rate, settings);

            const auto input = noise (static_cast<int> (rate * 1.5), channels, 1.0f, 5);
            auto engineOut = input, plainOut = input;
            const auto numSamples = input.getNumSamples();
            double worst = 0.0, largest = 0.0;
            int start = 0;
            for (int b = 0; start < numSamples; ++b)
            {
                const auto length = juce::jmin (blockSizes[b % 8], numSamples - start);
                const auto t = static_cast<double> (start) / numSamples;
                // Move the controls now and then, as the processor would.
                if (b % 9 == 4)
                {
                    settings.decay = t < 0.5 ? 0.2f : 1.0f;
                    settings.tone = 1.0f - settings.tone;
                    settings.preDelay = 1.0f - settings.preDelay;
                    // The plate is asked for twice, so the run can switch to it, back to the
                    // spring, and to it again near the end. This also exercises the wiping of a
                    // path that stood still.
                    settings.plate = (t > 0.3 && t < 0.45) || t > 0.8 ? 1.0f : 0.0f;
                    setTargets (*engine, settings);
                    setTargets (*plain, settings);
                }
                // These buffers only point into the two outputs, so process writes its result
                // straight into place. Both reverbs get the same start and length, which the
                // values taken once per block require.
                juce::AudioBuffer<float> e (engineOut.getArrayOfWritePointers(), channels, start, length);
                juce::AudioBuffer<float> p (plainOut.getArrayOfWritePointers(), channels, start, length);
                engine->process (e);
                plain->process (p);
                for (int c = 0; c < channels; ++c)
                    for (int s = start; s < start + length; ++s)
                    {
                        worst = std::max (worst, std::abs (static_cast<double> (engineOut.getSample (c, s))
                                                           - plainOut.getSample (c, s)));
                        largest = std::max (largest, std::abs (static_cast<double> (plainOut.getSample (c, s))));
                    }
                start += length;
            }
            // The bound is relative to the largest sample, because rounding errors grow with the
            // level.
            EXPECT_LE (worst, 1e-6 * largest) << "rate " << rate << " channels " << channels;
            EXPECT_NEAR (engine->getTailLevel(), plain->tailLevel, 1e-5f * plain->tailLevel);
        }
}
