#include "dsp/RecordDeck.h"

#include "dsp/CpuDispatch.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float windowSeconds = 0.06f; // pitch-shifter window
constexpr float minimumWindowSamples = 64.0f;
constexpr int shiftRingMarginSamples = 16;
constexpr float shiftFadeSeconds = 0.04f;
constexpr float readBehindWrite = 2.0f; // keeps the interpolator's four points behind the write point

constexpr float brakeRingSeconds = 2.8f; // room for the lag of a full stop followed by a restart
constexpr int brakeRingMarginSamples = 8;
constexpr float catchUpSeconds = 0.08f;
constexpr float fadeOutMotorLevel = 0.3f; // below this platter speed the sound fades to silence
constexpr double linearReadLag = 2.0;     // closer to the write point than this, the cubic would read ahead of it

/** The level of a braking record: a smooth fade to silence below `fadeOutMotorLevel`. */
float brakeFade (float motorLevel) noexcept
{
    if (motorLevel >= fadeOutMotorLevel)
        return 1.0f;
    const auto t = juce::jlimit (0.0f, 1.0f, motorLevel / fadeOutMotorLevel);
    return t * t * (3.0f - 2.0f * t);
}

float moveToward (float value, float aim, float maximumStep) noexcept
{
    return value < aim ? juce::jmin (aim, value + maximumStep) : juce::jmax (aim, value - maximumStep);
}

} // namespace

void RecordDeck::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);

    window = juce::jmax (windowSeconds * sampleRate, minimumWindowSamples);
    for (auto& ring : shiftRings)
        ring.setMinimumSize (static_cast<int> (window) + shiftRingMarginSamples);
    for (auto& ring : brakeRings)
        ring.setMinimumSize (static_cast<int> (brakeRingSeconds * sampleRate));

    steps = DeckModel::Steps::perSample (sampleRate);
    shiftStep = 1.0f / (shiftFadeSeconds * sampleRate);
    catchUpStep = 1.0f / (catchUpSeconds * sampleRate);
    reset();
}

void RecordDeck::reset() noexcept
{
    for (auto* rings : { &shiftRings, &brakeRings })
        for (auto& ring : *rings)
            ring.reset();
    headPosition = window;
}

void RecordDeck::setControls (const Controls& controls, bool snap) noexcept
{
    deckRunning = controls.running;
    speedTarget = DeckModel::targetSpeed (controls.rpm, controls.pitch);
    if (snap)
        snapToTargets();
}

void RecordDeck::snapToTargets() noexcept
{
    speed = speedTarget;
    shiftMix = DeckModel::needsShifter (speedTarget) ? 1.0f : 0.0f;
    motorLevel = deckRunning ? 1.0f : 0.0f;
    lag = 0.0;
    catchUp = 0.0f;
}

AMBREL_AVX2_CLONES void RecordDeck::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = static_cast<size_t> (juce::jmin (buffer.getNumChannels(), 2));
    const auto numSamples = buffer.getNumSamples();
    const auto maxLag = static_cast<double> (getBrakeRingSize() - brakeRingMarginSamples);
    if (maxLag <= 0.0) // not prepared yet
        return;

    const auto shiftAim = DeckModel::needsShifter (speedTarget) ? 1.0f : 0.0f;

    std::array<float*, 2> channels { buffer.getWritePointer (0),
                                     numChannels > 1 ? buffer.getWritePointer (1) : nullptr };

    // Running at nominal speed with nothing to fade or catch up: the record plays straight through
    // for the whole block, and only the rings and the speed glide need to advance.
    if (shiftMix <= 0.0f && shiftAim <= 0.0f && deckRunning && motorLevel >= 1.0f && lag <= 0.0 && catchUp <= 0.0f)
    {
        playStraight (channels, numChannels, numSamples);
        return;
    }

    for (int s = 0; s < numSamples; ++s)
    {
        speed = DeckModel::nextSpeed (speed, speedTarget, steps);
        shiftMix = moveToward (shiftMix, shiftAim, shiftStep);
        const auto heads = shiftMix > 0.0f ? advanceHeads() : Heads { headPosition, headPosition, 0.0f, 0.0f };

        advanceMotor (maxLag);
        const bool trailing = lag > 0.0 || motorLevel < 1.0f;
        const auto brakeGain = brakeFade (motorLevel);

        // Each ring is written first, so that its reads see the sample of this moment at the write
        // point.
        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            auto x = channels[channel][s];

            auto& shiftRing = shiftRings[channel];
            shiftRing.write (x);
            if (shiftMix > 0.0f)
                x += (readShifted (shiftRing, heads) - x) * shiftMix;
            shiftRing.advance();

            auto& brakeRing = brakeRings[channel];
            brakeRing.write (x);
            if (trailing)
            {
                const auto position = static_cast<float> (static_cast<double> (brakeRing.getWritePosition()) - lag);
                const auto z = readTrailing (brakeRing, position);
                x = catchUp > 0.0f ? x + (z - x) * catchUp : z * brakeGain;
            }
            brakeRing.advance();

            channels[channel][s] = x;
        }

        advanceCatchUp();
    }
}

void RecordDeck::playStraight (const std::array<float*, 2>& channels, size_t numChannels, int numSamples) noexcept
{
    for (int s = 0; s < numSamples; ++s)
        speed = DeckModel::nextSpeed (speed, speedTarget, steps);

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        shiftRings[channel].push (channels[channel], numSamples);
        brakeRings[channel].push (channels[channel], numSamples);
    }
}

// The heads' delays shrink by (speed − 1) per sample, so each read point advances by `speed`
// samples per sample; a head wraps round its window where its gain is 0.
RecordDeck::Heads RecordDeck::advanceHeads() noexcept
{
    headPosition -= speed - 1.0f;
    if (headPosition <= 0.0f)
        headPosition += window;
    else if (headPosition > window)
        headPosition -= window;

    Heads heads;
    heads.first = headPosition;
    heads.second = headPosition + 0.5f * window;
    if (heads.second > window)
        heads.second -= window;

    const auto sine = std::sin (juce::MathConstants<float>::pi * heads.first / window);
    heads.firstGain = sine * sine;
    heads.secondGain = 1.0f - heads.firstGain;
    return heads;
}

// While the platter is slower than nominal the record falls behind the live signal; once the motor
// is back to speed it catches up.
void RecordDeck::advanceMotor (double maxLag) noexcept
{
    motorLevel = DeckModel::nextMotorLevel (motorLevel, deckRunning, steps);

    if (! deckRunning && motorLevel <= 0.0f)
    {
        lag = 0.0;
        catchUp = 0.0f;
    }
    else
    {
        lag = juce::jmin (maxLag, lag + static_cast<double> (1.0f - motorLevel));
        if (deckRunning && motorLevel >= 1.0f && lag > 0.0 && catchUp <= 0.0f)
            catchUp = 1.0f;
    }
}

void RecordDeck::advanceCatchUp() noexcept
{
    if (catchUp > 0.0f)
    {
        catchUp -= catchUpStep;
        if (catchUp <= 0.0f)
        {
            catchUp = 0.0f;
            lag = 0.0;
        }
    }
}

float RecordDeck::readShifted (const DelayLine& ring, const Heads& heads) noexcept
{
    const auto base = static_cast<float> (ring.getWritePosition());
    return heads.firstGain * ring.cubicAt (base - heads.first - readBehindWrite)
           + heads.secondGain * ring.cubicAt (base - heads.second - readBehindWrite);
}

float RecordDeck::readTrailing (const DelayLine& ring, float position) const noexcept
{
    return lag < linearReadLag ? ring.linearAt (position) : ring.cubicAt (position);
}
