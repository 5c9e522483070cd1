#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "presets/FactoryPresets.h"
#include "processor/ParameterIds.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int maxProcessedChannels = 2;
constexpr double tailSeconds = 8.0;

// Host tempo rules: ignore nonsense, clamp the rest.
constexpr double minimumValidBpm = 1.0;
constexpr double lowestBpm = 20.0;
constexpr double highestBpm = 400.0;

} // namespace

//==============================================================================
SorvaneAudioProcessor::SorvaneAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "SORVANE", Params::createParameterLayout()),
      presetManager (apvts)
{
    presetManager.rescan();
    presetManager.markCurrent (0);

    // The oversampler's latency depends on neither the rate nor the block size, so it is known from
    // the start: a VST3 host asks for it when it activates the plugin, before the first prepare.
    setLatencySamples (FuzzPedal::getLatencyInSamples());
}

SorvaneAudioProcessor::~SorvaneAudioProcessor() = default;

const juce::String SorvaneAudioProcessor::getName() const
{
    return "Ambrel";
}

//==============================================================================
void SorvaneAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    const auto channels = juce::jmax (1, getTotalNumOutputChannels());
    preparedChannels = juce::jmin (channels, maxProcessedChannels);
    preparedBlockSize = juce::jmax (1, maximumBlockSize);
    sampleRate = newSampleRate;

    fuzz.prepare (sampleRate, preparedBlockSize, channels);
    tremolo.prepare (sampleRate);
    echo.prepare (sampleRate);
    reverb.prepare (sampleRate);
    recordWear.prepare (sampleRate);
    deck.prepare (sampleRate);
    toneStack.prepare (sampleRate);

    outputStage.prepare (sampleRate);
    dryLine.prepare (getLatencySamples(), preparedBlockSize, channels);
    jumpRampsToTargets();

    updateEffectTargets (true);
    snapPending = true;
}

void SorvaneAudioProcessor::jumpRampsToTargets()
{
    fuzz.setControls (EngineControls::fuzz (values), true);

    // Before the first block the deck is where its key says: stopped exactly when the bypass is on.
    toneStack.setControls (EngineControls::tone (values), true);
    outputStage.setControls (EngineControls::output (values, values.isOn<ParamId::bypass>()), true);
}

void SorvaneAudioProcessor::releaseResources() {}

void SorvaneAudioProcessor::reset() noexcept
{
    clearChain();
    dryLine.reset();

    // A brake or a spin-up in progress is a sound left running too: the deck starts the next block
    // at rest in its present running or stopped state, with every ramp on its target.
    snapPending = true;
}

void SorvaneAudioProcessor::clearChain() noexcept
{
    fuzz.reset();
    tremolo.reset();
    echo.reset();
    reverb.reset();
    recordWear.reset();
    deck.reset();
    toneStack.reset();
    outputStage.reset();
}

//==============================================================================
void SorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    renderBlock (buffer, midi, false);
}

void SorvaneAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    renderBlock (buffer, midi, true);
}

void SorvaneAudioProcessor::renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool hostBypassed)
{
    juce::ScopedNoDenormals noDenormals;

    midi.clear();
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    const auto numSamples = buffer.getNumSamples();
    // A buffer may hold more channels than the layout the processor was prepared for: the
    // framework's standalone player does so for a moment while JACK ports come and go. The engines
    // hold state for the prepared channels only; any others pass through.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);

    // Coming back from a rested bypass, the chain starts as it does after a prepare: it was cleared
    // when it came to rest, so nothing from before the bypass plays on.
    outputStage.setHostBypassed (hostBypassed);
    if (chainResting && ! hostBypassed)
    {
        chainResting = false;
        snapPending = true;
    }

    // The first block after a prepare, a reset or a rest starts on the present settings, with no
    // glide from earlier ones: a state restored after the prepare (as an LV2 host does when it loads
    // a project) would otherwise fade in from the defaults.
    if (snapPending)
        jumpRampsToTargets();

    if (numSamples == 0 || numChannels == 0 || preparedBlockSize == 0)
    {
        readPlayHead();
        updateEffectTargets (snapPending);
        snapPending = false;
        return;
    }

    // A NaN or infinity from the host would circulate in the feedback paths for ever: the chain
    // hears it as silence.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int s = 0; s < numSamples; ++s)
            if (! std::isfinite (samples[s]))
                samples[s] = 0.0f;
    }

    // Some hosts send more samples than they announced; the oversampler and the dry buffer are
    // sized for the announced maximum, so longer blocks run in chunks of it.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), numChannels, start,
                                        juce::jmin (preparedBlockSize, numSamples - start));
        processChunk (chunk, start == 0);
    }
}

