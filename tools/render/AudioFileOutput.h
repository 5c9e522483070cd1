#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Writes a WAV, AIFF or FLAC file, chosen by the target's extension (see fileTypeOf), so that the target is either
    left as it was or replaced by a complete file: the samples go to a hidden temporary file in the
    target's folder, which is checked and then renamed over the target. Until `commit` succeeds,
    destroying the object removes the temporary file. */
class AudioFileOutput
{
public:
    AudioFileOutput() = default;
    ~AudioFileOutput();

    /** Creates the temporary file and the writer. Returns an error message, or empty. `bits` is
        16 or 24 for integer samples, 32 for floating point (WAV only). */
    juce::String open (const juce::File& target, double sampleRate, int numChannels, int bits);

    bool write (const juce::AudioBuffer<float>& buffer, int start, int numSamples);

    /** Finishes the file, checks that it holds `expectedSamples` frames, and moves it into place.
        Returns an error message, or empty. */
    juce::String commit (juce::int64 expectedSamples);

    /** Removes the temporary file (also done on destruction without a commit). */
    void discard();

    const juce::File& getTarget() const noexcept { return target; }

private:
    juce::File target;
    std::unique_ptr<juce::AudioFormat> format;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    int numChannels = 0;
    bool floatWav = false;

    JUCE_DECLARE_NON_COPYABLE (AudioFileOutput)
};
