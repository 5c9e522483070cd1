/*
 * Turns the start/stop flag into a motor level once per block, leaving the audio as it came, and
 * offers an interpolated read from a circular buffer that needs no deck state.
 */
#include "RecordDeck.h"

#include <cmath>

void RecordDeck::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);
}

void RecordDeck::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // Placeholder motor: reaches its aim at once, so stop/start only switch the bypass crossfade.
    motorLevel = deckRunning ? 1.0f : 0.0f;
    juce::ignoreUnused (buffer);
}

float RecordDeck::readHermite (const std::vector<float>& ring, int mask, float position) noexcept
{
    // floor() rounds down below zero as well: position -0.25 gives i = -1 and t = 0.75, and the
    // mask turns -1 into the ring's last index.
    const auto i = static_cast<int> (std::floor (position));
    const auto t = position - static_cast<float> (i);
    const auto ym1 = ring[static_cast<size_t> ((i - 1) & mask)];
    const auto y0 = ring[static_cast<size_t> (i & mask)];
    const auto y1 = ring[static_cast<size_t> ((i + 1) & mask)];
    const auto y2 = ring[static_cast<size_t> ((i + 2) & mask)];
    const auto q1 = 0.5f * (y1 - ym1);
    const auto q2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const auto q3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return y0 + t * (q1 + t * (q2 + t * q3));
}
