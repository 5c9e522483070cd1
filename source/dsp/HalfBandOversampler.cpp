#include "dsp/HalfBandOversampler.h"

#include <cmath>
#include <cstring>

namespace
{
// The framework's maximum-quality settings for a two-stage equiripple oversampler: the first stage
// (host rate <-> 2×) has half the transition width of the second, and each later stage may stop
// 10 dB less.
constexpr float firstStageTransitionUp = 0.05f, firstStageStopbandUp = -90.0f;
constexpr float firstStageTransitionDown = 0.06f, firstStageStopbandDown = -75.0f;
constexpr float secondStageTransitionUp = 0.10f, secondStageStopbandUp = -80.0f;
constexpr float secondStageTransitionDown = 0.12f, secondStageStopbandDown = -65.0f;

/** Below this fraction of a sample the Thiran allpass gets unstable, so a whole sample is added. */
constexpr float smallestFractionalDelay = 0.618f;

/** Outputs summed side by side. */
constexpr int lanes = 8;

/** out[i · stride] = Σm (w[i + m] + w[i + span - 1 - m]) · taps[m] for i < n, each sum running from
    m = 0 up, starting at zero — the order the framework's loop adds in, so the results are equal. */
void convolve (const float* w, const std::vector<float>& taps, int span, float* out, int stride, int n) noexcept
{
    const auto numTaps = taps.size();
    int i = 0;

    for (; i + lanes <= n; i += lanes)
    {
        float sums[lanes] = {};
        for (size_t m = 0; m < numTaps; ++m)
        {
            const auto tap = taps[m];
            const auto* early = w + i + m;
            const auto* late = w + i + span - 1 - static_cast<int> (m);
            for (int lane = 0; lane < lanes; ++lane)
                sums[lane] += (early[lane] + late[lane]) * tap;
        }

        for (int lane = 0; lane < lanes; ++lane)
            out[(i + lane) * stride] = sums[lane];
    }

    for (; i < n; ++i)
    {
        float sum = 0.0f;
        for (size_t m = 0; m < numTaps; ++m)
            sum += (w[i + static_cast<int> (m)] + w[i + span - 1 - static_cast<int> (m)]) * taps[m];
        out[i * stride] = sum;
    }
}

/** Keeps the last `keep` samples of a history buffer that grew by `added`, at its start. */
void keepTail (std::vector<float>& history, int keep, int added) noexcept
{
    std::memmove (history.data(), history.data() + added, static_cast<size_t> (keep) * sizeof (float));
}
} // namespace

//==============================================================================
HalfBandOversampler::Stage::Stage (int channels, float transitionUp, float stopbandUp, float transitionDown,
                                   float stopbandDown)
    : upHistory (static_cast<size_t> (channels)),
      downHistory (static_cast<size_t> (channels)),
      centreHistory (static_cast<size_t> (channels)),
      upFilter (design (transitionUp, stopbandUp)),
      downFilter (design (transitionDown, stopbandDown))
{
    // The downsampling filter's centre tap sees the odd samples through a ring of
    // order / 4 + 1 places, read before it is written: a delay of that many samples.
    centreDelay = (downFilter.order + 1) / 2 / 2 + 1;
    buffer.setSize (channels, 0);
}

HalfBandOversampler::Stage::Filter HalfBandOversampler::Stage::design (float transitionWidth, float stopbandDb)
{
    const auto coefficients =
        juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
    const auto* raw = coefficients->getRawCoefficients();

    Filter filter;
    filter.order = static_cast<int> (coefficients->getFilterOrder());
    const auto length = filter.order + 1;
    const auto half = length / 2;

    // The framework's loops read only the even places of their history; the half-band designs
    // have odd lengths with the centre at an odd tap, so that is all they need.
    jassert (length % 2 == 1 && half % 2 == 1);

    for (int k = 0; k < half; k += 2)
        filter.taps.push_back (raw[k]);
    filter.centre = raw[half];
    filter.span = (length + 1) / 2;
    return filter;
}

void HalfBandOversampler::Stage::initProcessing (int maximumInputSamples)
{
    buffer.setSize (buffer.getNumChannels(), 2 * maximumInputSamples, false, false, true);

    for (auto& history : upHistory)
        history.assign (static_cast<size_t> (upFilter.span - 1 + maximumInputSamples), 0.0f);
    for (auto& history : downHistory)
        history.assign (static_cast<size_t> (downFilter.span - 1 + maximumInputSamples), 0.0f);
    for (auto& history : centreHistory)
        history.assign (static_cast<size_t> (centreDelay + maximumInputSamples), 0.0f);
}

