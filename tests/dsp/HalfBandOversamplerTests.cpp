#include "dsp/HalfBandOversampler.h"
#include "support/NullTest.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
using Reference = juce::dsp::Oversampling<float>;

/** The framework's oversampler as the fuzz stage is specified with: two half-band equiripple
    stages, maximum quality, integer latency. */
std::unique_ptr<Reference> makeReference (int numChannels, int maximumSamples)
{
    auto reference = std::make_unique<Reference> (static_cast<size_t> (numChannels), 2,
                                                  Reference::filterHalfBandFIREquiripple, true, true);
    reference->initProcessing (static_cast<size_t> (maximumSamples));
    reference->reset();
    return reference;
}

/** Something nonlinear between up and down, so downsampling meets content above the host band. */
void distort (juce::dsp::AudioBlock<float> block)
{
    for (size_t c = 0; c < block.getNumChannels(); ++c)
        for (size_t s = 0; s < block.getNumSamples(); ++s)
            block.setSample (static_cast<int> (c), static_cast<int> (s),
                             std::tanh (4.0f * block.getSample (static_cast<int> (c), static_cast<int> (s))));
}
} // namespace

// The framework's oversampler, within the null-test tolerance: the oversampled block and the
// output, over block sizes from 1 sample to the prepared maximum (whole and partial vector widths),
// across a reset, mono and stereo, with the loops this CPU picks and with the plain x86-64 ones.
// (Today they give exactly its samples; the tolerance leaves the sums free to be reordered.)
TEST (HalfBandOversampler, GivesTheFrameworksSamples)
{
    constexpr int maximumSamples = 512;
    constexpr double rate = 48000.0;
    const int sizes[] = { 512, 1, 7, 64, 480, 3, 512, 255, 2, 100, 33 };
    const auto total = 3 * std::accumulate (std::begin (sizes), std::end (sizes), 0);

    for (const bool plain : { false, true })
        for (const int numChannels : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << numChannels << " channels, plain " << plain);
            auto reference = makeReference (numChannels, maximumSamples);
            HalfBandOversampler fast (numChannels);
            if (plain)
                fast.usePlainInstructions();
            fast.initProcessing (maximumSamples);
            ASSERT_EQ (fast.getLatencyInSamples(), reference->getLatencyInSamples());

            juce::Random random (5);
            juce::AudioBuffer<float> a (numChannels, maximumSamples), b (numChannels, maximumSamples);
            // Everything both gave, one after the other: the oversampled blocks and the outputs.
            juce::AudioBuffer<float> upExpected (numChannels, 4 * total), upActual (numChannels, 4 * total);
            juce::AudioBuffer<float> downExpected (numChannels, total), downActual (numChannels, total);
            int done = 0;

            for (int round = 0; round < 3; ++round)
            {
                for (const int n : sizes)
                {
                    for (int c = 0; c < numChannels; ++c)
                        for (int s = 0; s < n; ++s)
                            a.setSample (c, s, 0.8f * (2.0f * random.nextFloat() - 1.0f));
                    for (int c = 0; c < numChannels; ++c)
                        b.copyFrom (c, 0, a, c, 0, n);

                    auto blockA = juce::dsp::AudioBlock<float> (a).getSubBlock (0, static_cast<size_t> (n));
                    auto blockB = juce::dsp::AudioBlock<float> (b).getSubBlock (0, static_cast<size_t> (n));
                    auto upA = reference->processSamplesUp (blockA);
                    auto upB = fast.processSamplesUp (blockB);
                    ASSERT_EQ (upB.getNumSamples(), upA.getNumSamples());
                    upA.copyTo (upExpected, 0, static_cast<size_t> (4 * done), static_cast<size_t> (4 * n));
                    upB.copyTo (upActual, 0, static_cast<size_t> (4 * done), static_cast<size_t> (4 * n));

                    distort (upA);
                    distort (upB);
                    reference->processSamplesDown (blockA);
                    fast.processSamplesDown (blockB);
                    for (int c = 0; c < numChannels; ++c)
                    {
                        downExpected.copyFrom (c, done, a, c, 0, n);
                        downActual.copyFrom (c, done, b, c, 0, n);
                    }
                    done += n;
                }

                reference->reset();
                fast.reset();
            }

            EXPECT_TRUE (NullTest::matches (upExpected, upActual, 4 * rate)) << "up";
            EXPECT_TRUE (NullTest::matches (downExpected, downActual, rate)) << "down";
        }
}
