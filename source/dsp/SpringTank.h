#pragma once

#include "dsp/DelayLine.h"

#include <juce_core/juce_core.h>

#include <array>

/** The spring: three feedback delay lines whose feedback runs through a chain of 36 first-order
    allpasses each, so that every pass returns more smeared into a descending chirp, as in a spring
    tank. The lines are tapped into a stereo pair, which runs through a low-pass at the tone's corner
    and a 180 Hz high-pass. Takes a mono input and gives the stereo tail. */
class SpringTank
{
public:
    static constexpr int numLines = 3;
    static constexpr int numStages = 36; // allpasses in each line's feedback
    /** The most samples one call of `process` takes. */
    static constexpr int maximumBlock = 256;

    /** Sizes the lines for their lengths in milliseconds and works out the rate's filter factors,
        then resets. */
    void prepare (double sampleRate, const std::array<float, numLines>& lengthsMs);

    /** Empties the lines and clears the allpass and tone states. */
    void reset() noexcept;

    /** Decay 0 … 1: a tail of 0.7 … 4 s to −60 dB. */
    void setDecay (float decay) noexcept;

    /** The tone's corner: `cornerScale` × 4200 Hz, no higher than the rate allows. */
    void setBrightness (float cornerScale) noexcept;

    /** Runs `count` samples (at most `maximumBlock`) of `input` and writes the tail to `left` and
        `right`. */
    void process (const float* input, float* left, float* right, int count) noexcept;

    const std::array<int, numLines>& getLineLengths() const noexcept { return lengths; }
    float getDispersionCoefficient() const noexcept { return dispersion; }

private:
    // The three lines run side by side in the lanes of one small vector; the fourth lane is padding
    // that stays zero.
    static constexpr int lanes = 4;
    /** Samples between a line sample entering the dispersion chain and leaving it. */
    static constexpr int chainLag = numStages;
    static constexpr juce::uint32 gainHistorySize = 64; // a power of two above chainLag

    void disperse (int offset, int count) noexcept;

    float sampleRate = 48000.0f;
    std::array<DelayLine, numLines> lines;
    std::array<int, numLines> lengths {};
    std::array<float, numLines> lengthSeconds {};
    std::array<float, lanes> gains {};
    float dispersion = 0.62f;
    /** Largest run of samples whose line reads can all be done before their feedback writes. */
    int run = 1;

    float dampingFactor = 0.0f, bodyFactor = 0.0f;
    std::array<float, 2> lowPass {}, body {};

    /** Staggered evaluation of the dispersion chains: in step t, stage k works on the sample that
        entered the chain k steps earlier, so all 36 stages of a step are independent of each other.
        Slot k of a step holds the input of stage k (slot 0 the line output); the last two steps
        are kept, which is all the allpass state there is. */
    using ChainStep = std::array<float, (numStages + 1) * lanes>;
    alignas (16) std::array<ChainStep, 3> chainSteps {};
    size_t newestStep = 0;
    juce::uint32 steps = 0;
    /** The feedback gains each recent sample was processed with, by step. */
    std::array<std::array<float, lanes>, gainHistorySize> gainHistory {};

    std::array<float, maximumBlock> stretch {}; // one line's outputs for a run
    alignas (16) std::array<float, maximumBlock * lanes> lineOutputs {};
    alignas (16) std::array<float, maximumBlock * lanes> chainOutputs {};
};
