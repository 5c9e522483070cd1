// What hosts do in the field: blocks longer than announced, zero- and one-sample blocks, sizes that
// change every call, every sample rate, NaN and infinity at the input, and automation of everything.

#include "processor/ParameterIds.h"
#include "support/ProcessorHarness.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

using namespace SignalTools;

namespace
{
/** Every module on, deterministic (the silicon branch draws no hiss), the deck shifting pitch. */
void everythingOn (ProcessorHarness& h)
{
    // The values are in each parameter's own units, such as 9000 for the low-pass, and not
    // normalised to 0..1. This only sets them: callers run prepare() afterwards, so that
    // processing starts on these settings.
    for (const auto& [id, value] :
         std::initializer_list<std::pair<const char*, float>> { { ParamId::fuzzOn, 1 },
                                                                { ParamId::fuzzType, 1 },
                                                                { ParamId::fuzzOctave, 1 },
                                                                { ParamId::tremOn, 1 },
                                                                { ParamId::tremHarmonic, 1 },
                                                                { ParamId::tremStereo, 1 },
                                                                { ParamId::echoOn, 1 },
                                                                { ParamId::echoTime, 90 },
                                                                { ParamId::echoRepeats, 0.7f },
                                                                { ParamId::echoStereo, 2 },
                                                                { ParamId::verbOn, 1 },
                                                                { ParamId::verbDecay, 0.8f },
                                                                { ParamId::verbMix, 0.5f },
                                                                { ParamId::wear, 1 },
                                                                { ParamId::ttRpm, 2 },
                                                                { ParamId::ttPitch, 3 },
                                                                { ParamId::tone, 0.5f },
                                                                { ParamId::lowPass, 9000 },
                                                                { ParamId::highPass, 60 } })
        h.setParam (id, value);
}

// Gives 0 for an empty buffer. A NaN can get lost in the comparisons, so callers check allFinite()
// as well.
float maxMagnitude (const juce::AudioBuffer<float>& buffer)
{
    float result = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        result = juce::jmax (result, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    return result;
}

// Compares without tolerance, and a NaN on either side fails because it equals nothing. `b` needs
// at least as many channels as `a`. A failed ASSERT leaves only this helper, and the calling test
// carries on.
void expectIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int s = 0; s < a.getNumSamples(); ++s)
            ASSERT_EQ (a.getSample (c, s), b.getSample (c, s)) << "channel " << c << " sample " << s;
}
} // namespace

TEST (Reliability, BlocksLongerThanAnnouncedRunAsAnnouncedChunks)
{
    ProcessorHarness single (48000.0, 256), chunked (48000.0, 256);
    everythingOn (single);
    everythingOn (chunked);
    single.prepare();
    chunked.prepare();

    const auto input = noise (4000, 2, 0.3f);

    // The host announced 256 samples but sends 1000 at a time.
    auto once = input;
    for (int start = 0; start < 4000; start += 1000)
    {
        // The block refers to the samples of `once` without copying them, so the result is written
        // back into the stream.
        juce::AudioBuffer<float> block (once.getArrayOfWritePointers(), 2, start, 1000);
        single.processBlock (block);
    }

    // The same stream in the announced size.
    auto inPieces = input;
    // The offset starts again at every 1000 samples, giving pieces of 256, 256, 256 and 232.
    // Cutting the whole stream evenly would put the block edges elsewhere, and anything updated
    // once per block would then differ.
    for (int start = 0; start < 4000; start += 1000)
        for (int offset = 0; offset < 1000; offset += 256)
        {
            juce::AudioBuffer<float> block (inPieces.getArrayOfWritePointers(), 2, start + offset,
                                            juce::jmin (256, 1000 - offset));
            chunked.processBlock (block);
        }

    expectIdentical (once, inPieces);
}

