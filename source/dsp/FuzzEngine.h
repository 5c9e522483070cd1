#pragma once

#include "dsp/Biquad.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** The fuzz pedal: an input high-pass, an optional octave-up rectifier, a germanium branch (three
    soft-clipping stages whose bias follows the signal envelope) and a silicon branch (bass cut and
    two cubic clippers), a DC blocker, a presence peak and a low-pass tone control, crossfaded with
    the clean signal. Runs on the 4x oversampled signal; `FuzzPedal` wraps it in the up- and
    downsampling and the glides of its controls. */
class FuzzEngine
{
public:
    /** The five controls, interpolated linearly across each block from their start to end values. */
    struct Controls
    {
        float drive = 0.0f;  // 0 … 1
        float type = 0.0f;   // 0 germanium … 1 silicon
        float wet = 0.0f;    // 0 clean … 1 fuzz only; 0 at both ends means idle
        float tone = 0.5f;   // 0 dark … 1 bright
        float octave = 0.0f; // 0 off … 1 on
    };

    /** One germanium stage of one channel: its clipping gains and its bias envelope. */
    struct GermaniumStage
    {
        float posGain = 1.0f, negGain = 1.0f; // tanh gains for positive and negative input
        float env = 0.0f, attack = 0.0f, release = 0.0f;
    };

    struct ChannelState
    {
        /** The three germanium stages in signal order, the later ones softer. */
        std::array<GermaniumStage, 3> stages { { { 1.8f, 2.6f }, { 1.4f, 2.2f }, { 1.1f, 1.9f } } };
        float hpAlpha = 0.99f;
        float hpPrevIn = 0.0f, hpOut = 0.0f;
        float biasIn = 0.04f;
        float biasMid = -0.02f;
        float dcCoeff = 0.999f;
        float dcPrevIn = 0.0f, dcOut = 0.0f;
        Biquad<float> presence;
        float toneS1 = 0.0f, toneS2 = 0.0f;
        float octaveEnv = 0.0f;
        Biquad<float> inputHighPass;
    };

    /** Computes every coefficient for the oversampled rate, then resets. */
    void prepare (double newOversampledRate);

    /** Clears the per-channel signal state; coefficients stay. */
    void reset() noexcept;

    /** Processes the first one or two channels of an already upsampled block in place. Idle
        (wet 0 at both ends) leaves the block untouched and clears the fuzz's own state once. */
    void process (juce::dsp::AudioBlock<float> oversampledBlock, const Controls& start, const Controls& end,
                  juce::Random& noise) noexcept;

    double getOversampledRate() const noexcept { return oversampledRate; }

    /** The wet control's end value of the last processed block; 0 while the fuzz is idle. */
    float getActiveLevel() const noexcept { return activeLevel; }

    /** Per-channel state, index 0 left, 1 right. */
    const std::array<ChannelState, 2>& getChannels() const noexcept { return channels; }

private:
    /** Lets a test plant a state to see what an idle block leaves alone. */
    friend struct FuzzEngineProbe;

    double oversampledRate = 176400.0;
    float activeLevel = 0.0f;
    std::array<ChannelState, 2> channels;

    float octaveFollowerPole = 0.0f;
    float toneCeilingHz = 0.0f;
    bool stateDirty = false; // an active block has run since the state was last cleared
};
