#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** Two small reverbs sharing one input, tone and decay: a spring (three feedback lines whose
    feedback runs through long allpass chains) and a plate (four diffusers into a four-line
    feedback network). Fed with the mono sum, adds a stereo tail to the dry signal. */
class VintageReverb
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    static constexpr int numSpringLines = 3;
    static constexpr int numDispersionStages = 36;
    static constexpr int numDiffusers = 4;
    static constexpr int numPlateLines = 4;

    static const std::array<float, numSpringLines> springLengthsMs;
    static const std::array<float, numPlateLines> plateLengthsMs;

    /** Lengths in samples of every delay line. */
    struct LineLengths
    {
        std::array<int, numSpringLines> spring;
        std::array<int, numDiffusers> diffusers;
        std::array<int, numPlateLines> plate;
        int plateInput;
        int preDelay;
    };

    void prepare (double newSampleRate);

    /** Processes channel 0 and, when present, channel 1 in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    LineLengths getLineLengths() const noexcept;
    float getDispersionCoefficient() const noexcept { return springs[0].dispersion; }

    Ramp decay;         // 0 … 1
    Ramp mix;           // wet level
    Ramp on;            // input gate
    Ramp plateMix;      // 0 spring … 1 plate
    Ramp tone { 0.5f }; // 0 dark … 1 bright
    Ramp preDelay;      // 0 … 1

    /** Mean square of the last processed block's wet output. */
    float tailLevel = 0.0f;

private:
    /** Reads the oldest sample (a delay of exactly `length`) before overwriting it. */
    struct DelayLine
    {
        std::vector<float> samples = std::vector<float> (1, 0.0f);
        int length = 1;
        int writeIndex = 0;

        void resize (float ms, double rate);
        void clear() noexcept;
        float read() const noexcept { return samples[static_cast<size_t> (writeIndex)]; }
        void write (float value) noexcept
        {
            samples[static_cast<size_t> (writeIndex)] = value;
            if (++writeIndex == length)
                writeIndex = 0;
        }
    };

    struct SpringLine
    {
        DelayLine line;
        std::array<float, numDispersionStages> stageIn {};
        std::array<float, numDispersionStages> stageOut {};
        float dispersion = 0.62f;
        float gain = 0.8f;
        float lengthSeconds = 0.04f;
    };

    struct Diffuser
    {
        DelayLine line;
        float gain = 0.7f;
    };

    void updateToneFactors (float toneValue) noexcept;
    void updateDecayGains (float decayValue) noexcept;
    void clearSpring() noexcept;
    void clearPlate() noexcept;

    float sampleRate = 48000.0f;

    std::array<SpringLine, numSpringLines> springs;
    std::array<Diffuser, numDiffusers> diffusers;
    std::array<DelayLine, numPlateLines> plateLines;
    std::array<float, numPlateLines> plateGains {};
    std::array<float, numPlateLines> plateDamping {};
    DelayLine plateInputDelay;
    DelayLine preDelayLine;

    float springDampingFactor = 0.0f;
    float springBodyFactor = 0.0f;
    float plateDampingFactor = 0.0f;
    float plateBodyFactor = 0.0f;

    // Spring tone filters per side: low-pass at the tone corner, then the body high-pass.
    std::array<float, 2> springLowPass {};
    std::array<float, 2> springBody {};
    std::array<float, 2> plateHighPass {};

    bool springNeedsClear = false;
    bool plateNeedsClear = true;
};
