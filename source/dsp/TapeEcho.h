#pragma once

#include "dsp/DelayLine.h"
#include "dsp/FrameworkRandom.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** A tape delay: repeats pass through a band-limiting tape filter and a soft asymmetric saturator,
    the delay wanders with wow and flutter and glides when the time changes. Classic, Wide and
    Ping-Pong stereo modes and a hold mode. The echo is added to the dry signal. */
class TapeEcho
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** The stereo modes, in the order of the `echoStereo` choices. */
    enum class StereoMode
    {
        classic = 0,
        wide = 1,
        pingPong = 2
    };

    /** What the echo is set to. */
    struct Controls
    {
        double timeMs = 320.0; // head delay, limited to 2.5 s
        float repeats = 0.35f; // 0 … 1: past about 0.77 the repeats grow and the saturator holds them
        float mix = 0.35f;     // wet level
        bool on = false;
        bool hold = false; // the tape loops what it holds and takes no new input
        StereoMode stereo = StereoMode::classic;
    };

    /** Every glide in progress: the head's delay and the ramps. */
    struct Ramps
    {
        Ramp feedback;    // loop gain, 50 ms
        Ramp mix;         // wet level, 30 ms
        Ramp on;          // input gate, 30 ms
        Ramp pingPong;    // 0 … 1, 80 ms
        Ramp offsetLeft;  // samples, 150 ms
        Ramp offsetRight; // samples, 150 ms
        Ramp hold;        // 0 … 1, 60 ms
    };

    /** Offsets of the left and right heads from the delay, in samples. */
    struct HeadOffsets
    {
        float left, right;
    };

    /** The heads' offsets in a stereo mode: Classic puts the right head 2.1 ms behind, Wide moves
        the heads 7 ms apart either way, Ping-Pong keeps them together. */
    static HeadOffsets headOffsets (StereoMode mode, float sampleRate) noexcept;

    /** Sizes and clears the rings, computes the filter and modulation factors and sets the ramp
        lengths (each ramp jumps to its target). The wow phase, the noise generator and the tail
        level carry on from before. */
    void prepare (double newSampleRate);

    /** Erases the tape and clears the tape filters and the flutter state. The delay, the ramps, the
        wow phase and the noise generator stay. */
    void reset() noexcept;

    /** Sets the targets. With `snap` everything is there at once; otherwise the ramps move and the
        head glides to its new delay (the first delay ever set is taken at once). */
    void setControls (const Controls& controls, bool snap) noexcept;

    /** Processes channel 0 and, when present, channel 1 in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getSampleRate() const noexcept { return sampleRate; }
    int getRingLength() const noexcept { return ringLength; }

    /** The repeat saturator: unity gain for small values, tanh-limited, with a squared term that
        adds even harmonics. */
    static float saturate (float v) noexcept;

    /** Delay the tape glides toward, in samples. */
    float getDelayTarget() const noexcept { return delayTarget; }
    /** The gliding delay in samples; 0 until the first target arrives. */
    float getCurrentDelay() const noexcept { return currentDelay; }
    const Ramps& getRamps() const noexcept { return ramps; }
    /** Mean square of the last processed block's wet signal. */
    float getTailLevel() const noexcept { return tailLevel; }

private:
    /** Two one-pole low-passes and the integrator of a one-pole high-pass. */
    struct TapeFilter
    {
        float lp1 = 0.0f;
        float lp2 = 0.0f;
        float hp = 0.0f;

        /** The head's signal through the tape: band-limited by the two low-passes, less the lows. */
        float process (float y, float lowPassPole, float highPassPole) noexcept
        {
            lp1 = y + (lp1 - y) * lowPassPole;
            lp2 = lp1 + (lp2 - lp1) * lowPassPole;
            hp = lp2 + (hp - lp2) * highPassPole;
            return lp2 - hp;
        }
    };

    void skipBlock (int numSamples) noexcept;

    // The steps of the per-sample loop, inline so that the loop stays one piece of code.

    /** Glides the head toward its target time and adds the wow and flutter: the delay of this
        sample, in samples, kept within the ring. */
    inline float nextHeadDelay (float maxDelay, FrameworkRandom::Draws& draws) noexcept;

    /** The tape `delay` samples behind the write point. */
    static inline float readTape (const DelayLine& tape, float delay) noexcept;

    float delayTarget = 0.0f;
    float currentDelay = 0.0f;
    Ramps ramps;
    float tailLevel = 0.0f;

    float sampleRate = 48000.0f;
    /** The longest stretch of tape the heads reach, in samples. */
    int ringLength = 1;
    std::array<DelayLine, 2> rings;
    std::array<TapeFilter, 2> tapeFilters {};

    float glideFactor = 0.0f;
    float lowPassFactor = 0.0f;
    float highPassFactor = 0.0f;

    float wowPhase = 0.0f;
    float wowIncrement = 0.0f;
    float flutterState = 0.0f;
    float flutterFactor = 0.0f;
    float flutterNormaliser = 1.0f;
    juce::Random random { 1962 };

    /** Samples for which the wet output has been quiet, up to the ring length. */
    int quietSamples = 0;
    /** Longest head delay read in the last processed block, in samples. */
    float longestRead = 0.0f;
};
