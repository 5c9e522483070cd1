#include "dsp/ToneStack.h"
#include "processor/ParameterIds.h"
#include "support/NullTest.h"
#include "support/ProcessorHarness.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

using namespace SignalTools;

namespace
{
constexpr double rate = 48000.0;

/** Every module before the output stage off, with the given parameters, freshly prepared. */
void quietChain (ProcessorHarness& h, std::initializer_list<std::pair<const char*, float>> settings = {})
{
    for (const auto* id : { ParamId::fuzzOn, ParamId::tremOn, ParamId::echoOn, ParamId::verbOn, ParamId::wear })
        h.setParam (id, 0.0f);
    for (const auto& [id, value] : settings)
        h.setParam (id, value);
    h.prepare();
}

/** Feeds the buffer block by block in place, calling `beforeBlock` with each block's start sample. */
template <typename BeforeBlock>
void renderInPlace (ProcessorHarness& h, juce::AudioBuffer<float>& buffer, BeforeBlock&& beforeBlock)
{
    forEachBlock (buffer, h.blockSize,
                  [&] (juce::AudioBuffer<float>& block, int start)
                  {
                      beforeBlock (start);
                      h.processBlock (block);
                  });
}

/** Level of a steady tone after the chain, in dB relative to the input. */
double levelDb (std::initializer_list<std::pair<const char*, float>> settings, double frequency,
                double sampleRate = rate)
{
    ProcessorHarness h (sampleRate);
    quietChain (h, settings);
    const auto input = sine (frequency, sampleRate, 24000, 2, 0.25f);
    const auto output = h.render (input);
    return toDecibels (rms (output, 0, 12000) / rms (input, 0, 12000));
}

/** Butterworth magnitude of the bilinear state-variable filters at `frequency`, in dB. */
double butterworthDb (double frequency, double cutoff, bool highPass, double sampleRate = rate)
{
    const auto pi = juce::MathConstants<double>::pi;
    const auto omega = std::tan (pi * frequency / sampleRate) / std::tan (pi * cutoff / sampleRate);
    const auto power = std::pow (omega, 4.0);
    return 10.0 * std::log10 ((highPass ? power : 1.0) / (1.0 + power));
}
} // namespace

TEST (ToneStack, FlatTiltLeavesTheSignalUnchanged)
{
    ToneStack tone;
    tone.prepare (rate);
    const auto input = noise (4096);
    auto output = input;
    for (int start = 0; start < 4096; start += 512)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, 512);
        tone.process (block);
    }

    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 4096; ++s)
            ASSERT_NEAR (output.getSample (c, s), input.getSample (c, s), 1e-6f);
}

// The framework's IIR filters with the same designs, one per channel and shelf, within the
// null-test tolerance: through tilt changes, and back to flat while the shelves still ring (where
// the stack may only start passing blocks through once the rings have died away).
TEST (ToneStack, GivesTheFrameworksShelfFilters)
{
    using Filter = juce::dsp::IIR::Filter<float>;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    constexpr int block = 480;
    const float tilts[] = { 0.0f, 1.0f, -0.35f, 0.0f, 0.0f, 0.0f, 0.7f, 0.0f };

    ToneStack tone;
    tone.prepare (rate);
    std::array<Filter, 2> low, high; // per channel

    auto input = noise (block * 40);
    auto reference = input;
    for (int b = 0; b < 40; ++b)
    {
        const auto tilt = tilts[(size_t) (b / 5) % std::size (tilts)];
        tone.setControls ({ tilt }, true);
        // −6 dB … +6 dB at 400 Hz and 2500 Hz, in opposite directions.
        const auto gain = juce::Decibels::decibelsToGain (6.0f * tilt);
        const auto lowDesign = Coefficients::makeLowShelf (rate, 400.0f, 0.707f, 1.0f / gain);
        const auto highDesign = Coefficients::makeHighShelf (rate, 2500.0f, 0.707f, gain);

        juce::AudioBuffer<float> view (input.getArrayOfWritePointers(), 2, b * block, block);
        tone.process (view);
        for (int c = 0; c < 2; ++c)
        {
            *low[(size_t) c].coefficients = *lowDesign;
            *high[(size_t) c].coefficients = *highDesign;
            juce::dsp::AudioBlock<float> channel (reference.getArrayOfWritePointers() + c, 1,
                                                  static_cast<size_t> (b * block), block);
            const juce::dsp::ProcessContextReplacing<float> context (channel);
            low[(size_t) c].process (context);
            high[(size_t) c].process (context);
        }
    }

    EXPECT_TRUE (NullTest::matches (reference, input, rate));
}

