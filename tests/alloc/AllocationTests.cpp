// processBlock must never touch the heap once prepared: an allocation on the audio thread can block
// on the allocator's lock and glitch the whole host.

#include "AllocationCounter.h"
#include "presets/FactoryPresets.h"
#include "processor/ParameterIds.h"
#include "support/ProcessorHarness.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

namespace
{
std::size_t countWhileProcessing (ProcessorHarness& h, juce::AudioBuffer<float>& buffer, bool hostBypassed = false)
{
    juce::MidiBuffer midi;
    AllocationCounter::ScopedCount scope;
    if (hostBypassed)
        h.processor.processBlockBypassed (buffer, midi);
    else
        h.processor.processBlock (buffer, midi);
    return scope.allocations();
}
} // namespace

TEST (Allocations, CounterSeesHeapUse)
{
    AllocationCounter::ScopedCount scope;
    void* (*volatile mallocFunction) (std::size_t) = std::malloc; // keeps the compiler from eliding the pair
    std::free (mallocFunction (16));
    auto vector = std::make_unique<std::vector<int>> (8);
    juce::HeapBlock<float> block (32);
    EXPECT_EQ (scope.allocations(), 3u);
}

TEST (Allocations, NoneWhileProcessing)
{
    for (const auto blockSize : { 1, 64, 512 })
    {
        SCOPED_TRACE (blockSize);
        ProcessorHarness h (48000.0, blockSize);
        auto input = SignalTools::noise (blockSize, 2, 0.4f);
        juce::AudioBuffer<float> buffer (2, blockSize);
        std::size_t total = 0;
        int blocks = 0;

        auto run = [&] (int count, bool hostBypassed = false)
        {
            for (int i = 0; i < count; ++i, ++blocks)
            {
                buffer.makeCopyOf (input, true);
                total += countWhileProcessing (h, buffer, hostBypassed);
            }
        };

        run (8);

        // Every factory preset, loaded between blocks as a host would.
        for (int program = 0; program < h.processor.getNumPrograms(); ++program)
        {
            h.processor.setCurrentProgram (program);
            run (4);
        }

        // Every parameter moved to both ends and back.
        for (auto* parameter : h.processor.getParameters())
            for (const auto value : { 1.0f, 0.0f, parameter->getDefaultValue() })
            {
                parameter->setValueNotifyingHost (value);
                run (2);
            }

        // Stop and start the record, with the brake and spin-up played out.
        h.setParam (ParamId::bypass, 1.0f);
        run (48000 * 2 / blockSize + 1);
        h.setParam (ParamId::bypass, 0.0f);
        run (48000 / blockSize + 1);

        // Tempo changes with synced modulation, host playing and stopped.
        h.setParam (ParamId::tremSync, 1.0f);
        h.setParam (ParamId::echoSync, 1.0f);
        h.setParam (ParamId::tremOn, 1.0f);
        h.setParam (ParamId::echoOn, 1.0f);
        h.playHead.playing = true;
        for (const auto bpm : { 60.0, 133.0, 400.0, 10.0 })
        {
            h.playHead.bpm = bpm;
            run (4);
        }
        h.playHead.hasPosition = false;
        run (4);

        // The host's bypass in and out, its fade cut short once and played out once, and the host's
        // reset between blocks.
        const auto fadeBlocks = 48000 / 50 / blockSize + 2;
        run (1, true);
        run (1);
        run (fadeBlocks, true);
        run (fadeBlocks);
        {
            AllocationCounter::ScopedCount scope;
            h.processor.reset();
            total += scope.allocations();
        }
        run (2);

        // A block longer than announced runs in chunks, still without allocating.
        juce::AudioBuffer<float> longBlock (2, 3 * blockSize + 1);
        longBlock.clear();
        total += countWhileProcessing (h, longBlock);

        EXPECT_EQ (total, 0u) << "over " << blocks << " blocks";
    }
}
