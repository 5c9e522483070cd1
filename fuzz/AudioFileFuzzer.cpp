// Feeds arbitrary bytes to the renderer's audio input, as a user rendering a damaged or hostile
// download would: the reader set-up and its checks, then every sample read in blocks.

#include "AudioFileInput.h"
#include "FuzzEntry.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    juce::String error;
    const auto reader =
        AudioFileInput::open (std::make_unique<juce::MemoryInputStream> (data, size, false), "input", error);
    if (reader == nullptr)
        return 0;

    constexpr int blockSize = 512;
    juce::AudioBuffer<float> block (static_cast<int> (reader->numChannels), blockSize);
    for (juce::int64 start = 0; start < reader->lengthInSamples; start += blockSize)
    {
        const auto count = static_cast<int> (std::min<juce::int64> (blockSize, reader->lengthInSamples - start));
        if (! reader->read (&block, 0, count, start, true, true))
            break;
    }
    return 0;
}
