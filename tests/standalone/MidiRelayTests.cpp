#include "standalone/MidiRelay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
/** What the relay thread hands on, for the test's thread to wait for. */
struct Received
{
    void add (const juce::MidiMessage& message)
    {
        std::unique_lock lock (mutex);
        if (hold)
            released.wait (lock, [this] { return ! hold; });
        messages.push_back (message);
        arrived.notify_all();
    }

    bool waitFor (size_t count)
    {
        std::unique_lock lock (mutex);
        return arrived.wait_for (lock, std::chrono::seconds (5), [&] { return messages.size() >= count; });
    }

    void release()
    {
        const std::scoped_lock lock (mutex);
        hold = false;
        released.notify_all();
    }

    std::mutex mutex;
    std::condition_variable arrived, released;
    std::vector<juce::MidiMessage> messages;
    bool hold = false;
};
} // namespace

// The JACK process thread pushes, the relay thread hands on: every message arrives whole and in order.
TEST (MidiRelay, HandsMessagesFromTheRealTimeThreadInOrder)
{
    Received received;
    MidiRelay relay ([&] (const juce::MidiMessage& message) { received.add (message); });

    constexpr int count = 1000;
    std::thread producer (
        [&]
        {
            for (int i = 0; i < count; ++i)
            {
                const juce::uint8 bytes[] { 0xb0, 7, static_cast<juce::uint8> (i % 128) };
                while (! relay.push (bytes, sizeof (bytes)))
                    std::this_thread::yield(); // the ring is full for a moment
            }
        });
    producer.join();

    ASSERT_TRUE (received.waitFor (count));
    const std::scoped_lock lock (received.mutex);
    for (int i = 0; i < count; ++i)
    {
        ASSERT_TRUE (received.messages[static_cast<size_t> (i)].isController());
        ASSERT_EQ (received.messages[static_cast<size_t> (i)].getControllerValue(), i % 128);
    }
}

TEST (MidiRelay, PassesShortMessagesOnlyAndDropsWhatTheFullRingCannotHold)
{
    Received received;
    received.hold = true;
    MidiRelay relay ([&] (const juce::MidiMessage& message) { received.add (message); });

    const juce::uint8 sysex[] { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 }, stray[] { 0x40 }, cut[] { 0xb0, 7 };
    EXPECT_FALSE (relay.push (sysex, sizeof (sysex)));
    EXPECT_FALSE (relay.push (stray, 0));
    EXPECT_TRUE (relay.push (stray, sizeof (stray))); // taken, then not handed on
    EXPECT_TRUE (relay.push (cut, sizeof (cut)));

    // The handler is held up by the first message it gets: the ring fills, and no push waits.
    const juce::uint8 program[] { 0xc0, 3 };
    auto accepted = 0;
    for (int i = 0; i < 2 * MidiRelay::capacity; ++i)
        accepted += relay.push (program, sizeof (program)) ? 1 : 0;
    EXPECT_LE (accepted, MidiRelay::capacity);
    EXPECT_GE (accepted, MidiRelay::capacity - 3);

    received.release();
    ASSERT_TRUE (received.waitFor (static_cast<size_t> (accepted)));
    const std::scoped_lock lock (received.mutex);
    for (const auto& message : received.messages)
        EXPECT_TRUE (message.isProgramChange());
}
