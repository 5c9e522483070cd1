/*
 * Declares the plugin's editor window, whose size is held in compile-time constants that the
 * constructor applies.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/* A forward declaration is enough here, since the processor is only taken by reference. */
class SorvaneAudioProcessor;

/** The fixed-size editor window. */
class SorvaneAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int editorWidth = 940;
    static constexpr int editorHeight = 560;

    explicit SorvaneAudioProcessorEditor (SorvaneAudioProcessor& audioProcessor);
    ~SorvaneAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SorvaneAudioProcessorEditor)
};
