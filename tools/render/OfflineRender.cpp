/*
 * Drives an audio processor block by block from a file reader to a sink, in the role of a host.
 * run() agrees on a channel layout, attaches a play head, prepares the processor and then loops:
 * read, process, measure, hand on. Two positions move through the loop: `fed` counts what went
 * into the processor, and `outputSamples` what came out after the latency was dropped. One end
 * rule, checked before a block and for each output sample, decides where the tail stops, so the
 * output can end inside a block.
 */
#include "OfflineRender.h"

#include <cmath>

namespace
{
/** A transport that plays from the first input sample (quarter note 0) at a fixed tempo in 4/4. */
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    RenderPlayHead (double bpmToUse, double rate) : bpm (bpmToUse), sampleRate (rate) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        // At 120 bpm and 48000 Hz, sample 24000 is 0.5 s and so quarter note 1.
        const auto seconds = static_cast<double> (samplePosition) / sampleRate;
        const auto quarterNotes = seconds * bpm / 60.0;

        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds (seconds);
        info.setPpqPosition (quarterNotes);
        // A 4/4 bar is four quarter notes long: position 9.5 lies in the bar that began at 8.
        info.setPpqPositionOfLastBarStart (4.0 * std::floor (quarterNotes / 4.0));
        info.setIsPlaying (true);
        return info;
    }

    juce::int64 samplePosition = 0;

private:
    double bpm;
    double sampleRate;
};

juce::int64 toSamples (double seconds, double sampleRate)
{
    return static_cast<juce::int64> (std::llround (seconds * sampleRate));
}
} // namespace

int OfflineRender::outputChannels (const juce::AudioFormatReader& input, const Settings& settings)
{
    const auto channels = static_cast<int> (input.numChannels);
    // Counts above two pass through unchanged here; run() refuses them.
    return settings.stereo && channels == 1 ? 2 : channels;
}

OfflineRender::Result OfflineRender::run (juce::AudioProcessor& processor, juce::AudioFormatReader& input,
                                          const Settings& settings, const Sink& sink, const Progress& progress,
                                          const std::atomic<bool>* cancel)
{
    Result result;
    const auto numChannels = outputChannels (input, settings);
    const auto sampleRate = input.sampleRate;
    const auto blockSize = juce::jmax (1, settings.blockSize);

    // The negated comparison also refuses a NaN rate, which `sampleRate <= 0.0` would let through.
    if (numChannels < 1 || numChannels > 2 || ! (sampleRate > 0.0))
    {
        result.error = "only mono and stereo input at a valid sample rate can be processed";
        return result;
    }

    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
    {
        result.error = "the processor does not accept " + set.getDescription() + " audio";
        return result;
    }

    RenderPlayHead playHead (settings.tempo, sampleRate);
    processor.setPlayHead (&playHead);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto inputLength = input.lengthInSamples;
    // Read only after prepareToPlay(), since a processor may set its latency there.
    const auto latency = processor.getLatencySamples();
    const auto longestTail = toSamples (longestTailSeconds, sampleRate);
    // -1 marks the automatic tail. A requested 10 s at 48000 Hz is cut to 8 s, or 384000 samples.
    const auto fixedTail =
        settings.tailSeconds.has_value() ? juce::jmin (longestTail, toSamples (*settings.tailSeconds, sampleRate)) : -1;
    const auto quietNeeded = toSamples (quietSeconds, sampleRate);
    const auto quietLevel = juce::Decibels::decibelsToGain (static_cast<float> (quietLevelDb));

    result.inputSamples = inputLength;
    result.latencySamples = latency;

    // An empty input with an automatic tail therefore ends at once, with no output.
    auto quietRun = quietNeeded; // the silence before the start counts as quiet

    // True when output sample `index` is past the end; the tail rules apply only after the input.
    auto endsBefore = [&] (juce::int64 index)
    {
        if (index < inputLength)
            return false;
        if (fixedTail >= 0)
            return index >= inputLength + fixedTail;
        // The run of quiet may begin within the input. At 48000 Hz it takes 24000 samples, so an
        // input whose output ends with 10000 quiet ones gets 14000 more if the tail stays quiet.
        // Those quiet samples are part of the output.
        return quietRun >= quietNeeded || index >= inputLength + longestTail;
    };

    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    juce::int64 fed = 0; // samples given to the processor so far

    while (! endsBefore (result.outputSamples))
    {
        if (cancel != nullptr && cancel->load())
        {
            result.cancelled = true;
            break;
        }

        // The block still holds the last output. Clearing it gives silence after a short final
        // read and throughout the tail.
        block.clear();
        if (fed < inputLength)
        {
            // A mono reader fills both channels of a stereo block with its one channel.
            const auto toRead = static_cast<int> (juce::jmin<juce::int64> (blockSize, inputLength - fed));
            if (! input.read (&block, 0, toRead, fed, true, true))
            {
                result.error = "the input could not be read beyond sample " + juce::String (fed);
                break;
            }
        }

        // The transport follows the input position, not the output position, and runs on through
        // the tail.
        playHead.samplePosition = fed;
        midi.clear();
        processor.processBlock (block, midi);

        // Block sample s left the processor `latency` samples after its input: output index
        // fed + s - latency. The first `latency` samples of the whole render are dropped.
        const auto firstInBlock = static_cast<int> (juce::jlimit<juce::int64> (0, blockSize, latency - fed));
        int count = 0;

        for (int s = firstInBlock; s < blockSize; ++s)
        {
            const auto index = fed + s - latency;
            if (endsBefore (index))
                break;

            float level = 0.0f;
            for (int channel = 0; channel < numChannels; ++channel)
            {
                const auto magnitude = std::abs (block.getSample (channel, s));
                level = juce::jmax (level, magnitude);
                if (magnitude > 1.0f)
                    ++result.clippedSamples;
            }
            result.peak = juce::jmax (result.peak, level);
            // Quiet is judged on the louder channel, and a single sample at or above the level
            // starts the count again.
            quietRun = level < quietLevel ? quietRun + 1 : 0;
            ++count;
        }

        fed += blockSize;

        // A block that lies wholly within the latency has nothing to hand on, so the sink is not
        // called for it.
        if (count > 0 && ! sink (block, firstInBlock, count))
        {
            result.error = "the output could not be written";
            break;
        }
        // Counted only once the sink has taken the samples, so a refused block is not part of the
        // total.
        result.outputSamples += count;

        if (progress)
            progress (result.outputSamples, result.outputSamples >= inputLength);
    }

    // Cancelling and errors inside the loop break out instead of returning, so that they reach
    // this point too. The play head is a local object, and the processor must not keep a pointer
    // to it.
    processor.releaseResources();
    processor.setPlayHead (nullptr);
    return result;
}