void HalfBandOversampler::Stage::reset() noexcept
{
    buffer.clear();
    for (auto* histories : { &upHistory, &downHistory, &centreHistory })
        for (auto& history : *histories)
            std::fill (history.begin(), history.end(), 0.0f);
}

float HalfBandOversampler::Stage::latency() const noexcept
{
    return static_cast<float> (upFilter.order + downFilter.order) * 0.5f;
}

void HalfBandOversampler::Stage::up (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto n = static_cast<int> (input.getNumSamples());
    const auto kept = upFilter.span - 1;
    // The odd output is the centre tap on the sample half a filter back: the framework reads it
    // from the place just after the middle of its history, which holds every other sample.
    const auto middle = ((upFilter.order + 1) / 2 + 1) / 2;

    for (size_t channel = 0; channel < input.getNumChannels(); ++channel)
    {
        auto& history = upHistory[channel];
        const auto* samples = input.getChannelPointer (channel);
        auto* out = buffer.getWritePointer (static_cast<int> (channel));

        for (int i = 0; i < n; ++i)
            history[static_cast<size_t> (kept + i)] = 2 * samples[i];

        convolve (history.data(), upFilter.taps, upFilter.span, out, 2, n);
        for (int i = 0; i < n; ++i)
            out[2 * i + 1] = history[static_cast<size_t> (i + middle)] * upFilter.centre;

        keepTail (history, kept, n);
    }
}

void HalfBandOversampler::Stage::down (juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto n = static_cast<int> (output.getNumSamples());
    const auto kept = downFilter.span - 1;

    for (size_t channel = 0; channel < output.getNumChannels(); ++channel)
    {
        auto& history = downHistory[channel];
        auto& centre = centreHistory[channel];
        const auto* in = buffer.getReadPointer (static_cast<int> (channel));
        auto* samples = output.getChannelPointer (channel);

        for (int i = 0; i < n; ++i)
        {
            history[static_cast<size_t> (kept + i)] = in[2 * i];
            centre[static_cast<size_t> (centreDelay + i)] = in[2 * i + 1];
        }

        convolve (history.data(), downFilter.taps, downFilter.span, samples, 1, n);
        for (int i = 0; i < n; ++i)
            samples[i] += centre[static_cast<size_t> (i)] * downFilter.centre;

        keepTail (history, kept, n);
        keepTail (centre, centreDelay, n);
    }
}

//==============================================================================
HalfBandOversampler::HalfBandOversampler (int channels)
    : stages { Stage (channels, firstStageTransitionUp, firstStageStopbandUp, firstStageTransitionDown,
                      firstStageStopbandDown),
               Stage (channels, secondStageTransitionUp, secondStageStopbandUp, secondStageTransitionDown,
                      secondStageStopbandDown) },
      numChannels (channels)
{
    // Each stage's latency counts at its own rate: /2 for the first, /4 for the second.
    float rate = 1.0f;
    for (const auto& stage : stages)
    {
        rate *= 2.0f;
        uncompensatedLatency += stage.latency() / rate;
    }

    fractionalDelay = 1.0f - (uncompensatedLatency - std::floor (uncompensatedLatency));
    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < smallestFractionalDelay)
        fractionalDelay += 1.0f;
}

void HalfBandOversampler::initProcessing (int maximumSamples)
{
    stages[0].initProcessing (maximumSamples);
    stages[1].initProcessing (2 * maximumSamples);

    delay.prepare ({ 0.0, static_cast<juce::uint32> (maximumSamples), static_cast<juce::uint32> (numChannels) });
    delay.setDelay (fractionalDelay);
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
        stage.reset();
    delay.reset();
}

juce::dsp::AudioBlock<float>
    HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto n = input.getNumSamples();
    stages[0].up (input);
    stages[1].up (juce::dsp::AudioBlock<float> (stages[0].buffer).getSubBlock (0, 2 * n));
    return juce::dsp::AudioBlock<float> (stages[1].buffer).getSubBlock (0, 4 * n);
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    auto middle = juce::dsp::AudioBlock<float> (stages[0].buffer).getSubBlock (0, 2 * output.getNumSamples());
    stages[1].down (middle);
    stages[0].down (output);

    if (fractionalDelay > 0.0f)
    {
        juce::dsp::ProcessContextReplacing<float> context (output);
        delay.process (context);
    }
}
