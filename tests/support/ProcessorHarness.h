#pragma once

#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A play head whose tempo, position and transport the test sets. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    bool hasPosition = true;
    juce::Optional<double> bpm = 120.0;
    juce::Optional<double> ppq = 0.0;
    bool playing = false;
};

/** A prepared processor with a controllable play head, fed buffer by buffer as a host would. */
class ProcessorHarness
{
public:
    explicit ProcessorHarness (double sampleRate = 48000.0, int blockSize = 512, int numChannels = 2);

    /** Sets a parameter to a plain value in its own unit, as a host would. */
    void setParam (const juce::String& id, float plainValue);
    float getParam (const juce::String& id) const;

    /** Calls prepareToPlay again with the harness's rate and block size. */
    void prepare();

    /** One processBlock call on the whole buffer; advances the play head while it plays. */
    void processBlock (juce::AudioBuffer<float>& buffer);

    /** Feeds the input in blocks of the harness's block size and returns the output. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input);
    juce::AudioBuffer<float> renderSilence (int numSamples);

    double sampleRate;
    int blockSize;
    int numChannels;
    TestPlayHead playHead;
    SorvaneAudioProcessor processor;
};
