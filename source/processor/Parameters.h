#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>

/** The host-visible parameter set. The order of the layout is the order hosts address parameters
    by index: append, never reorder. */
struct Params
{
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Number of parameters in the layout. */
    static constexpr int count = 37;

    /** The value-to-text and text-to-value conversions, exposed for the editor and the tests. */
    static juce::String percentToText (float value);
    static float percentFromText (const juce::String& text);
    static juce::String tiltToText (float value);
    static float tiltFromText (const juce::String& text);
    static juce::String signedTiltToText (float value);
    static float signedTiltFromText (const juce::String& text);
    static juce::String rateToText (float hz);
    static juce::String msToText (float ms);
    static juce::String frequencyToText (float hz);
    static juce::String decibelsToText (float db);
    static juce::String pitchToText (float percent);
    static float pitchFromText (const juce::String& text);
};

/** Note values for tempo sync, ordered by length. */
struct NoteDiv
{
    struct Entry
    {
        const char* text;
        double quarterNotes;
    };

    static constexpr int count = 13;

    static const std::array<Entry, count>& table();

    /** The choice index rounded to the nearest entry and clamped to the table. */
    static int indexFor (float choiceValue);
};

/** Helpers for the two cutoff controls and for states written when there was a single filter
    with a mode switch. */
struct FilterRange
{
    /** Reads a typed frequency: "2.5k" and "2.5 kHz" give 2500, "300" gives 300. */
    static float stringToHz (const juce::String& text);

    /** Opens the filter that a legacy single-filter state did not use: legacy "High Pass"
        (filterMode 1) opens the low-pass fully, anything else opens the high-pass fully. */
    static void migrateLegacyMode (std::map<juce::String, float>& values);

    static constexpr float lowPassOpenHz = 20000.0f;
    static constexpr float highPassOpenHz = 20.0f;
};
