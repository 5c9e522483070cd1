#include "dsp/RecordDeck.h"

#include "dsp/CpuDispatch.h"
#include "dsp/Interpolation.h"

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

int nextPowerOfTwoAtLeast (int value) noexcept
{
    int size = 1;
    while (size < value)
        size <<= 1;
    return size;
}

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

/** Copies samples into a power-of-two ring from `start` on, wrapping at its end. */
void writeToRing (std::vector<float>& ring, int start, const float* samples, int numSamples) noexcept
{
    const auto size = static_cast<int> (ring.size());
    for (int done = 0; done < numSamples;)
    {
        const auto index = (start + done) & (size - 1);
        const auto count = juce::jmin (numSamples - done, size - index);
        std::copy (samples + done, samples + done + count, ring.begin() + index);
        done += count;
    }
}
} // namespace

void RecordDeck::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);

    window = juce::jmax (windowSeconds * sampleRate, minimumWindowSamples);
    shiftRingSize = nextPowerOfTwoAtLeast (static_cast<int> (window) + shiftRingMarginSamples);
    brakeRingSize = nextPowerOfTwoAtLeast (static_cast<int> (brakeRingSeconds * sampleRate));

    steps = DeckModel::Steps::perSample (sampleRate);
    shiftStep = 1.0f / (shiftFadeSeconds * sampleRate);
    catchUpStep = 1.0f / (catchUpSeconds * sampleRate);

    for (auto& ring : shiftRings)
        ring.resize (static_cast<size_t> (shiftRingSize));
    for (auto& ring : brakeRings)
        ring.resize (static_cast<size_t> (brakeRingSize));
    reset();
}

void RecordDeck::reset() noexcept
{
    for (auto* rings : { &shiftRings, &brakeRings })
        for (auto& ring : *rings)
            std::fill (ring.begin(), ring.end(), 0.0f);

    shiftWrite = 0;
    brakeWrite = 0;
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
    if (shiftRingSize == 0 || brakeRingSize == 0)
        return;

    const auto shiftMask = shiftRingSize - 1;
    const auto brakeMask = brakeRingSize - 1;
    const auto maxLag = static_cast<double> (brakeRingSize - brakeRingMarginSamples);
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
        const auto trailingPosition = static_cast<float> (static_cast<double> (brakeWrite) - lag);

        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            auto x = channels[channel][s];

            auto& shiftRing = shiftRings[channel];
            shiftRing[static_cast<size_t> (shiftWrite)] = x;
            if (shiftMix > 0.0f)
                x += (readShifted (shiftRing.data(), shiftMask, heads) - x) * shiftMix;

            auto& brakeRing = brakeRings[channel];
            brakeRing[static_cast<size_t> (brakeWrite)] = x;
            if (trailing)
            {
                const auto z = readTrailing (brakeRing.data(), brakeMask, trailingPosition);
                x = catchUp > 0.0f ? x + (z - x) * catchUp : z * brakeGain;
            }

            channels[channel][s] = x;
        }

        advanceCatchUp();
        shiftWrite = (shiftWrite + 1) & shiftMask;
        brakeWrite = (brakeWrite + 1) & brakeMask;
    }
}

void RecordDeck::playStraight (const std::array<float*, 2>& channels, size_t numChannels, int numSamples) noexcept
{
    for (int s = 0; s < numSamples; ++s)
        speed = DeckModel::nextSpeed (speed, speedTarget, steps);

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        writeToRing (shiftRings[channel], shiftWrite, channels[channel], numSamples);
        writeToRing (brakeRings[channel], brakeWrite, channels[channel], numSamples);
    }
    shiftWrite = (shiftWrite + numSamples) & (shiftRingSize - 1);
    brakeWrite = (brakeWrite + numSamples) & (brakeRingSize - 1);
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

float RecordDeck::readShifted (const float* ring, int mask, const Heads& heads) const noexcept
{
    const auto base = static_cast<float> (shiftWrite);
    return heads.firstGain * Interpolation::catmullRomInMaskedRing (ring, mask, base - heads.first - readBehindWrite)
           + heads.secondGain
                 * Interpolation::catmullRomInMaskedRing (ring, mask, base - heads.second - readBehindWrite);
}

float RecordDeck::readTrailing (const float* ring, int mask, float position) const noexcept
{
    if (lag < linearReadLag)
    {
        const auto i = static_cast<int> (std::floor (position));
        const auto t = position - static_cast<float> (i);
        return Interpolation::linear (ring[static_cast<size_t> (i & mask)], ring[static_cast<size_t> ((i + 1) & mask)],
                                      t);
    }
    return Interpolation::catmullRomInMaskedRing (ring, mask, position);
}
