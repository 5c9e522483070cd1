#pragma once

#include <juce_core/juce_core.h>

/** Text the renderer's messages quote: a value as typed, or a file by its full path, so that a name
    with spaces or an empty one still reads unambiguously. */
inline juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

inline juce::String quoted (const juce::File& file)
{
    return quoted (file.getFullPathName());
}
