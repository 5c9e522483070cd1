// A JACK client for the standalone's tests and its latency benchmark: it sends a tone into another
// client's inputs, records what comes back from its two outputs, and prints what it measured on one
// line:
//
//   latency_frames=N latency_ms=X level_db=Y right_level_db=R distortion_db=Z harmonics_db=H side_db=S
//   xruns=K max_load=P
//
//   ambrel-jack-probe CLIENT|--loopback [--input 1|both] [--seconds S]
//
// --loopback joins the probe's outputs to its own inputs: the server's xruns and load without the
// client, as a baseline.
// --input 1 sends the tone into the client's first input alone (default: both). --seconds runs for
// that long in all (at least 2: half a second of silence, then the tone until the end).
//
// latency: from the first frame of the tone to the first returning frame above -40 dBFS on the left
// (the round trip through the JACK graph and the client); level_db, right_level_db: RMS of each
// output from 1 s to 1.5 s into the tone; distortion_db: the power outside the tone's frequency on
// the left, relative to all of it (a clean path gives far below -60 dB; a reverb's answer to the
// tone's onset counts too); harmonics_db: the power of the left's second and third harmonics
// relative to the tone's (what a fuzz adds and a reverb does not); side_db: the power of the
// difference of the sides relative to that of their sum (-300 when they are equal); xruns: the
// xruns the server reported over the run; max_load: the highest DSP load the server reported, in
// percent. Exits 1 when the client's ports cannot be reached or nothing comes back.

#include "JackClientName.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double toneFrequency = 220.0;
constexpr float toneAmplitude = 0.25f; // -12 dBFS
constexpr double silenceSeconds = 0.5, measuredToneSeconds = 1.5, measureWindowSeconds = 0.5;
constexpr double onsetThreshold = 0.01; // -40 dBFS
constexpr auto loopbackTarget = "--loopback";

struct Probe
{
    jack_port_t* outputs[2] {};
    jack_port_t* inputs[2] {};
    std::vector<float> recorded[2]; // both inputs, every frame up to the end of the measurement
    size_t toneStart = 0, runEnd = 0;
    int tonedOutputs = 2; // the first one or both
    double sampleRate = 48000.0;
    std::atomic<bool> armed { false }; // set once connected: the run starts at the next cycle
    std::atomic<size_t> position { 0 };
    std::atomic<int> xruns { 0 };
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
            const auto inTone = channel < probe.tonedOutputs && frame >= probe.toneStart && frame < probe.runEnd;
            out[i] = inTone ? toneAmplitude
                                  * static_cast<float> (std::sin (2.0 * M_PI * toneFrequency
                                                                  * static_cast<double> (frame - probe.toneStart)
                                                                  / probe.sampleRate))
                            : 0.0f;
        }

        const auto* in = static_cast<const float*> (jack_port_get_buffer (probe.inputs[channel], numFrames));
        auto& recorded = probe.recorded[channel];
        for (jack_nframes_t i = 0; i < numFrames && start + i < recorded.size(); ++i)
            recorded[start + i] = in[i];
    }

    probe.position.store (start + numFrames);
    return 0;
}

int countXrun (void* argument)
{
    ++static_cast<Probe*> (argument)->xruns;
    return 0;
}

double decibels (double power)
{
    return 10.0 * std::log10 (std::max (power, 1.0e-30));
}

double meanSquare (const std::vector<float>& samples, size_t first)
{
    double sum = 0.0;
    for (auto i = first; i < samples.size(); ++i)
        sum += static_cast<double> (samples[i]) * samples[i];
    return sum / static_cast<double> (samples.size() - first);
}

/** The power of the part of `samples` (from `first` on) at one frequency (Goertzel). */
double powerAt (const std::vector<float>& samples, size_t first, double frequency, double sampleRate)
{
    double re = 0.0, im = 0.0;
    for (auto i = first; i < samples.size(); ++i)
    {
        const auto phase = 2.0 * M_PI * frequency * static_cast<double> (i) / sampleRate;
        re += samples[i] * std::cos (phase);
        im += samples[i] * std::sin (phase);
    }
    const auto n = static_cast<double> (samples.size() - first);
    return 2.0 * (re * re + im * im) / (n * n);
}
} // namespace

