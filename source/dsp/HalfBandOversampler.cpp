#include "dsp/HalfBandOversampler.h"

#include "dsp/CpuDispatch.h"
#include "dsp/Lanes.h"

#include <cmath>
#include <cstring>

namespace
{
// Two equiripple stages at the quality the framework's oversampler calls maximum: the first stage
// (host rate <-> 2×) has half the transition width of the second, and each later stage may stop
// 10 dB less.
constexpr float firstStageTransitionUp = 0.05f, firstStageStopbandUp = -90.0f;
constexpr float firstStageTransitionDown = 0.06f, firstStageStopbandDown = -75.0f;
constexpr float secondStageTransitionUp = 0.10f, secondStageStopbandUp = -80.0f;
constexpr float secondStageTransitionDown = 0.12f, secondStageStopbandDown = -65.0f;

/** Below this fraction of a sample the Thiran allpass gets unstable, so a whole sample is added. */
constexpr float smallestFractionalDelay = 0.618f;

// Outputs are summed side by side in a register's worth of lanes: four lanes in the plain build,
// eight with AVX2. Four such vectors run at once, enough independent sums to keep the adder busy
// while each one waits for its previous step.
using Lanes::load;
using Lanes::store;
using Lanes::widthOf;

constexpr int groups = 4;

/** sums[g][lane] = Σm (w[j + m] + w[j + span - 1 - m]) · taps[m] for j = g · width + lane: the two
    samples that share a tap of the symmetric filter are added first, which halves the multiplies. */
template <typename Vector, typename Filter>
[[gnu::always_inline]] inline void sumWidth (const float* w, const Filter& filter, Vector (&sums)[groups]) noexcept
{
    constexpr auto width = widthOf<Vector>;
    for (auto& sum : sums)
        sum = Vector {};

    const auto numTaps = static_cast<int> (filter.taps.size());
    for (int m = 0; m < numTaps; ++m)
    {
        const auto tap = filter.taps[static_cast<size_t> (m)];
        const auto* early = w + m;
        const auto* late = w + filter.span - 1 - m;
        for (int g = 0; g < groups; ++g)
        {
            Vector a, b;
            load (a, early + g * width);
            load (b, late + g * width);
            sums[g] += (a + b) * tap;
        }
    }
}

/** The same sum for the one output at w, serially. */
template <typename Filter>
[[gnu::always_inline]] inline float sumOne (const float* w, const Filter& filter) noexcept
{
    float sum = 0.0f;
    const auto numTaps = static_cast<int> (filter.taps.size());
    for (int m = 0; m < numTaps; ++m)
        sum += (w[m] + w[filter.span - 1 - m]) * filter.taps[static_cast<size_t> (m)];
    return sum;
}

/** Hands each output's sum on: a vector's worth at a time to `whole (j, sums)` for the outputs from
    j on, and past the last whole width one at a time to `single (j, sum)`. */
template <typename Vector, typename Filter, typename Whole, typename Single>
[[gnu::always_inline]] inline void convolve (const float* history, const Filter& filter, int n, Whole&& whole,
                                             Single&& single) noexcept
{
    constexpr auto width = widthOf<Vector>;
    int i = 0;
    for (; i + width * groups <= n; i += width * groups)
    {
        Vector sums[groups];
        sumWidth (history + i, filter, sums);
        for (int g = 0; g < groups; ++g)
            whole (i + g * width, sums[g]);
    }

    for (; i < n; ++i)
        single (i, sumOne (history + i, filter));
}

/** One channel up: the even outputs are the filter's sums, the odd ones the centre tap on the
    sample half a filter back (`middle` places into the history). */
template <typename Vector, typename Filter>
[[gnu::always_inline]] inline void upChannel (const float* input, float* history, const Filter& filter, int middle,
                                              float* out, int n) noexcept
{
    const auto kept = filter.span - 1;
    for (int i = 0; i < n; ++i)
        history[kept + i] = 2 * input[i];

    // The lambdas are forced inline too, so that they end up in the caller's instruction set.
    convolve<Vector> (
        history, filter, n,
        [&](int j, const Vector& sums) __attribute__ ((always_inline)) {
            Vector odd;
            load (odd, history + j + middle);
            odd *= filter.centre;
            Lanes::storeInterleaved (out + 2 * j, sums, odd);
        },
        [&](int j, float sum) __attribute__ ((always_inline)) {
            out[2 * j] = sum;
            out[2 * j + 1] = history[j + middle] * filter.centre;
        });
}

/** One channel down: the even inputs go through the filter's sums, the odd ones through the
    centre tap's delay. */
template <typename Vector, typename Filter>
[[gnu::always_inline]] inline void downChannel (const float* input, float* history, float* centreHistory,
                                                int centreDelay, const Filter& filter, float* out, int n) noexcept
{
    const auto kept = filter.span - 1;
    for (int i = 0; i < n; ++i)
    {
        history[kept + i] = input[2 * i];
        centreHistory[centreDelay + i] = input[2 * i + 1];
    }

    convolve<Vector> (
        history, filter, n,
        [&](int j, const Vector& sums) __attribute__ ((always_inline)) {
            Vector centre;
            load (centre, centreHistory + j);
            store (out + j, sums + centre * filter.centre);
        },
        [&](int j, float sum) __attribute__ ((always_inline)) { out[j] = sum + centreHistory[j] * filter.centre; });
}

// The same loops built twice: for any x86-64 with vectors of four, and for AVX2 with vectors of eight.
template <typename Filter>
void upPlain (const float* input, float* history, const Filter& filter, int middle, float* out, int n) noexcept
{
    upChannel<Lanes::Float4> (input, history, filter, middle, out, n);
}

template <typename Filter>
AMBREL_AVX2_TARGET void upAvx2 (const float* input, float* history, const Filter& filter, int middle, float* out,
                                int n) noexcept
{
    upChannel<Lanes::Float8> (input, history, filter, middle, out, n);
}

template <typename Filter>
void downPlain (const float* input, float* history, float* centreHistory, int centreDelay, const Filter& filter,
                float* out, int n) noexcept
{
    downChannel<Lanes::Float4> (input, history, centreHistory, centreDelay, filter, out, n);
}

template <typename Filter>
AMBREL_AVX2_TARGET void downAvx2 (const float* input, float* history, float* centreHistory, int centreDelay,
                                  const Filter& filter, float* out, int n) noexcept
{
    downChannel<Lanes::Float8> (input, history, centreHistory, centreDelay, filter, out, n);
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
    selectKernels (CpuDispatch::hasAvx2());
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

    // A half-band design has an odd length with its centre at an odd tap; every other tap is zero,
    // so a filter only needs the even ones and the centre.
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

void HalfBandOversampler::Stage::selectKernels (bool avx2) noexcept
{
    kernels = avx2 ? Kernels { &upAvx2<Filter>, &downAvx2<Filter> } : Kernels { &upPlain<Filter>, &downPlain<Filter> };
}

void HalfBandOversampler::Stage::up (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto n = static_cast<int> (input.getNumSamples());
    // The odd output is the centre tap on the input half a filter back: `middle` places into the
    // history, which holds the inputs at the lower rate.
    const auto middle = ((upFilter.order + 1) / 2 + 1) / 2;

    for (size_t channel = 0; channel < input.getNumChannels(); ++channel)
    {
        auto& history = upHistory[channel];
        kernels.up (input.getChannelPointer (channel), history.data(), upFilter, middle,
                    buffer.getWritePointer (static_cast<int> (channel)), n);
        keepTail (history, upFilter.span - 1, n);
    }
}

void HalfBandOversampler::Stage::down (juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto n = static_cast<int> (output.getNumSamples());

    for (size_t channel = 0; channel < output.getNumChannels(); ++channel)
    {
        auto& history = downHistory[channel];
        auto& centre = centreHistory[channel];
        kernels.down (buffer.getReadPointer (static_cast<int> (channel)), history.data(), centre.data(), centreDelay,
                      downFilter, output.getChannelPointer (channel), n);
        keepTail (history, downFilter.span - 1, n);
        keepTail (centre, centreDelay, n);
    }
}

//==============================================================================
HalfBandOversampler::HalfBandOversampler (int channels)
    : stages { Stage (channels, firstStageTransitionUp, firstStageStopbandUp, firstStageTransitionDown,
                      firstStageStopbandDown),
               Stage (channels, secondStageTransitionUp, secondStageStopbandUp, secondStageTransitionDown,
                      secondStageStopbandDown) },
      thiranStates (static_cast<size_t> (channels))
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

    thiranAlpha = (1.0f - fractionalDelay) / (1.0f + fractionalDelay);
}

void HalfBandOversampler::usePlainInstructions() noexcept
{
    for (auto& stage : stages)
        stage.selectKernels (false);
}

void HalfBandOversampler::initProcessing (int maximumSamples)
{
    stages[0].initProcessing (maximumSamples);
    stages[1].initProcessing (2 * maximumSamples);
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
        stage.reset();
    std::fill (thiranStates.begin(), thiranStates.end(), ThiranState {});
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
        applyFractionalDelay (output);
}

void HalfBandOversampler::applyFractionalDelay (juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto n = output.getNumSamples();
    for (size_t channel = 0; channel < output.getNumChannels(); ++channel)
    {
        auto* samples = output.getChannelPointer (channel);
        auto [x1, y1] = thiranStates[channel];
        for (size_t i = 0; i < n; ++i)
        {
            const auto x = samples[i];
            y1 = x1 + thiranAlpha * (x - y1);
            x1 = x;
            samples[i] = y1;
        }
        thiranStates[channel] = { x1, y1 };
    }
}
