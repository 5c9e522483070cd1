/*
 * Renders a fixed list of cases and reads and writes the audio they are compared with. cases()
 * gives the list; render() sets up a processor for one case, feeds it the phrase from input()
 * through a reader in memory, and applies timed changes between blocks. writeReference() stores a
 * result as FLAC in coarse steps, and atReferencePrecision() applies the same rounding in memory,
 * so that the two can be set side by side. Functions that return a string report an error with it
 * and success with an empty one.
 */
#include "ReferenceCases.h"

#include "AudioFileOutput.h"
#include "DemoPhrase.h"
#include "OfflineRender.h"
#include "ProcessorSetup.h"
#include "RenderCommand.h"
#include "presets/FactoryPresets.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace ReferenceCases
{
namespace
{
// Fixed, so that the hiss is the same in every render.
constexpr juce::int64 hissSeed = 1;
// The phrase's rising and falling line (its first two seconds, faded out over the last 20 ms), then a
// second of the effects' tail: long enough for echoes, the reverbs' decay, a stop and a start and
// the hiss, short enough for the references to stay small (about 7.5 MB).
constexpr double inputSeconds = 2.0;
constexpr double fadeSeconds = 0.02;
constexpr double tailSeconds = 1.0;
// Part of the references: timed changes take effect at multiples of this, so another size would
// move them and alter the output.
constexpr int blockSize = 512;

/** The references keep this many bits of each sample, in a 24-bit file whose lowest bits stay zero
    (which FLAC stores for free): a step of 2^-19, −114 dBFS, well below the tolerance. */
constexpr int referenceBits = 20;
constexpr double stepsPerUnit = 1 << (referenceBits - 1);
// Full scale itself would be step 524288, which times 4096 is 2^31 and does not fit a 32-bit
// integer. The limit of 524287 keeps the product in range, and the negative side is held to the
// same size.
constexpr double largestStep = stepsPerUnit - 1.0;

/** A sample as a whole number of the references' steps, held within full scale. */
double toSteps (float sample)
{
    return juce::jlimit (-largestStep, largestStep, std::round (static_cast<double> (sample) * stepsPerUnit));
}

std::vector<Case> makeCases()
{
    std::vector<Case> all;
    const auto& presets = getFactoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
    {
        // The extension is dropped because Case::path() adds its own.
        const auto name = demoFileName (static_cast<int> (i), presets[i].name).upToLastOccurrenceOf (".", false, false);
        all.push_back ({ name, 48000.0, presets[i].name, {} });
    }

    // Far from the defaults, at the rates on either side: everything at both, each of the rest at one.
    const std::vector<Case> far {
        { "every-module-on",
          44100.0,
          "Gold Standard",
          { "fuzzOn=on", "fuzzOctave=on", "tremOn=on", "tremHarmonic=on", "echoOn=on", "echoStereo=Ping-Pong",
            "verbOn=on", "verbType=Plate", "verbPreDelay=on", "wear=0.6", "ttRpm=1", "ttPitch=3" } },
        { "78-rpm-pitch-up",
          96000.0,
          "Gold Standard",
          { "ttRpm=2", "ttPitch=8", "wear=1", "filterMode=1", "highPass=200", "lowPass=3000", "tone=-0.5",
            "volume=4" } },
        { "stop-and-start", // the brake takes 1.2 s, the start 0.6 s
          44100.0,
          "Slapback '62",
          { "fuzzOn=on", "fuzzType=Germanium" },
          120.0,
          { { 0.5, "bypass=on" }, { 1.75, "bypass=off" } } },
        { "synced-at-137-bpm",
          96000.0,
          "Gold Standard",
          { "fuzzOn=on", "fuzzType=Silicon", "tremOn=on", "tremSync=on", "tremDiv=1/16", "tremShape=Square",
            "tremStereo=1", "echoOn=on", "echoSync=on", "echoDiv=1/8D", "echoStereo=Wide", "echoRepeats=0.7" },
          137.0,
          {} },
    };
    all.insert (all.end(), far.begin(), far.end());
    // Relies on "every-module-on" being the first of the list above. The copy keeps the name; the
    // rate in the path keeps the two files apart.
    auto everythingAt96k = far.front();
    everythingAt96k.sampleRate = 96000.0;
    all.push_back (everythingAt96k);
    return all;
}

/** Reads a buffer held in memory, as the renderer reads a file. */
class BufferReader : public juce::AudioFormatReader
{
public:
    // Keeps a reference to the source, which must therefore outlive the reader. There is no stream
    // behind it, hence the null pointer.
    BufferReader (const juce::AudioBuffer<float>& source, double rate)
        : juce::AudioFormatReader (nullptr, "memory"), buffer (source)
    {
        sampleRate = rate;
        bitsPerSample = 32;
        // Tells callers that the integer pointers filled by readSamples really hold floats.
        usesFloatingPointData = true;
        lengthInSamples = source.getNumSamples();
        numChannels = static_cast<unsigned int> (source.getNumChannels());
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        const auto start = static_cast<int> (startSampleInFile);
        // Falls to 0 past the end. With 1000 samples in the buffer, a read of 512 from 900 finds
        // 100, and the other 412 stay silent.
        const auto available = juce::jlimit (0, numSamples, buffer.getNumSamples() - start);
        for (int c = 0; c < numDestChannels; ++c)
        {
            // A caller may pass null for a channel it does not want.
            if (destChannels[c] == nullptr)
                continue;
            auto* out = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer;
            // Cleared first, so that whatever the source lacks, samples or whole channels, reads
            // as silence.
            juce::FloatVectorOperations::clear (out, numSamples);
            if (c < buffer.getNumChannels() && available > 0)
                juce::FloatVectorOperations::copy (out, buffer.getReadPointer (c, start), available);
        }
        return true;
    }

private:
    const juce::AudioBuffer<float>& buffer;
};

// Splits at the first equals sign: "echoDiv=1/8D" sets echoDiv to "1/8D". Returns the error, empty
// if the setting was taken.
juce::String applySetting (SorvaneAudioProcessor& processor, const juce::String& setting)
{
    return ProcessorSetup::applySetting (processor, setting.upToFirstOccurrenceOf ("=", false, false),
                                         setting.fromFirstOccurrenceOf ("=", false, false))
        .error;
}

} // namespace

// For example "44100Hz/every-module-on.flac".
juce::String Case::path() const
{
    return juce::String (juce::roundToInt (sampleRate)) + "Hz/" + name + ".flac";
}

// Built on the first call and kept, so references to the cases stay valid.
const std::vector<Case>& cases()
{
    static const auto all = makeCases();
    return all;
}

// At 48 kHz the phrase is cut to at most 96000 samples, and the last 960 of them fade to zero so
// that the cut makes no click.
juce::AudioBuffer<float> input (double sampleRate)
{
    auto phrase = DemoPhrase::synthesise (sampleRate, 2);
    const auto length = juce::jmin (phrase.getNumSamples(), juce::roundToInt (inputSeconds * sampleRate));
    const auto fade = juce::roundToInt (fadeSeconds * sampleRate);
    // The last argument keeps the samples while the buffer shrinks.
    phrase.setSize (phrase.getNumChannels(), length, true);
    phrase.applyGainRamp (length - fade, fade, 1.0f, 0.0f);
    return phrase;
}

juce::String render (const Case& renderCase, juce::AudioBuffer<float>& output)
{
    SorvaneAudioProcessor processor;
    processor.seedFuzzHiss (hissSeed);
    if (auto outcome = ProcessorSetup::applyFactoryPreset (processor, renderCase.preset); ! outcome.ok())
        return outcome.error;
    // Applied after the preset, which would otherwise overwrite them. The first setting refused
    // ends the render before any audio is made.
    for (const auto& setting : renderCase.settings)
        if (auto error = applySetting (processor, setting); error.isNotEmpty())
            return error;

    const auto phrase = input (renderCase.sampleRate);
    BufferReader reader (phrase, renderCase.sampleRate);
    const auto numChannels = phrase.getNumChannels();
    // An upper bound that leaves a sample to spare for rounding: 96000 + 48000 + 1 at 48 kHz. It
    // is cut to the samples really written at the end.
    output.setSize (numChannels,
                    phrase.getNumSamples() + static_cast<int> (std::ceil (tailSeconds * renderCase.sampleRate)) + 1);
    int written = 0;

    OfflineRender::Settings settings;
    settings.blockSize = blockSize;
    settings.tailSeconds = tailSeconds;
    settings.tempo = renderCase.tempo;

    // Changes land between blocks, as a host's automation without sample accuracy does.
    juce::int64 fed = 0;
    size_t nextChange = 0;
    juce::String changeError;
    // Counts whole blocks given to the processor, so the times of changes refer to its input and
    // not to the output with the latency removed.
    const auto afterBlock = [&] (juce::int64, bool)
    {
        fed += blockSize;
        // Needs the changes in order of time, as it stops at the first that is not due. At 44100
        // Hz a change at 0.5 s is due at sample 22050 and lands after block 44, at 22528.
        for (; nextChange < renderCase.changes.size()
               && renderCase.changes[nextChange].seconds * renderCase.sampleRate <= static_cast<double> (fed);
             ++nextChange)
            if (auto error = applySetting (processor, renderCase.changes[nextChange].setting); error.isNotEmpty())
                changeError = error;
    };

    const auto result = OfflineRender::run (
        processor, reader, settings,
        [&] (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
        {
            for (int c = 0; c < numChannels; ++c)
                output.copyFrom (c, written, buffer, c, start, numSamples);
            // The next piece goes right behind this one.
            written += numSamples;
            return true;
        },
        afterBlock);
    output.setSize (numChannels, written, true);
    // A refused change does not stop the render, but its error is returned here unless the
    // renderer has one of its own.
    return result.error.isNotEmpty() ? result.error : changeError;
}

// The result is exact in a float: a whole number below 2^19 divided by a power of two.
juce::AudioBuffer<float> atReferencePrecision (const juce::AudioBuffer<float>& audio)
{
    auto rounded = audio;
    for (int c = 0; c < rounded.getNumChannels(); ++c)
        for (int s = 0; s < rounded.getNumSamples(); ++s)
            rounded.setSample (c, s, static_cast<float> (toSteps (audio.getSample (c, s)) / stepsPerUnit));
    return rounded;
}

juce::String writeReference (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // The writer truncates where the samples should be rounded, and takes them left-justified in 32
    // bits: hand it whole steps, so that the unused low bits are exact zeros.
    constexpr auto stepIn32Bits = 1 << (32 - referenceBits);
    // Sized for all channels at once, so the pointers collected below stay valid until the writer
    // has used them.
    std::vector<std::vector<int>> samples (static_cast<size_t> (audio.getNumChannels()));
    std::vector<const int*> channels;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        auto& channel = samples[static_cast<size_t> (c)];
        channel.resize (static_cast<size_t> (audio.getNumSamples()));
        for (int s = 0; s < audio.getNumSamples(); ++s)
        {
            // 0.5 is step 262144, and times 4096 that is 2^30, half of full scale in 32 bits.
            channel[static_cast<size_t> (s)] = static_cast<int> (toSteps (audio.getSample (c, s))) * stepIn32Bits;
        }
        channels.push_back (channel.data());
    }
    // The writer expects the list of channels to end with a null pointer.
    channels.push_back (nullptr);

    file.getParentDirectory().createDirectory();
    // An output stream on an existing file would append to it.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return "cannot write " + file.getFullPathName();

    juce::FlacAudioFormat flac;
    constexpr int highestCompression = 8;
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), 24, {}, highestCompression));
    if (writer == nullptr)
        return "cannot write FLAC at " + juce::String (sampleRate) + " Hz";
    // Given up only now that the writer owns the stream; had no writer been made, the pointer
    // would still delete it.
    stream.release();
    return writer->write (channels.data(), audio.getNumSamples()) ? juce::String()
                                                                  : "cannot write " + file.getFullPathName();
}

// Returns false if no registered format can read the file, leaving the buffer as it was; otherwise
// the buffer is resized to fit the file.
bool readAudio (const juce::File& file, juce::AudioBuffer<float>& audio)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return false;
    audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    return reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
}

juce::String writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.getParentDirectory().createDirectory();
    AudioFileOutput wav;
    if (auto error = wav.open (file, sampleRate, audio.getNumChannels(), 32); error.isNotEmpty())
        return error;
    if (! wav.write (audio, 0, audio.getNumSamples()))
        return "cannot write " + file.getFullPathName();
    // Reached only if opening and writing both succeeded.
    return wav.commit (audio.getNumSamples());
}
} // namespace ReferenceCases
