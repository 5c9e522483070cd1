#include "dsp/TapeEcho.h"

#include "dsp/FastTanh.h"
#include "dsp/Flutter.h"
#include "dsp/OnePole.h"
#include "dsp/RampTarget.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The longest delay the heads are set to. The ring is a little longer, for the wow and the head
    offsets on top of it. */
constexpr double longestDelaySeconds = 2.5;

// The ring holds 2.55 s: the longest delay plus room for wow and the head offsets. Counted in
// hundredths so that whole-number rates give the exact length (2.55 × 48000 in binary floating point
// is just below 122400).
constexpr double ringHundredthsOfASecond = 100.0 * longestDelaySeconds + 5.0;
constexpr int ringPadding = 8;
constexpr double glideSeconds = 0.22; // time constant of the head's glide toward a new time

constexpr double tapeLowPassHz = 2800.0;
constexpr double tapeHighPassHz = 160.0;

constexpr double wowHz = 0.7;
constexpr float wowDepthSeconds = 0.0009f; // ±0.9 ms
constexpr double flutterBandHz = 9.0;
constexpr float flutterDepthSeconds = 0.00012f; // about ±0.12 ms

constexpr float classicRightOffsetSeconds = 0.0021f;
constexpr float wideOffsetSeconds = 0.007f;

constexpr float minDelay = 2.0f;     // keeps the interpolator off the sample being written
constexpr int ringEndMargin = 4;     // and off the oldest ones
constexpr float holdLoopGain = 1.1f; // about 1.01 through the tape filter: the saturator holds the level
constexpr float tailThreshold = 1e-7f;

float poleFor (double hz, double sampleRate)
{
    return static_cast<float> (OnePole::poleForFrequency (hz, sampleRate));
}

/** The loop gain for the repeats control 0 … 1. */
float feedbackForRepeats (float repeats) noexcept
{
    return 1.3f * repeats;
}
} // namespace

TapeEcho::HeadOffsets TapeEcho::headOffsets (StereoMode mode, float rate) noexcept
{
    switch (mode)
    {
        case StereoMode::classic:
            return { 0.0f, classicRightOffsetSeconds * rate };
        case StereoMode::wide:
            return { -wideOffsetSeconds * rate, wideOffsetSeconds * rate };
        case StereoMode::pingPong:
            break;
    }
    return { 0.0f, 0.0f };
}

float TapeEcho::saturate (float v) noexcept
{
    constexpr float drive = 1.1f;
    constexpr float evenAmount = 0.05f;
    return FastTanh::tanh (drive * v + evenAmount * v * v) / drive;
}

void TapeEcho::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);
    ringLength = static_cast<int> (ringHundredthsOfASecond * newSampleRate / 100.0) + ringPadding;
    for (auto& ring : rings)
        ring.setMinimumSize (ringLength);

    glideFactor = static_cast<float> (OnePole::poleForTimeConstant (glideSeconds, newSampleRate));
    lowPassFactor = poleFor (tapeLowPassHz, newSampleRate);
    highPassFactor = poleFor (tapeHighPassHz, newSampleRate);
    wowIncrement = static_cast<float> (wowHz / newSampleRate);
    const auto flutterPole = OnePole::poleForFrequency (flutterBandHz, newSampleRate);
    flutterFactor = static_cast<float> (flutterPole);
    flutterNormaliser = static_cast<float> (Flutter::normaliser (flutterPole));

    ramps.feedback.reset (newSampleRate, 0.05);
    ramps.mix.reset (newSampleRate, 0.03);
    ramps.on.reset (newSampleRate, 0.03);
    ramps.pingPong.reset (newSampleRate, 0.08);
    ramps.offsetLeft.reset (newSampleRate, 0.15);
    ramps.offsetRight.reset (newSampleRate, 0.15);
    ramps.hold.reset (newSampleRate, 0.06);

    reset();
}

void TapeEcho::reset() noexcept
{
    for (auto& ring : rings)
        ring.reset();

    tapeFilters = {};
    flutterState = 0.0f;
    quietSamples = ringLength; // the cleared tape holds nothing to play out
    longestRead = 0.0f;
}

void TapeEcho::setControls (const Controls& controls, bool snap) noexcept
{
    const auto rate = static_cast<double> (sampleRate);
    const auto delaySamples = controls.timeMs * 0.001 * rate;
    delayTarget =
        delaySamples < 1.0 ? 1.0f : static_cast<float> (juce::jmin (delaySamples, longestDelaySeconds * rate));
    if (snap || currentDelay <= 0.0f)
        currentDelay = delayTarget;

    RampTarget::set (ramps.feedback, feedbackForRepeats (controls.repeats), snap);
    RampTarget::set (ramps.mix, controls.mix, snap);
    RampTarget::set (ramps.on, RampTarget::of (controls.on), snap);
    RampTarget::set (ramps.hold, RampTarget::of (controls.hold), snap);

    const auto offsets = headOffsets (controls.stereo, sampleRate);
    RampTarget::set (ramps.offsetLeft, offsets.left, snap);
    RampTarget::set (ramps.offsetRight, offsets.right, snap);
    RampTarget::set (ramps.pingPong, RampTarget::of (controls.stereo == StereoMode::pingPong), snap);
}