TEST (Reliability, ZeroOneAndChangingBlockSizes)
{
    ProcessorHarness h (44100.0, 512);
    everythingOn (h);
    h.prepare();

    // The fixed seed repeats the same sequence of sizes on every run, so a failure can be
    // reproduced.
    juce::Random sizes (3);
    auto input = sine (220.0, 44100.0, 44100, 2, 0.4f);
    int start = 0;
    while (start < input.getNumSamples())
    {
        // The sizes sit on and around the announced 512, with 2048 as four times that.
        const int choices[] = { 0, 1, 2, 3, 64, 511, 512, 513, 2048 };
        // The last block is cut to what remains. A size of 0 leaves `start` where it is, and the
        // loop moves on with the next size drawn.
        const auto n = juce::jmin (choices[sizes.nextInt (9)], input.getNumSamples() - start);
        juce::AudioBuffer<float> block (input.getArrayOfWritePointers(), 2, start, n);
        h.processBlock (block);
        start += n;
    }

    EXPECT_TRUE (allFinite (input));
    EXPECT_LT (maxMagnitude (input), 100.0f);
    // The two checks above would also pass on silence, so this one asks for sound in the second
    // half of the run.
    EXPECT_GT (rms (input, 0, 22050, 22050), 1e-3);
}

// The standalone's player can hand a mono-prepared processor a stereo buffer for a moment (JACK
// ports coming and going): the prepared channel is processed, the other passes, nothing is touched
// beyond the engines' state (the sanitizer build checks that).
TEST (Reliability, MoreChannelsThanPreparedForPassThrough)
{
    ProcessorHarness h (48000.0, 256, 1);
    everythingOn (h);
    h.prepare();

    auto block = noise (256, 2, 0.3f);
    const auto input = block;
    for (int i = 0; i < 20; ++i)
    {
        // Processing overwrites the block, so it is refilled each time. Otherwise the first
        // channel would be fed its own output from the previous round.
        block.makeCopyOf (input);
        h.processBlock (block);
    }

    EXPECT_TRUE (allFinite (block));
    EXPECT_GT (rms (block, 0), 1e-4);
    // The spare channel must come back exactly as it went in, not even delayed by the latency.
    for (int s = 0; s < block.getNumSamples(); ++s)
        ASSERT_EQ (block.getSample (1, s), input.getSample (1, s));
}

TEST (Reliability, EverySampleRatePreparesAndProcesses)
{
    // At 8000, 11025 and 16000 Hz the low-pass setting of 9000 lies above half the sample rate, so
    // the low rates test the filter's range as well as the buffer sizes.
    for (const auto rate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0,
                             192000.0, 352800.0, 384000.0 })
    {
        SCOPED_TRACE (rate);
        ProcessorHarness h (rate, 512);
        everythingOn (h);
        h.prepare();

        // Half a second at each rate, from 4000 samples at the lowest to 192000 at the highest.
        const auto output = h.render (noise (static_cast<int> (rate / 2), 2, 0.5f));
        EXPECT_TRUE (allFinite (output));
        EXPECT_LT (maxMagnitude (output), 100.0f);
        EXPECT_GT (rms (output, 0), 1e-4);
    }
}

TEST (Reliability, NonFiniteInputIsHeardAsSilence)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();

    ProcessorHarness poisoned (48000.0, 512), clean (48000.0, 512);
    everythingOn (poisoned);
    everythingOn (clean);
    poisoned.prepare();
    clean.prepare();

    auto withBurst = noise (48000, 2, 0.3f);
    auto withZeros = withBurst;
    // The burst covers samples 10000 to 10099 and cycles through infinity, minus infinity and NaN,
    // starting with infinity because 10000 % 3 is 1. With blocks of 512 it lies inside the one
    // that starts at 9728, among good samples.
    for (int s = 10000; s < 10100; ++s)
        for (int c = 0; c < 2; ++c)
        {
            withBurst.setSample (c, s, s % 3 == 0 ? nan : (s % 3 == 1 ? inf : -inf));
            withZeros.setSample (c, s, 0.0f);
        }

    const auto a = poisoned.render (withBurst);
    const auto b = clean.render (withZeros);
    EXPECT_TRUE (allFinite (a));
    // Equality over the whole stream shows that only the bad samples were replaced, since dropping
    // their entire block would differ from `b`. It also shows that nothing of them stayed behind
    // in a filter or a feedback path.
    expectIdentical (a, b);
}

