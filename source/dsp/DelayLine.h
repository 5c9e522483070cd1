#pragma once

#include "dsp/Interpolation.h"

#include <algorithm>
#include <cmath>
#include <vector>

/** A delay line: a ring of samples whose size is a power of two, so that any position, a negative
    one too, wraps with a mask. Samples are written at the write point, which then moves on by one;
    the write point minus d is the sample written d samples ago. Reads take whole samples, or read
    between two of them along a straight line or a cubic. */
class DelayLine
{
public:
    /** Makes room for at least `samples` samples and clears the line. Allocates. */
    void setMinimumSize (int samples)
    {
        int size = 1;
        while (size < samples)
            size <<= 1;
        buffer.assign (static_cast<size_t> (size), 0.0f);
        mask = size - 1;
        writePosition = 0;
    }

    /** Silence, and the write point back at the start. */
    void reset() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writePosition = 0;
    }

    int getSize() const noexcept { return mask + 1; }
    int getWritePosition() const noexcept { return writePosition; }

    /** Puts a sample at the write point without moving on, so that it can be read back there. */
    void write (float x) noexcept { at (writePosition) = x; }
    void advance() noexcept { writePosition = (writePosition + 1) & mask; }

    void push (float x) noexcept
    {
        write (x);
        advance();
    }

    /** Copies a block in from the write point on and moves past it. */
    void push (const float* samples, int count) noexcept
    {
        for (int done = 0; done < count;)
        {
            const auto n = std::min (count - done, getSize() - writePosition);
            std::copy_n (samples + done, n, buffer.begin() + writePosition);
            done += n;
            writePosition = (writePosition + n) & mask;
        }
    }

    /** Copies `count` samples out, from `position` on. */
    void read (int position, float* destination, int count) const noexcept
    {
        for (int done = 0; done < count;)
        {
            const auto index = (position + done) & mask;
            const auto n = std::min (count - done, getSize() - index);
            std::copy_n (buffer.begin() + index, n, destination + done);
            done += n;
        }
    }

    /** Copies `count` samples out, from the one written `delay` samples before the write point on. */
    void readDelayed (int delay, float* destination, int count) const noexcept
    {
        read (writePosition - delay, destination, count);
    }

    float& at (int position) noexcept { return buffer[static_cast<size_t> (position & mask)]; }
    float at (int position) const noexcept { return buffer[static_cast<size_t> (position & mask)]; }

    /** The sample written `delay` samples before the write point. */
    float delayed (int delay) const noexcept { return at (writePosition - delay); }

    /** Between `position` and the next sample, at `fraction` (0 … 1) of the way. */
    float linear (int position, float fraction) const noexcept
    {
        return Interpolation::linear (at (position), at (position + 1), fraction);
    }

    float cubic (int position, float fraction) const noexcept
    {
        return Interpolation::catmullRom (at (position - 1), at (position), at (position + 1), at (position + 2),
                                          fraction);
    }

    float linearAt (float position) const noexcept
    {
        const auto i = static_cast<int> (std::floor (position));
        return linear (i, position - static_cast<float> (i));
    }

    float cubicAt (float position) const noexcept
    {
        const auto i = static_cast<int> (std::floor (position));
        return cubic (i, position - static_cast<float> (i));
    }

private:
    std::vector<float> buffer = std::vector<float> (1, 0.0f);
    int mask = 0;
    int writePosition = 0;
};
