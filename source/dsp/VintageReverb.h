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

    /** What the reverb is set to. */
    struct Controls
    {
        float decay = 0.45f; // 0 … 1
        float mix = 0.22f;   // wet level
        bool on = true;      // input gate: the tail rings out when off
        bool plate = false;  // spring or plate
        float tone = 0.5f;   // 0 dark … 1 bright
        bool preDelay = false;
    };

    /** Every glide in progress. */
    struct Ramps
    {
        Ramp decay;         // 0 … 1, 100 ms
        Ramp mix;           // wet level, 30 ms
        Ramp on;            // input gate, 30 ms
        Ramp plateMix;      // 0 spring … 1 plate, 50 ms
        Ramp tone { 0.5f }; // 0 dark … 1 bright, 50 ms
        Ramp preDelay;      // 0 … 1, 50 ms
    };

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

    /** Empties every line and clears the allpass, damping, tone and output states and `tailLevel`;
        the line lengths, the ramps and the gains stay. */
    void reset() noexcept;

    /** Sets the targets; with `snap` every control is there at once instead of ramping. */
    void setControls (const Controls& controls, bool snap) noexcept;

    /** Processes channel 0 and, when present, channel 1 in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    LineLengths getLineLengths() const noexcept;
    float getDispersionCoefficient() const noexcept { return springs[0].dispersion; }

    const Ramps& getRamps() const noexcept { return ramps; }
    /** Mean square of the last processed block's wet output. */
    float getTailLevel() const noexcept { return tailLevel; }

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
        float dispersion = 0.62f;
        float gain = 0.8f;
        float lengthSeconds = 0.04f;

        /** Where the sample now leaving the staggered dispersion chain was written. */
        int feedbackIndex = 0;
        // Allpass states for lines too short for the staggered chain, one stage after another.
        std::array<float, numDispersionStages> stageIn {};
        std::array<float, numDispersionStages> stageOut {};
    };

    struct Diffuser
    {
        DelayLine line;
        float gain = 0.7f;
    };

    // The three spring lines run side by side in the lanes of one small vector; the fourth lane is
    // padding that stays zero.
    static constexpr int lanes = 4;
    static constexpr size_t chunkSize = 256;
    /** Samples between a spring sample entering the dispersion chain and leaving it. */
    static constexpr int chainLag = numDispersionStages;
    static constexpr juce::uint32 gainHistorySize = 64; // a power of two above chainLag

    void updateToneFactors (float toneValue) noexcept;
    void updateDecayGains (float decayValue) noexcept;
    void clearSpring() noexcept;
    void clearPlate() noexcept;

    void processChunk (float* left, float* right, size_t numSamples, double& sumOfSquares) noexcept;
    void runSpring (size_t count) noexcept;
    void disperseStaggered (size_t offset, size_t count) noexcept;
    void disperseInOrder (size_t offset, size_t count) noexcept;
    void runPlate (size_t count) noexcept;

    Ramps ramps;
    float tailLevel = 0.0f;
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

    /** Staggered evaluation of the dispersion chains: in step t, stage k works on the sample that
        entered the chain k steps earlier, so all 36 stages of a step are independent of each other.
        Slot k of a step holds the input of stage k (slot 0 the line output); the last two steps
        are kept, which is all the allpass state there is. */
    using ChainStep = std::array<float, (numDispersionStages + 1) * lanes>;
    alignas (16) std::array<ChainStep, 3> chainSteps {};
    size_t newestStep = 0;
    juce::uint32 springSteps = 0;
    /** The feedback gains each recent spring sample was processed with, by step. */
    std::array<std::array<float, lanes>, gainHistorySize> gainHistory {};
    /** Largest run of spring samples whose line reads can all be done before their feedback writes. */
    size_t springRun = 1;
    bool staggered = false;

    // Per-chunk working buffers.
    std::array<float, chunkSize> chunkInput {};
    std::array<float, chunkSize> chunkPlateMix {};
    std::array<float, chunkSize> chunkMix {};
    std::array<float, chunkSize> chunkWetLeft {};
    std::array<float, chunkSize> chunkWetRight {};
    std::array<size_t, chunkSize> activeSamples {};
    std::array<float, chunkSize> engineInput {};
    std::array<float, chunkSize> engineLeft {};
    std::array<float, chunkSize> engineRight {};
    alignas (16) std::array<float, chunkSize * lanes> lineOutputs {};
    alignas (16) std::array<float, chunkSize * lanes> chainOutputs {};
};