void SorvaneAudioProcessor::processChunk (juce::AudioBuffer<float>& chunk, bool firstOfBlock)
{
    const auto& dry = dryLine.process (chunk);

    if (chainResting)
    {
        for (int channel = 0; channel < chunk.getNumChannels(); ++channel)
            chunk.copyFrom (channel, 0, dry, channel, 0, chunk.getNumSamples());
        return;
    }

    fuzz.setControls (EngineControls::fuzz (values), false);
    fuzz.process (chunk);

    if (firstOfBlock)
    {
        readPlayHead();
        updateEffectTargets (snapPending);
        snapPending = false;
    }

    tremolo.process (chunk);
    echo.process (chunk);
    reverb.process (chunk);
    recordWear.process (chunk);
    deck.process (chunk);
    toneStack.setControls (EngineControls::tone (values), false);
    toneStack.process (chunk);
    outputStage.setControls (EngineControls::output (values, deck.isStopped()), false);
    outputStage.process (chunk, dry);

    // Once the host's bypass has faded in, the chain rests. It is cleared now rather than when it
    // comes back, so that no echo or reverb tail from before the bypass can return with it.
    if (outputStage.isHostBypassComplete())
    {
        clearChain();
        chainResting = true;
    }
}

//==============================================================================
void SorvaneAudioProcessor::readPlayHead()
{
    tempo.playing = false;
    tempo.hasPpq = false;

    auto* currentPlayHead = getPlayHead();
    if (currentPlayHead == nullptr)
        return;

    const auto position = currentPlayHead->getPosition();
    if (! position.hasValue())
        return;

    if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > minimumValidBpm)
        tempo.bpm = juce::jlimit (lowestBpm, highestBpm, *bpm);

    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
    {
        tempo.ppq = *ppq;
        tempo.hasPpq = true;
    }

    tempo.playing = position->getIsPlaying();
}

void SorvaneAudioProcessor::updateEffectTargets (bool snap)
{
    tremolo.setControls (EngineControls::tremolo (values, tempo, getLatencySamples() / sampleRate), snap);
    echo.setControls (EngineControls::echo (values, tempo), snap);
    reverb.setControls (EngineControls::reverb (values), snap);
    recordWear.setControls (EngineControls::wear (values), snap);
    deck.setControls (EngineControls::deck (values), snap);
}

//==============================================================================
double SorvaneAudioProcessor::getTailLengthSeconds() const
{
    return tailSeconds;
}

bool SorvaneAudioProcessor::acceptsMidi() const
{
    return false;
}

bool SorvaneAudioProcessor::producesMidi() const
{
    return false;
}

bool SorvaneAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* SorvaneAudioProcessor::createEditor()
{
    return new SorvaneAudioProcessorEditor (*this);
}

bool SorvaneAudioProcessor::hasEditor() const
{
    return true;
}

bool SorvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    const bool monoOrStereo = out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
    return monoOrStereo && layouts.getMainInputChannelSet() == out;
}

//==============================================================================
int SorvaneAudioProcessor::getNumPrograms()
{
    return presetManager.getNumFactory();
}

int SorvaneAudioProcessor::getCurrentProgram()
{
    const auto& entries = presetManager.getEntries();
    const auto index = static_cast<size_t> (presetManager.getCurrentIndex());
    if (index < entries.size() && entries[index].factory)
        return entries[index].factoryIndex;
    return 0;
}

void SorvaneAudioProcessor::setCurrentProgram (int index)
{
    if (static_cast<unsigned> (index) < static_cast<unsigned> (presetManager.getNumFactory()))
        presetManager.load (index);
}

const juce::String SorvaneAudioProcessor::getProgramName (int index)
{
    const auto& presets = getFactoryPresets();
    if (static_cast<size_t> (index) < presets.size())
        return presets[static_cast<size_t> (index)].name;
    return {};
}

void SorvaneAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SorvaneAudioProcessor();
}
