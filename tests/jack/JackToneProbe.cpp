// A JACK client for the standalone's test: it sends a tone into another client's two inputs,
// records what comes back from its two outputs, and prints what it measured on one line:
//
//   latency_frames=N latency_ms=X level_db=Y distortion_db=Z
//
// latency: from the first frame of the tone to the first returning frame above -40 dBFS (the round
// trip through the JACK graph and the client); level: RMS of the last half second of the tone;
// distortion: the power outside the tone's frequency, relative to all of it (a clean path gives
// far below -60 dB). Exits 1 when the client's ports cannot be reached or nothing comes back.

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double toneFrequency = 220.0;
constexpr float toneAmplitude = 0.25f; // -12 dBFS
constexpr double silenceSeconds = 0.5, toneSeconds = 1.5;
constexpr double onsetThreshold = 0.01; // -40 dBFS

struct Probe
{
    jack_port_t* outputs[2] {};
    jack_port_t* inputs[2] {};
    std::vector<float> recorded; // the first input, every frame of the run
    size_t toneStart = 0, toneEnd = 0;
    double sampleRate = 48000.0;
    std::atomic<bool> armed { false }; // set once connected: the run starts at the next cycle
    std::atomic<size_t> position { 0 };
};

int process (jack_nframes_t numFrames, void* argument)
{
    auto& probe = *static_cast<Probe*> (argument);
    if (! probe.armed.load())
    {
        for (auto* port : probe.outputs)
            std::fill_n (static_cast<float*> (jack_port_get_buffer (port, numFrames)), numFrames, 0.0f);
        return 0;
    }

    const auto start = probe.position.load();

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (probe.outputs[channel], numFrames));
        for (jack_nframes_t i = 0; i < numFrames; ++i)
        {
            const auto frame = start + i;
            const auto inTone = frame >= probe.toneStart && frame < probe.toneEnd;
            out[i] = inTone ? toneAmplitude
                                  * static_cast<float> (std::sin (2.0 * M_PI * toneFrequency
                                                                  * static_cast<double> (frame - probe.toneStart)
                                                                  / probe.sampleRate))
                            : 0.0f;
        }
    }

    const auto* in = static_cast<const float*> (jack_port_get_buffer (probe.inputs[0], numFrames));
    for (jack_nframes_t i = 0; i < numFrames && start + i < probe.recorded.size(); ++i)
        probe.recorded[start + i] = in[i];

    probe.position.store (start + numFrames);
    return 0;
}

double decibels (double power)
{
    return 10.0 * std::log10 (std::max (power, 1.0e-30));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s CLIENT\n", argv[0]);
        return 2;
    }
    const std::string target = argv[1];

    jack_status_t status {};
    auto* client = jack_client_open ("ambrel-probe", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server (status 0x%x)\n", static_cast<unsigned> (status));
        return 1;
    }

    Probe probe;
    probe.sampleRate = jack_get_sample_rate (client);
    probe.toneStart = static_cast<size_t> (silenceSeconds * probe.sampleRate);
    probe.toneEnd = probe.toneStart + static_cast<size_t> (toneSeconds * probe.sampleRate);
    probe.recorded.assign (probe.toneEnd, 0.0f);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto suffix = std::to_string (channel + 1);
        probe.outputs[channel] =
            jack_port_register (client, ("out_" + suffix).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        probe.inputs[channel] =
            jack_port_register (client, ("in_" + suffix).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    jack_set_process_callback (client, process, &probe);
    jack_activate (client);

    auto connected = true;
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto suffix = std::to_string (channel + 1);
        connected =
            jack_connect (client, jack_port_name (probe.outputs[channel]), (target + ":in_" + suffix).c_str()) == 0
            && jack_connect (client, (target + ":out_" + suffix).c_str(), jack_port_name (probe.inputs[channel])) == 0
            && connected;
    }

    probe.armed.store (true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (connected && probe.position.load() < probe.recorded.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    jack_deactivate (client);
    jack_client_close (client);

    if (! connected)
    {
        std::fprintf (stderr, "cannot connect to the ports of \"%s\"\n", target.c_str());
        return 1;
    }

    size_t onset = probe.toneStart;
    while (onset < probe.recorded.size() && std::abs (probe.recorded[onset]) < onsetThreshold)
        ++onset;
    if (onset >= probe.recorded.size())
    {
        std::fprintf (stderr, "nothing came back from \"%s\"\n", target.c_str());
        return 1;
    }

    // The last half second of the tone: its power, and the part at the tone's frequency (Goertzel).
    const auto length = static_cast<size_t> (0.5 * probe.sampleRate);
    const auto first = probe.recorded.size() - length;
    double total = 0.0, re = 0.0, im = 0.0;
    for (size_t i = first; i < probe.recorded.size(); ++i)
    {
        const double x = probe.recorded[i];
        const auto phase = 2.0 * M_PI * toneFrequency * static_cast<double> (i) / probe.sampleRate;
        total += x * x;
        re += x * std::cos (phase);
        im += x * std::sin (phase);
    }
    const auto n = static_cast<double> (length);
    const auto power = total / n;
    const auto tonePower = 2.0 * (re * re + im * im) / (n * n);

    const auto latency = onset - probe.toneStart;
    std::printf ("latency_frames=%zu latency_ms=%.1f level_db=%.1f distortion_db=%.1f\n", latency,
                 1000.0 * static_cast<double> (latency) / probe.sampleRate, decibels (power),
                 decibels (std::max (power - tonePower, 0.0) / power));
    return 0;
}
