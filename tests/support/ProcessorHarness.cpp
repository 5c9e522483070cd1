/*
 * Drives the audio processor the way a host does. The constructor sets the bus layout, attaches
 * the play head and prepares the processor, so blocks can be fed at once. Rendering copies the
 * input, cuts it into blocks and sends each through the single-block call, which also moves the
 * shared play head, so position carries over from one render to the next.
 */
#include "support/ProcessorHarness.h"
#include "support/SignalTools.h"

juce::Optional<juce::AudioPlayHead::PositionInfo> TestPlayHead::getPosition() const
{
    if (! hasPosition)
        return {};

    PositionInfo info;
    // Tempo and position are optionals, so an empty one reaches the processor as a value the host
    // does not report.
    info.setBpm (bpm);
    info.setPpqPosition (ppq);
    info.setIsPlaying (playing);
    return info;
}

ProcessorHarness::ProcessorHarness (double rate, int block, int channels)
    : sampleRate (rate), blockSize (block), numChannels (channels)
{
    const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);
    processor.setBusesLayout (buses);
    processor.setPlayHead (&playHead);
    prepare();
}

void ProcessorHarness::setParam (const juce::String& id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

float ProcessorHarness::getParam (const juce::String& id) const
{
    return processor.apvts.getRawParameterValue (id)->load();
}

void ProcessorHarness::prepare()
{
    // prepareToPlay does not store the rate and block size in the base class, so they are set
    // first.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

void ProcessorHarness::processBlock (juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // Moves on in quarter notes after the block: 512 samples at 48000 Hz and 120 bpm add 512 /
    // 48000 * 120 / 60, about 0.0213.
    if (playHead.playing && playHead.ppq.hasValue() && playHead.bpm.hasValue())
        playHead.ppq = *playHead.ppq + buffer.getNumSamples() / sampleRate * *playHead.bpm / 60.0;
}

juce::AudioBuffer<float> ProcessorHarness::render (const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> output (input);
    SignalTools::forEachBlock (output, blockSize,
                               [this] (juce::AudioBuffer<float>& block, int) { processBlock (block); });
    return output;
}

juce::AudioBuffer<float> ProcessorHarness::renderSilence (int numSamples)
{
    juce::AudioBuffer<float> silence (numChannels, numSamples);
    silence.clear();
    return render (silence);
}
