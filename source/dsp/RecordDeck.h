#pragma once

#include "dsp/DeckModel.h"
#include "dsp/DelayLine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** The turntable: record speed and pitch through a two-head delay-line pitch shifter, and the
    start/stop key that brakes the record to a halt or spins it up again. */
class RecordDeck
{
public:
    /** What the deck is set to. */
    struct Controls
    {
        bool running = true; // the start/stop key
        int rpm = 0;         // speed choice: 33⅓, 45 or 78 rpm
        float pitch = 0.0f;  // pitch fader, percent
    };

    /** Sizes and clears the rings; the speed, motor and lag state is set by a snapped `setControls`. */
    void prepare (double newSampleRate);

    /** Clears the rings and puts the write points and the pitch shifter's heads back to their start.
        The speed, motor and lag state stay: the caller's snap decides them. */
    void reset() noexcept;

    /** Sets the targets. With `snap` the deck is put straight into the state they ask for, running
        at the target speed or stopped, so that a prepare never plays a brake or a spin-up;
        otherwise the motor and the speed move there. */
    void setControls (const Controls& controls, bool snap) noexcept;

    /** Processes channel 0 and, when present, channel 1 in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    int getShiftRingSize() const noexcept { return shiftRings[0].getSize(); }
    int getBrakeRingSize() const noexcept { return brakeRings[0].getSize(); }

    /** False while the start/stop key is on stop. */
    bool isRunning() const noexcept { return deckRunning; }
    /** True once a stop has brought the platter to rest. */
    bool isStopped() const noexcept { return ! deckRunning && motorLevel <= 0.0f; }
    /** Playback speed the deck heads for: rpm ratio × pitch factor. */
    float getSpeedTarget() const noexcept { return speedTarget; }
    /** Smoothed playback speed. */
    float getSpeed() const noexcept { return speed; }
    /** 0 … 1 crossfade from the straight to the pitch-shifted signal. */
    float getShiftMix() const noexcept { return shiftMix; }
    /** Platter speed as a fraction of nominal, 0 … 1. */
    float getMotorLevel() const noexcept { return motorLevel; }
    /** Samples by which the record trails the live signal. */
    double getLag() const noexcept { return lag; }
    /** 1 … 0 crossfade from the trailing record back to live. */
    float getCatchUp() const noexcept { return catchUp; }

private:
    /** The pitch shifter's two read heads at one sample, half a window apart, and their sin² gains. */
    struct Heads
    {
        float first, second, firstGain, secondGain;
    };

    void snapToTargets() noexcept;
    void playStraight (const std::array<float*, 2>& channels, size_t numChannels, int numSamples) noexcept;
    // The steps of the per-sample loop, inline so that the loop stays one piece of code.
    inline Heads advanceHeads() noexcept;
    inline void advanceMotor (double maxLag) noexcept;
    inline void advanceCatchUp() noexcept;
    static inline float readShifted (const DelayLine& ring, const Heads& heads) noexcept;
    /** The trailing record at `position`: read linearly right behind the write point, where the
        cubic would reach ahead of it. */
    inline float readTrailing (const DelayLine& ring, float position) const noexcept;

    bool deckRunning = true;
    float speedTarget = 1.0f;
    float speed = 1.0f;
    float shiftMix = 0.0f;
    float motorLevel = 1.0f;
    double lag = 0.0;
    float catchUp = 0.0f;

    float sampleRate = 44100.0f;

    // Pitch shifter: two read heads half a window apart, each faded by a sin² window.
    std::array<DelayLine, 2> shiftRings;
    float window = 2646.0f;
    float headPosition = 2646.0f;
    float shiftStep = 0.001f;

    // Brake: the record is read from this ring, trailing the live signal while the motor is slow.
    std::array<DelayLine, 2> brakeRings;
    float catchUpStep = 0.001f;

    DeckModel::Steps steps = DeckModel::Steps::perSample (44100.0f);
};
