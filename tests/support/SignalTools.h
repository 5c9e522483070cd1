/*
 * Generates test signals and measures buffers, one channel at a time for the ranged measurements.
 * Those take a start and a length, where a negative length means up to the end of the buffer; the
 * caller keeps the range inside the buffer. The frequency search repeats the single-tone
 * measurement over a grid of candidates. The block splitter hands a callback consecutive pieces of
 * a buffer, so code under test can change it in place.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

/** Test signals and measurements. */
namespace SignalTools
{
inline juce::AudioBuffer<float> sine (double frequency, double sampleRate, int numSamples, int numChannels = 2,
                                      float amplitude = 0.5f)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int s = 0; s < numSamples; ++s)
    {
        // The phase comes from the sample index in double precision rather than from a running
        // sum, so rounding does not build up over a long signal.
        const auto value =
            amplitude
            * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frequency * s / sampleRate));
        for (int c = 0; c < numChannels; ++c)
            buffer.setSample (c, s, value);
    }
    return buffer;
}

inline juce::AudioBuffer<float> impulse (int numSamples, int numChannels = 2, int position = 0, float height = 1.0f)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // A new AudioBuffer's samples are uninitialised, so everything around the impulse has to be
    // zeroed first.
    buffer.clear();
    for (int c = 0; c < numChannels; ++c)
        buffer.setSample (c, position, height);
    return buffer;
}

inline juce::AudioBuffer<float> noise (int numSamples, int numChannels = 2, float amplitude = 0.5f,
                                       juce::int64 seed = 1)
{
    // The same seed and sizes give the same noise on each run. Channels are filled one after the
    // other from one generator, so they differ from each other.
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int s = 0; s < numSamples; ++s)
            buffer.setSample (c, s, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

inline double rms (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1)
{
    if (length < 0)
        length = buffer.getNumSamples() - start;
    double sum = 0.0;
    for (int s = start; s < start + length; ++s)
        sum += static_cast<double> (buffer.getSample (channel, s)) * buffer.getSample (channel, s);
    // An empty range counts as silence, which avoids dividing by zero.
    return length > 0 ? std::sqrt (sum / length) : 0.0;
}

inline float peak (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1)
{
    if (length < 0)
        length = buffer.getNumSamples() - start;
    // getMagnitude returns the largest absolute value, so a negative peak counts too.
    return buffer.getMagnitude (channel, start, length);
}

/** Index of the sample with the largest magnitude. */
inline int peakIndex (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1)
{
    if (length < 0)
        length = buffer.getNumSamples() - start;
    int best = start;
    // The strict comparison keeps the earliest of equal peaks; a silent or empty range returns
    // start.
    for (int s = start; s < start + length; ++s)
        if (std::abs (buffer.getSample (channel, s)) > std::abs (buffer.getSample (channel, best)))
            best = s;
    return best;
}

/** Amplitude of the component at `frequency` (Goertzel over the given range, Hann-windowed). */
inline double toneAmplitude (const juce::AudioBuffer<float>& buffer, int channel, double frequency, double sampleRate,
                             int start = 0, int length = -1)
{
    if (length < 0)
        length = buffer.getNumSamples() - start;
    // Radians per sample. The loop correlates the windowed signal with a cosine and a sine at this
    // rate, so the frequency need not fit a whole number of cycles into the range.
    const auto w = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (int i = 0; i < length; ++i)
    {
        // The window falls to zero at both ends of the range, which keeps strong tones at other
        // frequencies from leaking into the result.
        const auto window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (length - 1));
        const auto x = buffer.getSample (channel, start + i) * window;
        re += x * std::cos (w * i);
        im -= x * std::sin (w * i);
        windowSum += window;
    }
    // A sine of amplitude A correlates to about A / 2 times the window's sum whatever its phase,
    // so this scaling gives A back: 0.5 yields 0.25 * windowSum, then 0.5.
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

/** Frequency of the strongest component between lo and hi (coarse scan, then refined). */
inline double dominantFrequency (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate, double lo,
                                 double hi, int start = 0, int length = -1)
{
    auto best = lo;
    // Below any real amplitude, so the first candidate is always taken and silence returns lo.
    auto bestAmp = -1.0;
    for (auto step : { 1.0, 0.1 })
    {
        // The second pass covers 1 Hz either side of the coarse winner, so it can step just
        // outside lo and hi. For a 440.3 Hz tone, the first pass from 400 stops at 440 and the
        // second searches 439 to 441 in tenths, ending near 440.3.
        const auto from = step < 1.0 ? best - 1.0 : lo;
        const auto to = step < 1.0 ? best + 1.0 : hi;
        for (auto f = from; f <= to; f += step)
            if (const auto amp = toneAmplitude (buffer, channel, f, sampleRate, start, length); amp > bestAmp)
            {
                bestAmp = amp;
                best = f;
            }
    }
    return best;
}

/** Largest difference between neighbouring samples of a channel in [start, start + length): a
    click shows as a step far larger than the signal's own. */
inline float largestStep (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1)
{
    if (length < 0)
        length = buffer.getNumSamples() - start;
    float step = 0.0f;
    // Starts one sample in, so the step into the range from the sample before it is not counted;
    // fewer than two samples give 0.
    for (int s = start + 1; s < start + length; ++s)
        step = std::max (step, std::abs (buffer.getSample (channel, s) - buffer.getSample (channel, s - 1)));
    return step;
}

inline double toDecibels (double gain)
{
    // For amplitude ratios, not power: 0.5 gives about -6.02 dB, and 0 gives minus infinity.
    return 20.0 * std::log10 (gain);
}

/** Calls `process (block, blockStart)` on consecutive views of `buffer` no longer than `blockSize`,
    as a host hands out its blocks, over samples [start, end) (by default the whole buffer). The
    views share the buffer's memory, so processing them works in place. */
template <typename Process>
void forEachBlock (juce::AudioBuffer<float>& buffer, int blockSize, Process&& process, int start = 0, int end = -1)
{
    if (end < 0)
        end = buffer.getNumSamples();

    // blockSize must be positive for the loop to advance. The last view is cut short: 1000 samples
    // in blocks of 512 give 512 at 0 and 488 at 512.
    for (int blockStart = start; blockStart < end; blockStart += blockSize)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), blockStart,
                                        juce::jmin (blockSize, end - blockStart));
        process (block, blockStart);
    }
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    // Stops at the first NaN or infinity; an empty buffer passes.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int s = 0; s < buffer.getNumSamples(); ++s)
            if (! std::isfinite (buffer.getSample (c, s)))
                return false;
    return true;
}
} // namespace SignalTools
