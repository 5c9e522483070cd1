#include "dsp/HalfBandOversampler.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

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

// The framework's oversampler, to well below what anyone could hear: the oversampled block and the
// output, over block sizes from 1 sample to the prepared maximum (whole and partial vector widths),
// across a reset, mono and stereo, with the loops this CPU picks and with the plain x86-64 ones.
TEST (HalfBandOversampler, MatchesTheFrameworksOversampler)
{
    constexpr int maximumSamples = 512;
    const int sizes[] = { 512, 1, 7, 64, 480, 3, 512, 255, 2, 100, 33 };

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
                    for (int c = 0; c < numChannels; ++c)
                        for (int s = 0; s < 4 * n; ++s)
                            ASSERT_NEAR (upB.getSample (c, s), upA.getSample (c, s), SignalTools::inaudibleDifference)
                                << "up, block of " << n << ", sample " << s;

                    distort (upA);
                    distort (upB);
                    reference->processSamplesDown (blockA);
                    fast.processSamplesDown (blockB);
                    for (int c = 0; c < numChannels; ++c)
                        for (int s = 0; s < n; ++s)
                            ASSERT_NEAR (b.getSample (c, s), a.getSample (c, s), SignalTools::inaudibleDifference)
                                << "down, block of " << n << ", sample " << s;
                }

                reference->reset();
                fast.reset();
            }
        }
}
