#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** A short guitar phrase played on plucked strings (Karplus-Strong): a rising and falling
    pentatonic line in eighth notes at 120 bpm, then a strummed open chord left to ring. The same
    every time; both channels carry the same signal. */
namespace DemoPhrase
{
/** One note: MIDI note number, start and length in quarter notes at 120 bpm, pick strength. */
struct Note
{
    int midiNote;
    double startBeats;
    double lengthBeats;
    float velocity;
};

/** The notes of the phrase in order of their start. */
const std::vector<Note>& notes();

/** Renders the phrase at the given rate, normalised to a peak of `peakLevel`. */
juce::AudioBuffer<float> synthesise (double sampleRate, int numChannels = 2, float peakLevel = 0.5f);

/** Frequency of a MIDI note in equal temperament (A4 = 440 Hz). */
double noteFrequency (int midiNote);
} // namespace DemoPhrase
