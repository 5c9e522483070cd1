#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <optional>

/** Runs an audio processor over a whole input file as a host would, with a playing transport, and
    hands on an output that lines up with the input sample for sample, followed by the tail. */
class OfflineRender
{
public:
    struct Settings
    {
        double tempo = 120.0;
        int blockSize = 512;

        /** Seconds rendered after the input; empty means automatic: until the output has stayed
            below `quietLevelDb` for `quietSeconds`. Either way at most `longestTailSeconds`. */
        std::optional<double> tailSeconds;

        /** Runs a mono input through the stereo chain: the input feeds both channels. */
        bool stereo = false;
    };

    struct Result
    {
        juce::String error;
        bool cancelled = false;

        juce::int64 inputSamples = 0;
        juce::int64 outputSamples = 0;
        int latencySamples = 0;
        float peak = 0.0f;
        juce::int64 clippedSamples = 0; // samples (per channel) beyond full scale

        juce::int64 tailSamples() const { return outputSamples - inputSamples; }
    };

    /** Receives the output in order; returns false when it could not take it (a write error). */
    using Sink = std::function<bool (const juce::AudioBuffer<float>& buffer, int start, int numSamples)>;

    /** Called after every block with the output samples so far and whether the tail is running. */
    using Progress = std::function<void (juce::int64 outputSamples, bool inTail)>;

    static constexpr double quietLevelDb = -90.0;
    static constexpr double quietSeconds = 0.5;
    static constexpr double longestTailSeconds = 8.0;

    /** The channels of the output: the input's, or two with `Settings::stereo`. */
    static int outputChannels (const juce::AudioFormatReader& input, const Settings& settings);

    /** Sets the processor's layout to outputChannels() (one or two), prepares it at the input's rate
        and renders. Parameters must already be set: the processor starts from them
        without a glide. `cancel`, when given and set, stops the run between two blocks. */
    static Result run (juce::AudioProcessor& processor, juce::AudioFormatReader& input, const Settings& settings,
                       const Sink& sink, const Progress& progress = {}, const std::atomic<bool>* cancel = nullptr);
};