void TapeEcho::skipBlock (int numSamples) noexcept
{
    auto& [feedback, mix, on, pingPong, offsetLeft, offsetRight, hold] = ramps;
    for (auto* ramp : { &feedback, &mix, &on, &pingPong, &offsetLeft, &offsetRight, &hold })
        ramp->skip (numSamples);
    currentDelay = delayTarget;
}

float TapeEcho::nextHeadDelay (float maxDelay, FrameworkRandom::Draws& draws) noexcept
{
    currentDelay = delayTarget + (currentDelay - delayTarget) * glideFactor;

    wowPhase += wowIncrement;
    if (wowPhase >= 1.0f)
        wowPhase -= 1.0f;

    const auto noise = 2.0f * draws.nextFloat() - 1.0f;
    flutterState = noise + (flutterState - noise) * flutterFactor;

    const auto base = currentDelay
                      + sampleRate
                            * (wowDepthSeconds * std::sin (juce::MathConstants<float>::twoPi * wowPhase)
                               + flutterDepthSeconds * flutterNormaliser * flutterState);
    return base < minDelay ? minDelay : juce::jmin (base, maxDelay);
}

float TapeEcho::readTape (const DelayLine& tape, float delay) noexcept
{
    // Double keeps the fraction exact on long delays, where float steps are 1/128 sample. A ring's
    // length on top keeps the position above zero, so that the conversion rounds it down.
    const auto r = static_cast<double> (tape.getWritePosition() + tape.getSize()) - static_cast<double> (delay);
    const auto k = static_cast<int> (r);
    return tape.cubic (k, static_cast<float> (r - k));
}

void TapeEcho::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= 0)
        return;

    // Off and silent: nothing moves on the tape until the echo is switched on again. A quiet block
    // alone is not enough, as it may fall between two repeats of a short phrase: the wet output must
    // have stayed quiet for as long as the longest head delay, so that everything still on the tape
    // within reach of the heads has been heard.
    auto& [feedback, mix, on, pingPong, offsetLeft, offsetRight, hold] = ramps;
    const bool tapeQuiet = tailLevel <= tailThreshold && static_cast<float> (quietSamples) >= longestRead;
    if ((on.getTargetValue() <= 0.0f && ! on.isSmoothing() && tapeQuiet) || buffer.getNumChannels() == 0)
    {
        skipBlock (numSamples);
        return;
    }

    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);
    const auto length = ringLength;
    const auto maxDelay = static_cast<float> (length - ringEndMargin);
    std::array<float*, 2> io { buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr };
    float sumOfSquares = 0.0f;
    float blockLongestRead = 0.0f;
    FrameworkRandom::Draws draws (random);

    for (int n = 0; n < numSamples; ++n)
    {
        const auto base = nextHeadDelay (maxDelay, draws);

        const auto h = hold.getNextValue();
        const auto fb = feedback.getNextValue();
        const auto m = mix.getNextValue();
        const auto o = on.getNextValue();
        const std::array<float, 2> offset { offsetLeft.getNextValue(), offsetRight.getNextValue() };
        const auto p = pingPong.getNextValue();

        const auto g = fb + (holdLoopGain - fb) * h; // loop gain
        const auto i = (1.0f - h) * o;               // input gain

        std::array<float, 2> dry {}, wet {}, sat {};
        for (int j = 0; j < numChannels; ++j)
        {
            const auto d = juce::jlimit (minDelay, maxDelay, offset[(size_t) j] + base);
            blockLongestRead = juce::jmax (blockLongestRead, d);
            wet[(size_t) j] =
                tapeFilters[(size_t) j].process (readTape (rings[(size_t) j], d), lowPassFactor, highPassFactor);
            dry[(size_t) j] = io[(size_t) j][n];
            sat[(size_t) j] = saturate (wet[(size_t) j]);
        }

        if (numChannels == 2)
        {
            // Ping-pong: the left line takes the summed input and the right line's repeats, the
            // right line only the left line's repeats, so the repeats alternate between the sides.
            const auto mono = (dry[0] + dry[1]) * 0.5f;
            rings[0].write ((dry[0] + (mono - dry[0]) * p) * i + (sat[0] + (sat[1] - sat[0]) * p) * g);
            rings[1].write ((1.0f - p) * i * dry[1] + (sat[1] + (sat[0] - sat[1]) * p) * g);
        }
        else
        {
            rings[0].write (i * dry[0] + g * sat[0]);
        }

        for (int j = 0; j < numChannels; ++j)
        {
            io[(size_t) j][n] = dry[(size_t) j] + m * wet[(size_t) j];
            sumOfSquares += wet[(size_t) j] * wet[(size_t) j];
            rings[(size_t) j].advance();
        }
    }

    tailLevel = sumOfSquares / static_cast<float> (juce::jmax (1, numChannels * numSamples));
    quietSamples = tailLevel > tailThreshold ? 0 : juce::jmin (quietSamples + numSamples, length);
    longestRead = blockLongestRead;
}
