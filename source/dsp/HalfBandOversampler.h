#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/** 4× up- and downsampling for the fuzz: two half-band equiripple FIR stages, with a first-order
    allpass that rounds the latency up to whole samples. The designs are the framework's
    (juce::dsp::Oversampling<float> with filterHalfBandFIREquiripple at maximum quality and integer
    latency), and so is the result, to float rounding; the work is laid out for speed. Each
    filter's history is a flat buffer shifted once per block instead of once per sample, and 32
    neighbouring outputs are summed side by side in vectors of eight (four without AVX2, the loops
    being built for both and picked once at construction). Without this the resampling alone would
    cost two thirds of the fuzz stage. */
class HalfBandOversampler
{
public:
    static constexpr int factor = 4;

    explicit HalfBandOversampler (int numChannels);

    /** Sizes every buffer for blocks of up to `maximumSamples` at the host rate, then resets. */
    void initProcessing (int maximumSamples);

    /** Clears the filter histories and the delay line. */
    void reset() noexcept;

    /** Upsamples `input` (at most the prepared length) and returns the oversampled block, which
        stays valid until the next call. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;

    /** Downsamples the block last returned by processSamplesUp (after it was processed) into `output`,
        which has the length of that call's input. */
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept;

    /** The whole-sample latency at the host rate. */
    float getLatencyInSamples() const noexcept { return uncompensatedLatency + fractionalDelay; }

    /** Runs the plain x86-64 loops even where AVX2 is available, so that tests and benchmarks can
        compare the two. */
    void usePlainInstructions() noexcept;

private:
    /** One 2× stage. Both filters are half-band: every other tap is zero but the centre one, so a
        filter only ever reads every other sample of its history. */
    class Stage
    {
    public:
        Stage (int channels, float transitionUp, float stopbandUp, float transitionDown, float stopbandDown);

        void initProcessing (int maximumInputSamples);
        void reset() noexcept;

        /** Input at the lower rate -> `buffer` at twice the rate. */
        void up (const juce::dsp::AudioBlock<const float>& input) noexcept;
        /** `buffer` (twice the length of `output`) -> `output` at the lower rate. */
        void down (juce::dsp::AudioBlock<float>& output) noexcept;

        float latency() const noexcept;

        /** Picks the AVX2 loops or the plain x86-64 ones. */
        void selectKernels (bool avx2) noexcept;

        juce::AudioBuffer<float> buffer;

    private:
        struct Filter
        {
            std::vector<float> taps; // the even taps 0, 2, … below the centre, in summing order
            float centre = 0.0f;
            int order = 0;
            int span = 0; // samples of history one output reads: (order + 2) / 2
        };

        /** One channel's loops, in one instruction set. */
        struct Kernels
        {
            /** history[kept …] = 2 · input, then the 2n outputs. */
            void (*up) (const float* input, float* history, const Filter& filter, int middle, float* out,
                        int n) noexcept;
            /** Splits the 2n inputs into the histories, then the n outputs. */
            void (*down) (const float* input, float* history, float* centreHistory, int centreDelay,
                          const Filter& filter, float* out, int n) noexcept;
        };

        static Filter design (float transitionWidth, float stopbandDb);

        // Per channel: the last span - 1 inputs of each filter, then room for a block; and the odd
        // samples on their way to the downsampling filter's centre tap.
        std::vector<std::vector<float>> upHistory, downHistory, centreHistory;
        Filter upFilter, downFilter;
        int centreDelay = 0;
        Kernels kernels {};
    };

    /** The fractional part of the latency: a first-order Thiran allpass per channel,
        y[n] = x[n − 1] + α (x[n] − y[n − 1]) with α = (1 − d) / (1 + d), for 0.618 ≤ d < 1.618. */
    struct ThiranState
    {
        float previousInput = 0.0f, previousOutput = 0.0f;
    };

    void applyFractionalDelay (juce::dsp::AudioBlock<float>& output) noexcept;

    std::array<Stage, 2> stages;
    std::vector<ThiranState> thiranStates;
    float thiranAlpha = 0.0f;
    float uncompensatedLatency = 0.0f, fractionalDelay = 0.0f;
};
