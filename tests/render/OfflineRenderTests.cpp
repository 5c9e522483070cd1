/*
 * Checks OfflineRender::run against a processor whose output can be predicted sample by sample: a
 * pure delay with an optional constant added. The helper render() writes the input to a WAV file,
 * reads it back through the renderer and joins the pieces it hands on into one buffer. With the
 * latency cut off, that buffer must equal the input, and its length shows how the tail was
 * measured. The processor also logs the transport and the block sizes it was given.
 */
#include "OfflineRender.h"
#include "RenderTestTools.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

/** A stand-in processor: delays its input by a reported latency, can hum for ever after it, and
    records what the play head told it. */
class DelayingProcessor : public juce::AudioProcessor
{
public:
    explicit DelayingProcessor (int latency, float humLevel = 0.0f)
        : AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          hum (humLevel)
    {
        // Set at construction because prepareToPlay sizes the delay lines from it.
        setLatencySamples (latency);
    }

    struct Position
    {
        double ppq, bpm;
        bool playing;
    };
    std::vector<Position> positions;
    std::vector<int> blockSizes;

    // Clears the lines as well as sizing them, so a processor that is prepared again starts from
    // silence.
    void prepareToPlay (double, int) override
    {
        // One slot more than the latency, so that a latency of 0 still has a slot to write to and
        // read from.
        for (auto& line : lines)
            line.assign (static_cast<size_t> (getLatencySamples()) + 1, 0.0f);
        write = 0;
    }

    using AudioProcessor::processBlock;
    // Needs a play head to be set beforehand, and one whose position holds both the quarter-note
    // count and the tempo, as both are read without a check.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        if (const auto position = getPlayHead()->getPosition())
            positions.push_back ({ *position->getPpqPosition(), *position->getBpm(), position->getIsPlaying() });
        blockSizes.push_back (buffer.getNumSamples());

        const auto length = lines[0].size();
        for (int s = 0; s < buffer.getNumSamples(); ++s)
        {
            // The slot after the one being written is the oldest. With a latency of 3 there are 4
            // slots: the sample written to slot 0 at time 0 is read at time 3, when the write
            // index is 3.
            const auto read = (write + 1) % length;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                // Written before the read: at latency 0 both indices are 0 and the sample must
                // come straight back out.
                lines[static_cast<size_t> (c)][write] = buffer.getSample (c, s);
                // The hum is added on the way out and never stored, so its level stays constant
                // however long the render goes on.
                buffer.setSample (c, s, lines[static_cast<size_t> (c)][read] + hum);
            }
            // Moves on only after all channels are done, since they share the one index.
            write = read;
        }
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.getMainInputChannelSet() == layouts.getMainOutputChannelSet();
    }

    const juce::String getName() const override { return "Delaying"; }
    void releaseResources() override {}
    // Reports no tail, so the tails found in the tests below come from listening to the output.
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    float hum;
    // One delay line per channel; every input in these tests is stereo.
    std::array<std::vector<float>, 2> lines;
    size_t write = 0;
};

struct Rendered
{
    OfflineRender::Result result;
    juce::AudioBuffer<float> output;
};

// Needs an input with at least one channel, as the output's length is taken from the first.
Rendered render (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                 const OfflineRender::Settings& settings)
{
    RenderFolder folder;
    const auto file = folder.writeWav ("in.wav", input, rate);
    juce::WavAudioFormat wav;
    // The reader takes over the stream, and the flag has it deleted if the file cannot be opened.
    // Being declared after the folder, the reader is destroyed first and closes the file.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    std::vector<std::vector<float>> channels (static_cast<size_t> (input.getNumChannels()));
    Rendered rendered;
    rendered.result = OfflineRender::run (processor, *reader, settings,
                                          [&channels] (const juce::AudioBuffer<float>& buffer, int start, int n)
                                          {
                                              // Each call brings only n samples from start
                                              // onwards, so they are appended to what came before.
                                              for (size_t c = 0; c < channels.size(); ++c)
                                              {
                                                  const auto* samples =
                                                      buffer.getReadPointer (static_cast<int> (c), start);
                                                  channels[c].insert (channels[c].end(), samples, samples + n);
                                              }
                                              return true;
                                          });

    rendered.output.setSize (input.getNumChannels(), static_cast<int> (channels[0].size()));
    for (size_t c = 0; c < channels.size(); ++c)
        rendered.output.copyFrom (static_cast<int> (c), 0, channels[c].data(), static_cast<int> (channels[c].size()));
    return rendered;
}
} // namespace