int main (int argc, char** argv)
{
    const auto usage = [argv]
    {
        std::fprintf (stderr, "usage: %s CLIENT|--loopback [--input 1|both] [--seconds S]\n", argv[0]);
        return 2;
    };
    if (argc < 2 || argc % 2 != 0)
        return usage();

    const std::string target = argv[1];
    auto tonedOutputs = 2;
    auto seconds = 0.0;
    for (int i = 2; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--input" && (value == "1" || value == "both"))
            tonedOutputs = value == "1" ? 1 : 2;
        else if (option == "--seconds")
            seconds = std::atof (value.c_str());
        else
            return usage();
    }

    jack_status_t status {};
    auto* client = jack_client_open (uniqueClientName ("ambrel-probe").c_str(), JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server (status 0x%x)\n", static_cast<unsigned> (status));
        return 1;
    }

    Probe probe;
    probe.tonedOutputs = tonedOutputs;
    probe.sampleRate = jack_get_sample_rate (client);
    probe.toneStart = static_cast<size_t> (silenceSeconds * probe.sampleRate);
    const auto measureEnd = probe.toneStart + static_cast<size_t> (measuredToneSeconds * probe.sampleRate);
    probe.runEnd = std::max (measureEnd, static_cast<size_t> (seconds * probe.sampleRate));
    for (auto& recorded : probe.recorded)
        recorded.assign (measureEnd, 0.0f);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto suffix = std::to_string (channel + 1);
        probe.outputs[channel] =
            jack_port_register (client, ("out_" + suffix).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        probe.inputs[channel] =
            jack_port_register (client, ("in_" + suffix).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    jack_set_process_callback (client, process, &probe);
    jack_set_xrun_callback (client, countXrun, &probe);
    jack_activate (client);

    // Through the target's ports, or (for a baseline) straight from the probe's outputs to its inputs.
    const auto loopback = target == loopbackTarget;
    auto connected = true;
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto suffix = std::to_string (channel + 1);
        const auto* out = jack_port_name (probe.outputs[channel]);
        const auto* in = jack_port_name (probe.inputs[channel]);
        connected = (loopback ? jack_connect (client, out, in) == 0
                              : jack_connect (client, out, (target + ":in_" + suffix).c_str()) == 0
                                    && jack_connect (client, (target + ":out_" + suffix).c_str(), in) == 0)
                    && connected;
    }

    probe.armed.store (true);
    const auto runSeconds = static_cast<double> (probe.runEnd) / probe.sampleRate;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10 + static_cast<int> (runSeconds));
    auto maxLoad = 0.0f;
    while (connected && probe.position.load() < probe.runEnd && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        maxLoad = std::max (maxLoad, jack_cpu_load (client));
    }

    jack_deactivate (client);
    jack_client_close (client);

    if (! connected)
    {
        std::fprintf (stderr, "cannot connect to the ports of \"%s\"\n", target.c_str());
        return 1;
    }

    const auto& left = probe.recorded[0];
    const auto& right = probe.recorded[1];
    size_t onset = probe.toneStart;
    while (onset < left.size() && std::abs (left[onset]) < onsetThreshold)
        ++onset;
    if (onset >= left.size())
    {
        std::fprintf (stderr, "nothing came back from \"%s\"\n", target.c_str());
        return 1;
    }

    // The last half second measured: each side's power, the parts of the left at the tone's
    // frequency and at its second and third harmonics, and the sides' sum and difference.
    const auto first = left.size() - static_cast<size_t> (measureWindowSeconds * probe.sampleRate);
    double mid = 0.0, side = 0.0;
    for (auto i = first; i < left.size(); ++i)
    {
        const double x = left[i], y = right[i];
        mid += 0.25 * (x + y) * (x + y);
        side += 0.25 * (x - y) * (x - y);
    }
    const auto power = meanSquare (left, first);
    const auto tonePower = powerAt (left, first, toneFrequency, probe.sampleRate);
    const auto harmonicPower = powerAt (left, first, 2.0 * toneFrequency, probe.sampleRate)
                               + powerAt (left, first, 3.0 * toneFrequency, probe.sampleRate);

    const auto latency = onset - probe.toneStart;
    std::printf ("latency_frames=%zu latency_ms=%.1f level_db=%.1f right_level_db=%.1f distortion_db=%.1f "
                 "harmonics_db=%.1f side_db=%.1f xruns=%d max_load=%.1f\n",
                 latency, 1000.0 * static_cast<double> (latency) / probe.sampleRate, decibels (power),
                 decibels (meanSquare (right, first)), decibels (std::max (power - tonePower, 0.0) / power),
                 decibels (harmonicPower / std::max (tonePower, 1.0e-30)),
                 side > 0.0 ? decibels (side / std::max (mid, 1.0e-30)) : -300.0, probe.xruns.load(),
                 static_cast<double> (maxLoad));
    return 0;
}
