#include "standalone/MidiRelay.h"

MidiRelay::MidiRelay (Handler handlerToCall) : handler (std::move (handlerToCall))
{
    sem_init (&wake, 0, 0);
    thread = std::thread ([this] { run(); });
}

MidiRelay::~MidiRelay()
{
    stopping.store (true);
    sem_post (&wake);
    thread.join();
    sem_destroy (&wake);
}

bool MidiRelay::push (const juce::uint8* data, size_t size) noexcept
{
    if (size == 0 || size > std::tuple_size_v<decltype (ShortMessage::bytes)>)
        return false;

    {
        // The write is handed to the reader when the scope ends, before the reader is woken.
        const auto scope = fifo.write (1);
        if (scope.blockSize1 == 0)
            return false;

        auto& slot = ring[static_cast<size_t> (scope.startIndex1)];
        std::copy_n (data, size, slot.bytes.begin());
        slot.size = static_cast<juce::uint8> (size);
    }
    sem_post (&wake);
    return true;
}

void MidiRelay::run()
{
    while (true)
    {
        // One post per message (and one to stop): a wait that returns early on a signal just
        // goes round again.
        sem_wait (&wake);
        if (stopping.load())
            return;

        ShortMessage message;
        {
            const auto scope = fifo.read (1);
            if (scope.blockSize1 == 0)
                continue;
            message = ring[static_cast<size_t> (scope.startIndex1)];
        }

        // A stray data byte, a piece of system exclusive or a message cut short is not passed on.
        const auto status = message.bytes[0];
        const auto length = juce::MidiMessage::getMessageLengthFromFirstByte (status);
        if (status < 0x80 || status == 0xf0 || status == 0xf7 || message.size < length)
            continue;

        handler (juce::MidiMessage (message.bytes.data(), length));
    }
}