TEST (ToneStack, TiltCutsOneEndAndBoostsTheOtherBySixDb)
{
    const std::tuple<float, double, double> cases[] = {
        // tone, frequency, change against flat in dB
        { 1.0f, 50.0, -6.0 },
        { 1.0f, 10000.0, 6.0 },
        { -1.0f, 50.0, 6.0 },
        { -1.0f, 10000.0, -6.0 },
    };
    for (const auto& [tilt, frequency, expected] : cases)
    {
        const auto change = levelDb ({ { ParamId::tone, tilt } }, frequency) - levelDb ({}, frequency);
        EXPECT_NEAR (change, expected, 0.4) << tilt << " " << frequency;
    }
}

// At 0 dB with no dry share the stage is its two filters alone: the framework's state-variable
// filters, high-pass into low-pass, within the null-test tolerance, at steady cutoffs and while both
// glide.
TEST (OutputStage, FiltersGiveTheFrameworksStateVariableFilters)
{
    using Svf = juce::dsp::StateVariableTPTFilter<float>;
    constexpr int block = 480, numBlocks = 12;

    OutputStage stage;
    stage.prepare (rate);
    stage.setControls ({ 0.0f, 9000.0f, 60.0f, false }, true);

    Svf highPass, lowPass;
    highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    for (auto* filter : { &highPass, &lowPass })
        filter->prepare ({ rate, block, 2 });
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> lowCutoff (9000.0f), highCutoff (60.0f);
    lowCutoff.reset (rate, 0.03);
    highCutoff.reset (rate, 0.03);

    auto signal = noise (block * numBlocks);
    auto reference = signal;
    const juce::AudioBuffer<float> silence (2, block);
    for (int b = 0; b < numBlocks; ++b)
    {
        if (b == 4) // glide from here on: both cutoffs move every sample
        {
            stage.setControls ({ 0.0f, 2000.0f, 300.0f, false }, false);
            lowCutoff.setTargetValue (2000.0f);
            highCutoff.setTargetValue (300.0f);
        }

        juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), 2, b * block, block);
        stage.process (view, silence);

        for (int s = b * block; s < (b + 1) * block; ++s)
        {
            lowPass.setCutoffFrequency (lowCutoff.getNextValue());
            highPass.setCutoffFrequency (highCutoff.getNextValue());
            for (int c = 0; c < 2; ++c)
                reference.setSample (c, s,
                                     lowPass.processSample (c, highPass.processSample (c, reference.getSample (c, s))));
        }
    }

    EXPECT_TRUE (NullTest::matches (reference, signal, rate));
}

TEST (OutputStage, HighPassThenLowPassAreButterworthPairs)
{
    const std::tuple<float, float, double> cases[] = {
        // highPass, lowPass, tone frequency
        { 20.0f, 20000.0f, 1000.0 },  // the defaults: nearly transparent
        { 20.0f, 400.0f, 1600.0 },    // two octaves above the low-pass
        { 1500.0f, 20000.0f, 375.0 }, // two octaves below the high-pass
        { 1500.0f, 400.0f, 775.0 },   // crossed: only a small remainder between them
    };
    for (const auto& [highPass, lowPass, frequency] : cases)
    {
        const auto expected = butterworthDb (frequency, highPass, true) + butterworthDb (frequency, lowPass, false);
        EXPECT_NEAR (levelDb ({ { ParamId::highPass, highPass }, { ParamId::lowPass, lowPass } }, frequency), expected,
                     0.3)
            << highPass << " " << lowPass;
    }
}

TEST (OutputStage, LowPassStopsAtPointFourFiveOfTheRate)
{
    // At 44.1 kHz a 20 kHz setting runs the low-pass at 19845 Hz; at 48 kHz it is not capped.
    const auto render = [] (double sampleRate, float lowPass)
    {
        ProcessorHarness h (sampleRate);
        quietChain (h, { { ParamId::lowPass, lowPass } });
        return h.render (noise (8192));
    };
    const auto differs = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int s = 0; s < a.getNumSamples(); ++s)
            if (a.getSample (0, s) != b.getSample (0, s))
                return true;
        return false;
    };

    EXPECT_FALSE (differs (render (44100.0, 20000.0f), render (44100.0, 19845.0f)));
    EXPECT_TRUE (differs (render (44100.0, 19845.0f), render (44100.0, 19700.0f)));
    EXPECT_TRUE (differs (render (48000.0, 20000.0f), render (48000.0, 19845.0f)));
}

