#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** The turntable: record speed and pitch through a two-head delay-line pitch shifter, and the
    start/stop key that brakes the record to a halt or spins it up again. */
class RecordDeck
{
public:
    void prepare (double newSampleRate);

    /** Processes channel 0 and, when present, channel 1 in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** 4-point Catmull-Rom read from a power-of-two ring; negative positions wrap. */
    static float readHermite (const std::vector<float>& ring, int mask, float position) noexcept;

    /** False while the start/stop key is on stop (the bypass parameter). */
    bool deckRunning = true;
    /** Playback speed the deck heads for: rpm ratio × pitch factor. */
    float speedTarget = 1.0f;
    /** Smoothed playback speed. */
    float speed = 1.0f;
    /** 0 … 1 crossfade from the straight to the pitch-shifted signal. */
    float shiftMix = 0.0f;
    /** Platter speed as a fraction of nominal, 0 … 1. */
    float motorLevel = 1.0f;
    /** Samples by which the record trails the live signal. */
    double lag = 0.0;
    /** 1 … 0 crossfade from the trailing record back to live. */
    float catchUp = 0.0f;

private:
    float sampleRate = 44100.0f;
};
