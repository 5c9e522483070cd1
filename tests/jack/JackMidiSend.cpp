// A JACK MIDI client for the standalone's tests: it connects a MIDI output to another client's MIDI
// input and sends the messages named on its command line, one per process cycle, in order:
//
//   ambrel-jack-midi PORT MESSAGE...
//
//   PORT     the receiving port, e.g. Ambrel:midi_in
//   MESSAGE  pc:PROGRAM                      a program change on channel 1 (PROGRAM 0 … 127)
//            cc:CHANNEL:CONTROLLER:VALUE     a control change (CHANNEL 1 … 16, the rest 0 … 127)
//
// Exits 0 once every message has gone out, 1 when the port cannot be reached, 2 for a wrong message.

#include "JackClientName.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Message = std::array<unsigned char, 3>;

struct Sender
{
    jack_port_t* port = nullptr;
    std::vector<std::pair<Message, size_t>> messages;
    std::atomic<bool> armed { false };
    std::atomic<size_t> sent { 0 };
    std::atomic<unsigned> cycles { 0 };
};

int process (jack_nframes_t numFrames, void* argument)
{
    auto& sender = *static_cast<Sender*> (argument);
    auto* buffer = jack_port_get_buffer (sender.port, numFrames);
    jack_midi_clear_buffer (buffer);
    sender.cycles.fetch_add (1);

    const auto next = sender.sent.load();
    if (sender.armed.load() && next < sender.messages.size())
    {
        const auto& [bytes, size] = sender.messages[next];
        if (jack_midi_event_write (buffer, 0, bytes.data(), size) == 0)
            sender.sent.store (next + 1);
    }
    return 0;
}

bool inRange (int value, int low, int high)
{
    return value >= low && value <= high;
}

/** Reads "pc:N" or "cc:CH:NUM:VAL"; false for anything else. */
bool parse (const std::string& text, Message& bytes, size_t& size)
{
    int a = -1, b = -1, c = -1;
    char tail = 0;
    if (std::sscanf (text.c_str(), "pc:%d%c", &a, &tail) == 1 && inRange (a, 0, 127))
    {
        bytes = { 0xc0, static_cast<unsigned char> (a), 0 };
        size = 2;
        return true;
    }
    if (std::sscanf (text.c_str(), "cc:%d:%d:%d%c", &a, &b, &c, &tail) == 3 && inRange (a, 1, 16) && inRange (b, 0, 127)
        && inRange (c, 0, 127))
    {
        bytes = { static_cast<unsigned char> (0xb0 + a - 1), static_cast<unsigned char> (b),
                  static_cast<unsigned char> (c) };
        size = 3;
        return true;
    }
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s PORT MESSAGE...   (MESSAGE: pc:N or cc:CHANNEL:NUMBER:VALUE)\n", argv[0]);
        return 2;
    }

    Sender sender;
    for (int i = 2; i < argc; ++i)
    {
        Message bytes {};
        size_t size = 0;
        if (! parse (argv[i], bytes, size))
        {
            std::fprintf (stderr, "not a message: %s\n", argv[i]);
            return 2;
        }
        sender.messages.emplace_back (bytes, size);
    }

    jack_status_t status {};
    auto* client = jack_client_open (uniqueClientName ("ambrel-midi").c_str(), JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server (status 0x%x)\n", static_cast<unsigned> (status));
        return 1;
    }

    sender.port = jack_port_register (client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback (client, process, &sender);
    jack_activate (client);

    const auto connected = jack_connect (client, jack_port_name (sender.port), argv[1]) == 0;
    if (connected)
    {
        // The server takes up a new connection at the start of a later cycle: a message written in
        // the cycle that is running as jack_connect returns may go nowhere. Two whole cycles after
        // it, the connection carries.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        const auto connectedAt = sender.cycles.load();
        while (sender.cycles.load() - connectedAt < 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        sender.armed.store (true);
        while (sender.sent.load() < sender.messages.size() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        // The last message is read by the receiver in the cycle it was written or the next one.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    jack_deactivate (client);
    jack_client_close (client);

    if (! connected)
    {
        std::fprintf (stderr, "cannot connect to \"%s\"\n", argv[1]);
        return 1;
    }
    return sender.sent.load() == sender.messages.size() ? 0 : 1;
}