TEST (OutputStage, VolumeScalesTheProcessedSignalButNeverTheDryInput)
{
    ProcessorHarness unity;
    quietChain (unity);
    const auto input = sine (1000.0, rate, 4096, 2, 0.1f);
    const auto reference = unity.render (input);

    const std::pair<float, float> cases[] = { { -24.0f, 0.0630957f }, { 12.0f, 3.98107f } };
    for (const auto& [volume, gain] : cases)
    {
        ProcessorHarness h;
        quietChain (h, { { ParamId::volume, volume } });
        const auto output = h.render (input);
        for (int s = 0; s < 4096; ++s)
            ASSERT_NEAR (output.getSample (0, s), reference.getSample (0, s) * gain, 1e-6f) << volume << " " << s;

        // Bypassed with the deck stopped: the input delayed by exactly the latency, at unity gain.
        ProcessorHarness bypassed;
        quietChain (bypassed, { { ParamId::volume, volume }, { ParamId::bypass, 1.0f } });
        const auto latency = bypassed.processor.getLatencySamples();
        const auto dry = bypassed.render (input);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 4096; ++s)
                ASSERT_EQ (dry.getSample (c, s), s < latency ? 0.0f : input.getSample (c, s - latency))
                    << volume << " " << s;
    }
}

TEST (OutputStage, StoppingTheDeckFadesToTheDryInputOnlyAfterTheBrake)
{
    ProcessorHarness h (rate, 480);
    quietChain (h, { { ParamId::volume, 12.0f } });
    const auto latency = h.processor.getLatencySamples();

    constexpr int stopAt = 24000;
    constexpr int silentAt = stopAt + 57600; // the motor runs down in 1.2 s
    const auto input = sine (1000.0, rate, silentAt + 9600, 2, 0.1f);
    auto output = input;
    renderInPlace (h, output,
                   [&h] (int start)
                   {
                       if (start == stopAt)
                           h.setParam (ParamId::bypass, 1.0f);
                   });

    // Braking, the processed signal (4 × louder than the input) keeps playing ...
    EXPECT_NEAR (rms (output, 0, stopAt + 4800, 4800), 0.1 * 3.98 / std::sqrt (2.0), 0.03);
    // ... until it falls silent at 1.2 s, with no dry signal coming in early ...
    EXPECT_LT (rms (output, 0, silentAt - 960, 960), 0.005);
    // ... and within 30 ms of that (plus the block in which the motor stopped) the output is the
    // input delayed by the latency, sample for sample.
    for (int c = 0; c < 2; ++c)
        for (int s = silentAt + 480 + 1440; s < output.getNumSamples(); ++s)
            ASSERT_EQ (output.getSample (c, s), input.getSample (c, s - latency)) << s;
    EXPECT_GT (rms (output, 0, silentAt + 480, 480), 0.005);
}

TEST (OutputStage, CutoffJumpGlidesOnALogScaleWithoutClicks)
{
    ProcessorHarness h (rate, 480);
    quietChain (h);

    // A low tone that both settings pass and a 5 kHz tone that the low-pass takes away.
    constexpr int jumpAt = 9600;
    auto input = sine (100.0, rate, jumpAt + 4800, 2, 0.4f);
    const auto high = sine (5000.0, rate, jumpAt + 4800, 2, 0.1f);
    for (int c = 0; c < 2; ++c)
        input.addFrom (c, 0, high, c, 0, input.getNumSamples());
    auto output = input;
    renderInPlace (h, output,
                   [&h] (int start)
                   {
                       if (start == jumpAt)
                           h.setParam (ParamId::lowPass, 400.0f);
                   });

    // The cutoff falls by a constant ratio per sample, 20000 → 400 Hz in 30 ms: a quarter of the
    // way it is at 7.5 kHz, half-way at 2.8 kHz, three quarters at 1.06 kHz.
    const std::pair<int, double> checkpoints[] = {
        { 360, 7521.0 }, { 720, 2828.0 }, { 1080, 1064.0 }, { 2400, 400.0 }
    };
    const auto reference = toneAmplitude (output, 0, 5000.0, rate, jumpAt - 960, 96);
    for (const auto& [offset, cutoff] : checkpoints)
    {
        const auto level = toneAmplitude (output, 0, 5000.0, rate, jumpAt + offset - 48, 96);
        EXPECT_NEAR (toDecibels (level / reference), butterworthDb (5000.0, cutoff, false), 2.5) << offset;
    }

    // No sample-to-sample step during the glide is larger than the input's own steps before it.
    auto largestStep = [&output] (int from, int to)
    {
        float largest = 0.0f;
        for (int s = from; s < to; ++s)
            largest = juce::jmax (largest, std::abs (output.getSample (0, s) - output.getSample (0, s - 1)));
        return largest;
    };
    EXPECT_LE (largestStep (jumpAt, jumpAt + 2880), largestStep (jumpAt - 2400, jumpAt));
}
