#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The reference renders: a table of cases that together sound every part of the plugin (every
    factory preset at 48 kHz, and settings far from the defaults at 44.1 and 96 kHz), how each is
    rendered and how it is stored. The sound test and `ambrel-reference-renders` both work from this
    one table; NullTest measures a render against its reference. */
namespace ReferenceCases
{
/** A setting applied while the render runs, once the input has reached `seconds`. */
struct Change
{
    double seconds;
    juce::String setting; // "ID=VALUE", as ambrel-render's --set takes it
};

struct Case
{
    juce::String name; // "01-gold-standard", "every-module-on", ...
    double sampleRate;
    juce::String preset;        // a factory preset, applied first
    juce::StringArray settings; // "ID=VALUE", applied after the preset
    double tempo = 120.0;
    std::vector<Change> changes {};

    /** Where the reference lives below the reference folder: "48000Hz/01-gold-standard.flac". */
    juce::String path() const;
};

const std::vector<Case>& cases();

/** The input every case renders: the demo phrase, the same at every run. */
juce::AudioBuffer<float> input (double sampleRate);

/** Renders a case from scratch (a fresh processor, the hiss seeded); returns an error or empty. */
juce::String render (const Case& renderCase, juce::AudioBuffer<float>& output);

/** A render rounded to the precision the references keep (20 bits), as its reference would hold
    it: compared so, a render that has not changed equals its reference exactly. */
juce::AudioBuffer<float> atReferencePrecision (const juce::AudioBuffer<float>& audio);

/** Stores a render as a reference: FLAC, at the references' precision. */
juce::String writeReference (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

/** Any audio file the basic formats read, as floats; false when it cannot be read. */
bool readAudio (const juce::File& file, juce::AudioBuffer<float>& audio);

/** Writes 32-bit float WAV, which keeps every value (for renders and residuals to listen to). */
juce::String writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);
} // namespace ReferenceCases
