#pragma once

#include "dsp/DelayLine.h"
#include "dsp/FrameworkRandom.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** Ages the signal like a worn record: narrower bandwidth, wow and flutter through a short
    modulated delay, hiss, crackles and ticks. Exactly transparent at wear 0. */
class RecordWear
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** What the wear is set to. */
    struct Controls
    {
        float wear = 0.0f; // 0 … 1
    };

    /** Every glide in progress. */
    struct Ramps
    {
        Ramp wear; // 0 … 1
    };

    /** Sizes and clears the delay lines and filters. The wow phase and the noise generator carry on. */
    void prepare (double newSampleRate);

    /** Clears the delay lines, the band filters and the flutter, click and hiss states. The wear
        ramp, the wow phase and the noise generator stay. */
    void reset() noexcept;

    /** Sets the target; with `snap` it is there at once instead of ramping. */
    void setControls (const Controls& controls, bool snap) noexcept;

    /** Processes channel 0 and, when present, channel 1 in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    int getRingLength() const noexcept { return ringLength; }
    const Ramps& getRamps() const noexcept { return ramps; }

private:
    /** Per-block values derived from the wear amount. */
    struct Settings
    {
        float lowPassFactor, highPassFactor;
        float wowDepth, flutterDepth, maxDelay;
        float crackleChance, tickThreshold, tickSize, hissLevel;
    };

    /** Per-channel two-pole low-pass and one-pole high-pass. */
    struct Band
    {
        float lowPass1 = 0.0f, lowPass2 = 0.0f, highPass = 0.0f;
    };

    void processBypassed (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;
    Settings settingsFor (float amount) const noexcept;
    /** The clicks of the surface at one sample, on each side. */
    static std::array<float, 2> surfaceImpulse (FrameworkRandom::Draws& draws, const Settings& settings) noexcept;

    Ramps ramps;
    float sampleRate = 48000.0f;
    /** The longest stretch the modulated delay reaches, in samples. */
    int ringLength = 1;
    std::array<DelayLine, 2> rings;
    std::array<Band, 2> bands;

    float wowPhase = 0.0f;
    float flutterState = 0.0f;
    float flutterFactor = 0.0f;
    float flutterNormaliser = 1.0f;
    float clickFactor = 0.0f;
    float hissFactor = 0.0f;
    std::array<float, 2> clickOut {}, previousImpulse {};
    std::array<float, 2> hissStates {};

    juce::Random random { 45 };
};
