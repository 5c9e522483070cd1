#pragma once

#include "dsp/DryLine.h"
#include "presets/PresetManager.h"
#include "processor/EngineControls.h"
#include "processor/ParameterValues.h"
#include "processor/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

/** The audio processor: the parameter tree, the preset manager and the effect chain
    fuzz → tremolo → tape echo → reverb → record wear → record deck → tone tilt → filters → volume,
    crossfaded with the latency-matched dry input when the deck is stopped, and again when the host
    bypasses the plugin. */
class SorvaneAudioProcessor : public juce::AudioProcessor
{
public:
    SorvaneAudioProcessor();
    ~SorvaneAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override;

    /** Clears every audio memory (the chain's lines, filters and rings, and the dry line), so that
        nothing left from before plays on. Parameters, the current preset, the deck's running or
        stopped state and the tempo lock stay; the next block starts the deck and the ramps at rest,
        as after a prepare. Allocates nothing; the host calls it only while audio is not running. */
    void reset() noexcept override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** The host's bypass: the input delayed by the reported latency, so that a latency-compensating
        host keeps the bypassed track in time. Switching in and out crossfades over 20 ms between the
        chain and that dry signal; the chain keeps running until its share has faded out. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Turns the current parameter values and the host tempo into the engines' targets; with
        `snap` every value is set at once instead of ramping. Audio thread. */
    void updateEffectTargets (bool snap);

    juce::AudioProcessorValueTreeState apvts;
    PresetManager presetManager;

    // Read-only views of the audio-thread state, for tests and benchmarks.
    const FuzzEngine& getFuzzEngine() const noexcept { return fuzz.getEngine(); }
    const Tremolo& getTremolo() const noexcept { return tremolo; }
    const TapeEcho& getEcho() const noexcept { return echo; }
    const VintageReverb& getReverb() const noexcept { return reverb; }
    const RecordWear& getRecordWear() const noexcept { return recordWear; }
    const RecordDeck& getDeck() const noexcept { return deck; }
    double getHostBpm() const noexcept { return tempo.bpm; }

    /** Starts the germanium hiss from a chosen seed instead of a random one, so that offline
        renders repeat. Message thread, before the processor is prepared. */
    void seedFuzzHiss (juce::int64 seed) { fuzz.seedHiss (seed); }

private:
    void jumpRampsToTargets();
    void readPlayHead();

    /** Clears the audio memories of the chain, leaving the dry line alone. */
    void clearChain() noexcept;

    /** processBlock and processBlockBypassed: the same frame, heading for the chain or the dry line. */
    void renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool hostBypassed);

    /** Runs the chain on at most `preparedBlockSize` samples; the play head and the targets are
        read only for the first chunk of a host block. While the host's bypass rests, only the dry
        line runs. */
    void processChunk (juce::AudioBuffer<float>& chunk, bool firstOfBlock);

    ParameterValues values { apvts };

    FuzzPedal fuzz;
    Tremolo tremolo;
    TapeEcho echo;
    VintageReverb reverb;
    RecordWear recordWear;
    RecordDeck deck;
    ToneStack toneStack;
    OutputStage outputStage;
    DryLine dryLine;

    /** True while the host's bypass has fully faded in: the chain rests, cleared. */
    bool chainResting = false;

    HostTempo tempo;
    double sampleRate = 44100.0;
    bool snapPending = true;

    /** Largest block given to prepareToPlay; longer host blocks are processed in chunks of it. */
    int preparedBlockSize = 0;

    /** Channels the engines were prepared for (one or two); a buffer's further channels are left as
        they are. */
    int preparedChannels = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SorvaneAudioProcessor)
};
