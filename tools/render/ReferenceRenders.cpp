// ambrel-reference-renders: renders the demo phrase through every factory preset and a few
// settings far from the defaults, at 44.1, 48 and 96 kHz, with a fixed hiss seed. Kept outside the
// repository, such a set is the yardstick for changes that must not change the sound: a change of
// structure must reproduce it sample for sample, a faster formula within a relative error.
//
//   ambrel-reference-renders write FOLDER      renders every case into FOLDER as 32-bit float WAV
//   ambrel-reference-renders compare FOLDER    renders again and compares with the files in FOLDER

#include "AudioFileOutput.h"
#include "DemoPhrase.h"
#include "OfflineRender.h"
#include "ProcessorSetup.h"
#include "RenderCommand.h"
#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// Every render seeds its processor with this same value, so the hiss repeats from one run to the
// next. A new value changes the noise and makes the sets already written useless for comparing.
constexpr juce::int64 hissSeed = 1;
// Used twice: as the tail given to the render and for the size of the buffer that receives it. The
// two must stay the same, or the buffer could be too short.
constexpr double tailSeconds = 2.0;
constexpr int blockSize = 512;
constexpr double tolerance = 1.0e-6; // largest difference relative to the reference's peak
// Each rate has its own folder with its own demo phrase, so the input is synthesised at that rate
// and not resampled.
const std::array<double, 3> sampleRates { 44100.0, 48000.0, 96000.0 };

/** One render: a factory preset, then settings in their text form. */
struct Case
{
    // Becomes the file name, so it must be unique among the cases: two of one name would write to
    // the same file.
    juce::String name;
    juce::String preset;
    juce::StringArray settings; // "ID=VALUE"
};

// Builds the list afresh for both modes, so a renamed case or a factory preset moved in the list
// looks for a file that an older set does not hold.
std::vector<Case> cases()
{
    std::vector<Case> all;
    // Needed only to ask for the preset names; each render makes its own processor.
    SorvaneAudioProcessor processor;
    const auto presets = ProcessorSetup::factoryPresetNames (processor);
    for (int i = 0; i < presets.size(); ++i)
        all.push_back ({ demoFileName (i, presets[i]).upToLastOccurrenceOf (".", false, false), presets[i], {} });

    all.push_back ({ "every-module-on",
                     "Gold Standard",
                     { "fuzzOn=on", "fuzzOctave=on", "tremOn=on", "tremHarmonic=on", "echoOn=on",
                       "echoStereo=Ping-Pong", "verbOn=on", "verbType=Plate", "wear=0.6", "ttRpm=1", "ttPitch=3" } });
    all.push_back ({ "silicon-synced-wide",
                     "Gold Standard",
                     { "fuzzOn=on", "fuzzType=Silicon", "tremOn=on", "tremSync=on", "tremDiv=1/16", "tremShape=Square",
                       "tremStereo=1", "echoOn=on", "echoSync=on", "echoDiv=1/8D", "echoStereo=Wide" } });
    all.push_back ({ "worn-78-filtered",
                     "Gold Standard",
                     { "ttRpm=2", "ttPitch=-8", "wear=1", "highPass=200", "lowPass=3000", "tone=-0.5", "volume=4" } });
    all.push_back ({ "held-echo-spring",
                     "Gold Standard",
                     { "fuzzOn=off", "echoOn=on", "echoHold=on", "echoRepeats=1", "echoMix=0.8", "verbType=Spring",
                       "verbPreDelay=on", "verbDecay=1", "verbTone=0.2" } });
    all.push_back ({ "stopped-deck", "Slapback '62", { "bypass=on" } });
    return all;
}

juce::String folderName (double sampleRate)
{
    // 44100.0 gives "44100Hz".
    return juce::String (juce::roundToInt (sampleRate)) + "Hz";
}

/** Renders one case on the phrase file; returns the output or an error message. */
juce::String render (const Case& renderCase, const juce::File& phrase, juce::AudioBuffer<float>& output)
{
    // A fresh processor for each case, so that no echo, reverb or parameter value carries over
    // from the case before and the order of the cases does not matter.
    SorvaneAudioProcessor processor;
    processor.seedFuzzHiss (hissSeed);
    if (auto outcome = ProcessorSetup::applyFactoryPreset (processor, renderCase.preset); ! outcome.ok())
        return outcome.error;
    // The settings follow the preset because they change single values of it. Each is split at its
    // first "=": "echoDiv=1/8D" becomes the ID "echoDiv" and the value "1/8D".
    for (const auto& setting : renderCase.settings)
        if (auto outcome = ProcessorSetup::applySetting (processor, setting.upToFirstOccurrenceOf ("=", false, false),
                                                         setting.fromFirstOccurrenceOf ("=", false, false));
            ! outcome.ok())
            return outcome.error;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The phrase is read from the folder even when comparing, so both runs have the same input,
    // and a later change to the phrase's synthesis does not show up as a change of the processor.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (phrase));
    if (reader == nullptr)
        return "cannot read " + phrase.getFullPathName();

    // The callback below copies this many channels from each buffer, so the render must deliver at
    // least as many as the phrase has.
    const auto numChannels = static_cast<int> (reader->numChannels);
    // Room for the input and the longest tail; the extra sample makes up for the cast cutting off
    // a fraction. At 48 kHz a phrase of 480000 samples gets 480000 + 96000 + 1 = 576001.
    const auto maximumLength =
        static_cast<int> (reader->lengthInSamples + static_cast<juce::int64> (tailSeconds * reader->sampleRate) + 1);
    output.setSize (numChannels, maximumLength);
    int written = 0;

    OfflineRender::Settings settings;
    settings.blockSize = blockSize;
    settings.tailSeconds = tailSeconds;
    const auto result = OfflineRender::run (processor, *reader, settings,
                                            [&] (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
                                            {
                                                for (int c = 0; c < numChannels; ++c)
                                                    output.copyFrom (c, written, buffer, c, start, numSamples);
                                                // The next piece goes right behind this one;
                                                // `written` ends up as the true length of the
                                                // render.
                                                written += numSamples;
                                                return true;
                                            });
    // Cuts the buffer to what was rendered and keeps its content (the last argument). Without the
    // cut, the unused end would be stored and compared as if it were audio.
    output.setSize (numChannels, written, true);
    return result.error;
}

// Returns an empty string on success. The samples are kept at 32 bits, as rounding to a smaller
// format would hide small differences and rule out an "identical" result.
juce::String writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    AudioFileOutput wav;
    if (auto error = wav.open (file, sampleRate, audio.getNumChannels(), 32); error.isNotEmpty())
        return error;
    if (! wav.write (audio, 0, audio.getNumSamples()))
        return "cannot write " + file.getFullPathName();
    return wav.commit (audio.getNumSamples());
}

