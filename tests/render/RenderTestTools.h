#pragma once

#include "RenderCommand.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <sstream>

/** A private folder with helpers to write and read the audio files of a render test. Its name is
    unique rather than merely unused, because the tests run in parallel processes. */
class RenderFolder
{
public:
    RenderFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("ambrel-render-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~RenderFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }

    /** Writes a WAV (32-bit float unless told otherwise, so that any value survives exactly). */
    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate,
                         int bits = 32) const
    {
        juce::WavAudioFormat wav;
        return writeWith (wav, name, audio, sampleRate, bits);
    }

    juce::File writeWith (juce::AudioFormat& format, const juce::String& name, const juce::AudioBuffer<float>& audio,
                          double sampleRate, int bits, int quality = 0) const
    {
        const auto target = file (name);
        target.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (target);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, quality));
        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }
        return target;
    }

    struct Audio
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
        int bitsPerSample = 0;
        bool floatingPoint = false;
    };

    /** Reads any file the basic formats can decode. */
    static Audio read (const juce::File& source)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));
        Audio audio;
        if (reader == nullptr)
            return audio;

        audio.samples.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true);
        audio.sampleRate = reader->sampleRate;
        audio.bitsPerSample = static_cast<int> (reader->bitsPerSample);
        audio.floatingPoint = reader->usesFloatingPointData;
        return audio;
    }

    /** Every file in the folder, hidden ones included, with its size: to prove nothing was written. */
    juce::StringArray listing() const
    {
        juce::StringArray entries;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
            entries.add (entry.getFile().getRelativePathFrom (folder) + " " + juce::String (entry.getFileSize()) + " "
                         + juce::String (entry.getModificationTime().toMilliseconds()));
        entries.sort (false);
        return entries;
    }

    juce::File folder;
};

/** The outcome of one run of the command through the library. */
struct CommandRun
{
    int code = -1;
    std::string out;
    std::string err;
};

inline CommandRun runCommand (const juce::StringArray& arguments)
{
    std::ostringstream out, err;
    Console console { out, err };
    CommandRun run;
    run.code = runRenderCommand (arguments, console);
    run.out = out.str();
    run.err = err.str();
    return run;
}

/** Arguments that switch off the two stages that are on by default, leaving a transparent chain. */
inline juce::StringArray neutralSettings()
{
    return { "--set", "fuzzOn=0", "--set", "verbOn=0" };
}

inline bool samplesEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int s = 0; s < a.getNumSamples(); ++s)
            if (a.getSample (c, s) != b.getSample (c, s))
                return false;
    return true;
}
