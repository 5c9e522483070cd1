#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The editor's scale in the app's settings, so that the window opens at the size it was left at.
    Both functions do nothing without settings or without an editor of ours. */
namespace EditorScaleSetting
{
/** Shows the processor's editor at the remembered scale, when there is one. A stored value that is
    not a number is ignored; one outside the editor's range is brought into it. */
void restore (juce::PropertySet* settings, juce::AudioProcessor* processor);

/** Remembers the scale the processor's editor is shown at now. */
void store (juce::PropertySet* settings, juce::AudioProcessor* processor);
} // namespace EditorScaleSetting
