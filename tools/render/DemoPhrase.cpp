#include "DemoPhrase.h"

#include <cmath>
#include <vector>

namespace DemoPhrase
{
namespace
{
constexpr double phraseTempo = 120.0;
constexpr double ringOutSeconds = 0.25; // after the last note is released, for the mute to settle

// The string model. Every sample passes the loop filter once per period, so these gains are
// the level left after one period.
constexpr float heldLoopGain = 0.996f;  // while the note is held
constexpr float mutedLoopGain = 0.8f;   // once the fretting hand lets go
constexpr float pickBrightness = 0.55f; // one-pole smoothing of the pick noise: higher is darker
constexpr int randomSeed = 1965;

/** One plucked string: a delay line of one period, closed by a two-point average (a gentle
    low-pass that makes high partials die first) and a first-order all-pass that tunes the loop
    to the fractional part of the period. */
class PluckedString
{
public:
    PluckedString (double frequency, double sampleRate, float amplitude, juce::Random& random)
    {
        // The average delays by half a sample; the all-pass supplies the rest of the fraction.
        const auto period = sampleRate / frequency - 0.5;
        const auto whole = static_cast<int> (std::floor (period - 0.1)); // keeps the fraction in 0.1 … 1.1
        const auto fraction = period - whole;
        allPass = static_cast<float> ((1.0 - fraction) / (1.0 + fraction));

        line.resize (static_cast<size_t> (whole));
        for (auto& sample : line)
            sample = 2.0f * random.nextFloat() - 1.0f;

        // Soften the pick and remove its DC, which would otherwise circulate for ever.
        float state = 0.0f;
        double mean = 0.0;
        for (auto& sample : line)
        {
            state = sample + (state - sample) * pickBrightness;
            sample = state;
            mean += sample;
        }
        mean /= static_cast<double> (line.size());
        for (auto& sample : line)
            sample = amplitude * (sample - static_cast<float> (mean));
    }

    float next (float loopGain) noexcept
    {
        const auto out = line[position];
        const auto averaged = loopGain * 0.5f * (out + previous);
        previous = out;

        // y = a·x + x[n−1] − a·y[n−1]
        const auto tuned = allPass * averaged + allPassIn - allPass * allPassOut;
        allPassIn = averaged;
        allPassOut = tuned;

        line[position] = tuned;
        position = (position + 1) % line.size();
        return out;
    }

private:
    std::vector<float> line;
    size_t position = 0;
    float previous = 0.0f;
    float allPass = 0.0f, allPassIn = 0.0f, allPassOut = 0.0f;
};
} // namespace

const std::vector<Note>& notes()
{
    // A minor pentatonic up and down in eighths, then an open A5 chord strummed downwards.
    static const std::vector<Note> phrase {
        { 57, 0.0, 0.5, 0.9f }, { 60, 0.5, 0.5, 0.7f },   { 62, 1.0, 0.5, 0.8f },   { 64, 1.5, 0.5, 0.7f },
        { 67, 2.0, 0.5, 0.9f }, { 64, 2.5, 0.5, 0.7f },   { 62, 3.0, 0.5, 0.8f },   { 60, 3.5, 0.5, 0.7f },
        { 45, 4.0, 4.0, 1.0f }, { 52, 4.03, 3.97, 0.9f }, { 57, 4.06, 3.94, 0.8f }, { 64, 4.09, 3.91, 0.7f },
    };
    return phrase;
}

double noteFrequency (int midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

juce::AudioBuffer<float> synthesise (double sampleRate, int numChannels, float peakLevel)
{
    const auto secondsPerBeat = 60.0 / phraseTempo;
    double endSeconds = 0.0;
    for (const auto& note : notes())
        endSeconds = juce::jmax (endSeconds, (note.startBeats + note.lengthBeats) * secondsPerBeat);

    const auto length = static_cast<int> (std::ceil ((endSeconds + ringOutSeconds) * sampleRate));
    std::vector<float> mono (static_cast<size_t> (length), 0.0f);
    juce::Random random (randomSeed);

    for (const auto& note : notes())
    {
        PluckedString string (noteFrequency (note.midiNote), sampleRate, note.velocity, random);
        const auto start = static_cast<int> (std::lround (note.startBeats * secondsPerBeat * sampleRate));
        const auto release = static_cast<int> (std::lround (note.lengthBeats * secondsPerBeat * sampleRate));

        for (int s = start; s < length; ++s)
            mono[static_cast<size_t> (s)] += string.next (s - start < release ? heldLoopGain : mutedLoopGain);
    }

    float peak = 0.0f;
    for (auto sample : mono)
        peak = juce::jmax (peak, std::abs (sample));
    const auto scale = peak > 0.0f ? peakLevel / peak : 0.0f;

    juce::AudioBuffer<float> buffer (numChannels, length);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int s = 0; s < length; ++s)
            buffer.setSample (channel, s, mono[static_cast<size_t> (s)] * scale);
    return buffer;
}
} // namespace DemoPhrase
