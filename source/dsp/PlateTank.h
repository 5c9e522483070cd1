#pragma once

#include "dsp/DelayLine.h"

#include <array>

/** The plate: a 12 ms input delay and four diffusing allpasses feeding a network of four delay lines
    mixed through an orthonormal matrix, each line damped by a low-pass at the tone's corner. Two
    taps on the lines give the stereo pair, which runs through a 90 Hz high-pass. Takes a mono input
    and gives the stereo tail. */
class PlateTank
{
public:
    static constexpr int numDiffusers = 4;
    static constexpr int numLines = 4;

    /** Sizes the lines (the network's for their lengths in milliseconds) and works out the rate's
        filter factors, then resets. */
    void prepare (double sampleRate, const std::array<float, numLines>& lengthsMs);

    /** Empties the lines and clears the damping and output states. */
    void reset() noexcept;

    /** Decay 0 … 1: a tail of 0.5 … 6 s to −60 dB. */
    void setDecay (float decay) noexcept;

    /** The tone's corner: `cornerScale` × 7500 Hz, no higher than the rate allows. */
    void setBrightness (float cornerScale) noexcept;

    /** Runs `count` samples of `input` and writes the tail to `left` and `right`. */
    void process (const float* input, float* left, float* right, int count) noexcept;

    struct LineLengths
    {
        std::array<int, numDiffusers> diffusers;
        std::array<int, numLines> lines;
        int input;
    };
    const LineLengths& getLineLengths() const noexcept { return lengths; }

private:
    /** The most samples worked out in one run: the size of each line's scratch. */
    static constexpr int maximumRun = 256;

    /** Up to `run` samples, for which every line is read before it is written. */
    void processRun (const float* input, float* left, float* right, int count) noexcept;

    float sampleRate = 48000.0f;
    LineLengths lengths {};
    DelayLine inputDelay;
    std::array<DelayLine, numDiffusers> diffusers;
    std::array<float, numDiffusers> diffuserGains {};
    std::array<DelayLine, numLines> lines;
    std::array<float, numLines> lengthSeconds {};
    std::array<float, numLines> gains {};
    std::array<float, numLines> damping {};
    float dampingFactor = 0.0f, bodyFactor = 0.0f;
    std::array<float, 2> highPass {};

    /** The longest run: no line shorter than it, so that each output of a run was written before
        the run began. */
    int run = 1;
    // A run's stretch of each line: first what the line gives, then what goes into it.
    std::array<float, maximumRun> inputStretch {};
    std::array<std::array<float, maximumRun>, numDiffusers> diffuserStretches {};
    std::array<std::array<float, maximumRun>, numLines> lineStretches {};
};
