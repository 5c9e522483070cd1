#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

/** The fuzz pedal: an input high-pass, an optional octave-up rectifier, a germanium branch (three
    soft-clipping stages whose bias follows the signal envelope) and a silicon branch (bass cut and
    two cubic clippers), a DC blocker, a presence peak and a low-pass tone control, crossfaded with
    the clean signal. Runs on the 4x oversampled signal; the processor owns the up- and
    downsampling and installs a fresh oversampler before every prepare. */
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

    struct ChannelState
    {
        float posGain1 = 1.8f, negGain1 = 2.6f;
        float env1 = 0.0f, attack1 = 0.0f, release1 = 0.0f;
        float posGain2 = 1.4f, negGain2 = 2.2f;
        float env2 = 0.0f, attack2 = 0.0f, release2 = 0.0f;
        float posGain3 = 1.1f, negGain3 = 1.9f;
        float env3 = 0.0f, attack3 = 0.0f, release3 = 0.0f;
        float hpAlpha = 0.99f;
        float hpPrevIn = 0.0f, hpOut = 0.0f;
        float biasIn = 0.04f;
        float biasMid = -0.02f;
        float dcCoeff = 0.999f;
        float dcPrevIn = 0.0f, dcOut = 0.0f;
        juce::dsp::IIR::Filter<float> presence;
        float toneS1 = 0.0f, toneS2 = 0.0f;
        float octaveEnv = 0.0f;
        juce::dsp::IIR::Filter<float> inputHighPass;
    };

    /** Computes every coefficient for the oversampled rate, then resets. */
    void prepare (double newOversampledRate);

    /** Clears the oversampler and the per-channel signal state; coefficients stay. */
    void reset();

    /** Processes the first one or two channels of an already upsampled block in place. */
    void process (juce::dsp::AudioBlock<float> oversampledBlock, const Controls& start, const Controls& end,
                  juce::Random& noise) noexcept;

    double oversampledRate = 176400.0;
    float activeLevel = 0.0f;
    std::array<ChannelState, 2> channels;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
};
