/*
 * Sets the window to its fixed size and fills it with one opaque dark brown whenever it is
 * painted.
 */
#include "PluginEditor.h"

#include "PluginProcessor.h"

SorvaneAudioProcessorEditor::SorvaneAudioProcessorEditor (SorvaneAudioProcessor& audioProcessor)
    : AudioProcessorEditor (audioProcessor)
{
    setSize (editorWidth, editorHeight);
}

SorvaneAudioProcessorEditor::~SorvaneAudioProcessorEditor() = default;

void SorvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2a2622));
}