// False when the file is missing, is not a format JUCE knows or cannot be read; run() counts each
// of these as a failed case.
bool readWav (const juce::File& file, juce::AudioBuffer<float>& audio)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return false;
    audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    return reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
}

/** Largest sample difference relative to the reference's peak; infinite when the shapes differ. */
double relativeDifference (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& candidate)
{
    if (reference.getNumChannels() != candidate.getNumChannels()
        || reference.getNumSamples() != candidate.getNumSamples())
        return std::numeric_limits<double>::infinity();

    // Samples are widened to double before the subtraction, so the difference itself is not
    // rounded to float.
    double peak = 0.0, largest = 0.0;
    for (int c = 0; c < reference.getNumChannels(); ++c)
        for (int s = 0; s < reference.getNumSamples(); ++s)
        {
            const auto a = static_cast<double> (reference.getSample (c, s));
            peak = std::max (peak, std::abs (a));
            largest = std::max (largest, std::abs (a - static_cast<double> (candidate.getSample (c, s))));
        }
    // With a peak of 0.5 and a largest difference of 0.0000001 the result is 0.0000002, within the
    // tolerance. The lower bound keeps a silent reference from dividing by zero: two silent
    // buffers give 0.
    return largest / std::max (peak, 1.0e-9);
}

int run (bool write, const juce::File& folder)
{
    // Counted apart: `differing` is a finished comparison beyond the tolerance, `failed` a case
    // that could not be rendered, written or read. Either one makes the exit code 1.
    int differing = 0, failed = 0;
    const auto allCases = cases();

    for (const auto sampleRate : sampleRates)
    {
        const auto rateFolder = folder.getChildFile (folderName (sampleRate));
        const auto phrase = rateFolder.getChildFile ("00-demo-phrase.wav");
        if (write)
        {
            rateFolder.createDirectory();
            // Ends the whole run, unlike a failed case, because every render at this rate reads
            // the phrase from this file.
            if (auto error = writeWav (phrase, DemoPhrase::synthesise (sampleRate, 2), sampleRate); error.isNotEmpty())
            {
                std::cerr << error << "\n";
                return 1;
            }
        }

        for (const auto& renderCase : allCases)
        {
            const auto file = rateFolder.getChildFile (renderCase.name + ".wav");
            const auto label = folderName (sampleRate) + "/" + renderCase.name;
            juce::AudioBuffer<float> output;
            if (auto error = render (renderCase, phrase, output); error.isNotEmpty())
            {
                std::cerr << label << ": " << error << "\n";
                ++failed;
                // One failed case does not stop the others, so a single run reports them all.
                continue;
            }

            if (write)
            {
                if (auto error = writeWav (file, output, sampleRate); error.isNotEmpty())
                {
                    std::cerr << error << "\n";
                    ++failed;
                }
                continue;
            }

            juce::AudioBuffer<float> reference;
            if (! readWav (file, reference))
            {
                std::cerr << label << ": no reference " << file.getFullPathName() << "\n";
                ++failed;
                continue;
            }

            // Exactly 0 prints as "identical". A smaller difference than the tolerance is printed
            // too but does not count; the infinity for unequal shapes always does.
            const auto difference = relativeDifference (reference, output);
            std::cout << label << ": "
                      << (difference == 0.0 ? juce::String ("identical")
                                            : "differs by " + juce::String (difference, 2, true) + " of the peak")
                      << (difference > tolerance ? " (too much)" : "") << "\n";
            if (difference > tolerance)
                ++differing;
        }
    }

    if (! write)
        std::cout << (differing == 0 && failed == 0 ? "all renders match" : "renders differ") << " (tolerance "
                  << tolerance << " of the peak)\n";
    return differing == 0 && failed == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // Processors need JUCE's message thread set up, so this comes first and, as the first local,
    // is destroyed last.
    const juce::ScopedJuceInitialiser_GUI juce;

    // A wrong number of arguments leaves the mode empty, which leads to the usage text; argv[2] is
    // therefore read only when it exists.
    const juce::String mode = argc == 3 ? argv[1] : "";
    if (mode != "write" && mode != "compare")
    {
        std::cerr << "Usage: ambrel-reference-renders write|compare FOLDER\n";
        return 2;
    }

    // A relative folder is taken from the working directory, an absolute one as it stands.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2]));
    return run (mode == "write", folder);
}