//==============================================================================
class AutomationStorm : public ::testing::TestWithParam<std::tuple<double, int>>
{
};

TEST_P (AutomationStorm, StaysFiniteAndBoundedThenDecaysToSilence)
{
    const auto [rate, blockSize] = GetParam();
#if AMBREL_SANITIZED
    constexpr double seconds = 1.0; // sanitizers run the same paths, only slower
#else
    constexpr double seconds = 10.0;
#endif

    ProcessorHarness h (rate, blockSize);
    auto& parameters = h.processor.getParameters();
    juce::Random random (2024);

    // The loop below runs whole blocks, so it may go slightly past this: at 44100 Hz with blocks
    // of 4096, 441000 samples become 442368.
    const auto total = static_cast<int> (seconds * rate);
    auto input = noise (static_cast<int> (rate), 2, 0.5f, 9);
    juce::AudioBuffer<float> block (2, blockSize);
    float loudest = 0.0f;
    bool finite = true;

    for (int done = 0; done < total; done += blockSize)
    {
        for (auto* parameter : parameters)
        {
            // Each end of the range comes up one time in five, because nextFloat() alone would
            // hardly ever land on it. These values are normalised, unlike those for setParam(),
            // and with a block size of 1 every parameter jumps at every sample.
            const auto pick = random.nextInt (5);
            parameter->setValueNotifyingHost (pick == 0 ? 0.0f : pick == 1 ? 1.0f : random.nextFloat());
        }

        // Noise for the first half of every second, silence for the second half.
        const auto second = done % static_cast<int> (rate);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < blockSize; ++s)
            {
                // Wraps inside a block that crosses the end of a second: at 48000 Hz the block of
                // 4096 that starts at 45056 is back at index 0 from its sample 2944 on.
                const auto index = (second + s) % static_cast<int> (rate);
                block.setSample (c, s, index < rate / 2 ? input.getSample (c, index) : 0.0f);
            }

        h.processBlock (block);
        // Gathered here and asserted once after the loop, so that a failure does not report again
        // for every later block.
        finite = finite && allFinite (block);
        loudest = juce::jmax (loudest, maxMagnitude (block));
    }

    EXPECT_TRUE (finite);
    EXPECT_LE (loudest, 100.0f);

    // Everything back to its default and every module off: the tails die away.
    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    // This has to follow the return to the defaults, which switch fuzz and reverb on again.
    for (const auto* id : { ParamId::fuzzOn, ParamId::tremOn, ParamId::echoOn, ParamId::verbOn })
        h.setParam (id, 0.0f);

    // Eight seconds is the tail length the processor reports to the host.
    const auto tail = h.renderSilence (static_cast<int> (8.0 * rate));
    EXPECT_TRUE (allFinite (tail));
    // Only the last half second is measured, and 1e-5 is 100 dB below full scale. State blown up
    // by the storm, or feedback that keeps itself going, would still show here.
    EXPECT_LT (peak (tail, 0, static_cast<int> (7.5 * rate)), 1e-5f);
    EXPECT_LT (peak (tail, 1, static_cast<int> (7.5 * rate)), 1e-5f);
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlockSizes, AutomationStorm,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0),
                                              ::testing::Values (1, 32, 512, 4096)),
                          [] (const auto& testInfo)
                          {
                              // Gives names such as 44100Hz_512. Test names may hold only letters,
                              // digits and underscores, so the rate is cast to int to avoid a
                              // decimal point.
                              return std::to_string (static_cast<int> (std::get<0> (testInfo.param))) + "Hz_"
                                     + std::to_string (std::get<1> (testInfo.param));
                          });
