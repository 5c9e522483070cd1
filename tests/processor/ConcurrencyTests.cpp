// The audio thread and the message thread meet only in the parameter values. This test runs them
// truly in parallel — audio on its own thread while this thread automates parameters, loads presets
// and saves and restores the state — so that a ThreadSanitizer build can see any race.

#include "support/ProcessorHarness.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (Concurrency, AudioRunsWhileTheMessageThreadEditsPresetsAndState)
{
    ProcessorHarness h (48000.0, 256);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio (
        [&]
        {
            auto input = SignalTools::noise (256, 2, 0.3f);
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            while (running.load())
            {
                buffer.makeCopyOf (input, true);
                h.processor.processBlock (buffer, midi);
                if (! SignalTools::allFinite (buffer))
                    finite = false;
                ++blocks;
            }
        });

    juce::Random random (5);
    auto& parameters = h.processor.getParameters();
    juce::MemoryBlock state;

    for (int round = 0; round < 200; ++round)
    {
        parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

        if (round % 10 == 0)
            h.processor.setCurrentProgram (random.nextInt (h.processor.getNumPrograms()));

        if (round % 25 == 0)
            h.processor.getStateInformation (state);

        if (round % 25 == 12 && state.getSize() > 0)
            h.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }

    running = false;
    audio.join();

    EXPECT_GT (blocks.load(), 10);
    EXPECT_TRUE (finite.load());
}
