#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

/** The end of the chain: the high- and low-pass, the volume, and the crossfades to the
    latency-matched dry signal, for a stopped deck and for the host's bypass. */
class OutputStage
{
public:
    using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using MultiplicativeRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

    /** What the output is set to. */
    struct Controls
    {
        float volumeDb = 0.0f;
        float lowPassHz = 20000.0f; // held below the highest corner the rate allows
        float highPassHz = 20.0f;
        bool dry = false; // the deck is stopped: the dry signal plays
    };

    /** Designs the filters for the rate and sets the ramp lengths (each ramp jumps to its target).
        The host's bypass stays as the host last left it. */
    void prepare (double sampleRate);

    /** Clears the filter states; the ramps stay. */
    void reset() noexcept;

    /** Sets the targets; with `snap` every one is there at once instead of ramping. */
    void setControls (const Controls& controls, bool snap) noexcept;

    /** The host's bypass: the output crossfades to the dry signal over 20 ms. */
    void setHostBypassed (bool bypassed) noexcept;

    /** True once the host's bypass has faded fully in: the chain's output is no longer heard. */
    bool isHostBypassComplete() const noexcept;

    /** Filters and levels the chain's output in place and crossfades it with `dry`, which holds at
        least as many channels and samples. */
    void process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& dry) noexcept;

private:
    static constexpr int maxChannels = 2;

    /** A Butterworth state-variable filter in topology-preserving form, for both channels, written
        out so that the whole output stage runs as one loop the compiler sees through. Its
        coefficients are worked out in double, which keeps a low corner accurate. */
    class Svf
    {
    public:
        void prepare (double newSampleRate) noexcept;
        void reset() noexcept;
        void setCutoff (float hz) noexcept;

        /** One sample of one channel; the high-pass output or the low-pass one. */
        template <bool highPass>
        float step (float x, size_t channel) noexcept
        {
            auto& ls1 = s1[channel];
            auto& ls2 = s2[channel];
            const auto yHP = h * (x - ls1 * (g + twiceDamping) - ls2);
            const auto yBP = yHP * g + ls1;
            ls1 = yHP * g + yBP;
            const auto yLP = yBP * g + ls2;
            ls2 = yBP * g + yLP;
            return highPass ? yHP : yLP;
        }

    private:
        /** 2ζ: √2 for a Butterworth response. */
        static constexpr float twiceDamping = juce::MathConstants<float>::sqrt2;

        double sampleRate = 44100.0;
        float g = 0.0f, h = 0.0f;
        std::array<float, maxChannels> s1 {}, s2 {};
    };

    Svf lowPassFilter, highPassFilter;
    float maxLowPass = 20000.0f;

    LinearRamp volumeRamp;
    MultiplicativeRamp lowPassRamp, highPassRamp;
    /** 0 … 1 crossfade to the dry signal while the deck is stopped. */
    LinearRamp dryMixRamp;
    /** 0 … 1 crossfade from the chain to the dry signal for the host's bypass. */
    LinearRamp hostBypassRamp;
};