// Latencies shorter and longer than a block, and blocks that do not divide the input: the
// reported latency is cut from the start and the output lines up with the input exactly.
TEST (OfflineRender, RemovesTheReportedLatencyWhateverTheBlockSize)
{
    const auto input = SignalTools::noise (5000, 2, 0.5f);

    struct Case
    {
        int latency, blockSize;
    };
    // 5000 samples leave a remainder of 392 in blocks of 512, 8 in blocks of 32 and 904 in blocks
    // of 4096. A latency of 700 or 100 spans more than one block.
    for (const auto& [latency, blockSize] :
         { Case { 0, 512 }, Case { 37, 512 }, Case { 100, 32 }, Case { 700, 512 }, Case { 1024, 1 }, Case { 3, 4096 } })
    {
        SCOPED_TRACE (juce::String (latency) + " samples latency, blocks of " + juce::String (blockSize));
        DelayingProcessor processor (latency);
        OfflineRender::Settings settings;
        settings.blockSize = blockSize;
        // Without a tail the output must have exactly the input's length.
        settings.tailSeconds = 0.0;

        const auto rendered = render (processor, input, settings);
        EXPECT_EQ (rendered.result.latencySamples, latency);
        EXPECT_TRUE (samplesEqual (rendered.output, input));
    }
}

// A processor that never falls silent stops at the 8 s limit; one that does stops half a second
// after the output went quiet.
TEST (OfflineRender, AutomaticTailEndsAfterHalfASecondOfQuietOrAtEightSeconds)
{
    const auto input = SignalTools::noise (4800, 2, 0.5f);
    // The tail length is left at its default, which is the automatic one.
    OfflineRender::Settings settings;

    DelayingProcessor humming (64, 1.0e-3f); // -60 dBFS, never quiet
    const auto endless = render (humming, input, settings);
    EXPECT_EQ (endless.result.tailSamples(), 8 * 48000);
    EXPECT_EQ (endless.output.getNumSamples(), 4800 + 8 * 48000);

    DelayingProcessor faint (64, 2.0e-5f); // about -94 dBFS: quiet
    const auto quiet = render (faint, input, settings);
    // Half a second at 48 kHz, counted from the end of the noise.
    EXPECT_EQ (quiet.result.tailSamples(), 24000);

    // Silence before the start counts too: a short silent input needs no tail.
    juce::AudioBuffer<float> silence (2, 4800);
    silence.clear();
    DelayingProcessor plain (64);
    EXPECT_EQ (render (plain, silence, settings).result.tailSamples(), 0);
}

// The transport plays from quarter note 0 at the requested tempo and advances block by block.
TEST (OfflineRender, PlayHeadRunsFromZeroAtTheRequestedTempo)
{
    DelayingProcessor processor (0);
    OfflineRender::Settings settings;
    settings.tempo = 90.0;
    settings.blockSize = 480;
    settings.tailSeconds = 0.0;

    render (processor, SignalTools::noise (4800, 2), settings);

    // 4800 samples in blocks of 480; with neither latency nor tail there is no further block.
    ASSERT_EQ (processor.positions.size(), 10u);
    for (size_t block = 0; block < processor.positions.size(); ++block)
    {
        // Block 3 starts at sample 1440, which is 0.03 s; at 1.5 quarter notes a second that is
        // 0.045.
        EXPECT_DOUBLE_EQ (processor.positions[block].ppq, block * 480 / rate * 90.0 / 60.0);
        EXPECT_EQ (processor.positions[block].bpm, 90.0);
        EXPECT_TRUE (processor.positions[block].playing);
        EXPECT_EQ (processor.blockSizes[block], 480);
    }
}

// The flag is up before the run begins, so the sink must not be called even once. Its return value
// is true on every call, so it cannot be what ends the render.
TEST (OfflineRender, StopsWhenCancelledAndHandsOnNothingMore)
{
    DelayingProcessor processor (0);
    std::atomic<bool> cancel { true };
    RenderFolder folder;
    const auto file = folder.writeWav ("in.wav", SignalTools::noise (4800, 2), rate);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    int calls = 0;
    const auto result = OfflineRender::run (
        processor, *reader, {}, [&calls] (const auto&, int, int) { return ++calls > 0; }, {}, &cancel);
    EXPECT_TRUE (result.cancelled);
    EXPECT_EQ (calls, 0);
}
