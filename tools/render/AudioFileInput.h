#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Opens the audio files ambrel-render reads: WAV, AIFF, FLAC and Ogg Vorbis through the framework's
    readers. The files come from anywhere, so nothing a reader reports is trusted before it has been
    checked: one or two channels, a sample rate the processor can run at, and a length the file's
    size can hold, which also bounds the work of reading it. */
namespace AudioFileInput
{
/** The sample rates the processor is run at; a file outside them is refused. */
constexpr double lowestSampleRate = 8000.0;
constexpr double highestSampleRate = 384000.0;

/** A reader for `file`, or nullptr with `error` set to the message the renderer prints. */
std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, juce::String& error);

/** A reader for the bytes of `stream`, checked as above; `name` is how an error message names them. */
std::unique_ptr<juce::AudioFormatReader> open (std::unique_ptr<juce::InputStream> stream, const juce::String& name,
                                               juce::String& error);
} // namespace AudioFileInput
