#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <semaphore.h>
#include <thread>

/** Hands the short MIDI messages a real-time thread receives (JACK's process callback) to a handler
    on a thread of its own. The real-time side copies the bytes into a fixed ring and posts a
    semaphore, which neither allocates, locks nor waits; the relay thread sleeps until then, so an
    idle app does not wake for MIDI. System exclusive messages are not relayed: the app reacts to
    program changes and controllers only. */
class MidiRelay
{
public:
    using Handler = std::function<void (const juce::MidiMessage&)>;

    /** Starts the relay thread; `handler` is called on it, one message at a time, in order. */
    explicit MidiRelay (Handler handler);

    /** Stops the relay thread; messages still in the ring are dropped. */
    ~MidiRelay();

    /** One producer thread. False, dropping the message, when it is longer than three bytes or the
        ring is full. */
    bool push (const juce::uint8* data, size_t size) noexcept;

    static constexpr int capacity = 256;

private:
    struct ShortMessage
    {
        std::array<juce::uint8, 3> bytes {};
        juce::uint8 size = 0;
    };

    void run();

    Handler handler;
    juce::AbstractFifo fifo { capacity };
    std::array<ShortMessage, capacity> ring {};
    sem_t wake {};
    std::atomic<bool> stopping { false };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (MidiRelay)
};
