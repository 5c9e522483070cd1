#pragma once

#include "dsp/DeckModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** The turntable: record speed and pitch through a two-head delay-line pitch shifter, and the
    start/stop key that brakes the record to a halt or spins it up again. */
class RecordDeck
{
public:
    /** Sizes and clears the rings; the speed, motor and lag state is set by `snapToTargets`. */
    void prepare (double newSampleRate);

    /** Clears the rings and puts the write points and the pitch shifter's heads back to their start.
        The speed, motor and lag state stay: the caller's snap decides them. */
    void reset() noexcept;

    /** Puts the deck straight into the state its targets ask for, running at `speedTarget` or
        stopped: a prepare never plays a brake or a spin-up. */
    void snapToTargets() noexcept;

    /** Processes channel 0 and, when present, channel 1 in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    int getShiftRingSize() const noexcept { return shiftRingSize; }
    int getBrakeRingSize() const noexcept { return brakeRingSize; }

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

    // Pitch shifter: two read heads half a window apart, each faded by a sin² window.
    std::array<std::vector<float>, 2> shiftRings;
    int shiftRingSize = 0;
    int shiftWrite = 0;
    float window = 2646.0f;
    float headPosition = 2646.0f;
    float shiftStep = 0.001f;

    // Brake: the record is read from this ring, trailing the live signal while the motor is slow.
    std::array<std::vector<float>, 2> brakeRings;
    int brakeRingSize = 0;
    int brakeWrite = 0;
    float catchUpStep = 0.001f;

    DeckModel::Steps steps = DeckModel::Steps::perSample (44100.0f);
};
