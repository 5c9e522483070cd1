#include "DemoPhrase.h"
#include "presets/FactoryPresets.h"
#include "support/ProcessorHarness.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

using namespace SignalTools;

namespace
{
constexpr double rate = 48000.0;
constexpr int tailSamples = 96000; // two seconds for the echoes and the reverb to ring out

// The presets' RMS over the phrase lies between 2.2 dB below the dry phrase's (Crimson Tremolo, whose
// tremolo dips the level) and 11.6 dB above it (Psych '67, fuzz into tape echo); the band leaves
// about 5 dB either way. The loudest peak is AM Radio's at −0.3 dBFS.
constexpr double quietestDb = -8.0;
constexpr double loudestDb = 16.0;

struct Levels
{
    float peak;
    double rms;
};

/** Peak and RMS over both channels of the first `length` samples. */
Levels levelsOf (const juce::AudioBuffer<float>& audio, int length)
{
    Levels levels { 0.0f, 0.0 };
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        levels.peak = std::max (levels.peak, peak (audio, c, 0, length));
        levels.rms += rms (audio, c, 0, length) * rms (audio, c, 0, length) / audio.getNumChannels();
    }
    levels.rms = std::sqrt (levels.rms);
    return levels;
}
} // namespace

// Every factory preset plays the renderer's demo phrase through the whole chain, as the demo
// renders do: a preset that a change leaves silent, clipping or far too loud or quiet shows here,
// where no unit test of a single engine looks.
TEST (FactoryPresetLevels, EveryPresetPlaysTheDemoPhraseBelowFullScaleNearTheDryLevel)
{
    const auto phrase = DemoPhrase::synthesise (rate);
    juce::AudioBuffer<float> input (phrase.getNumChannels(), phrase.getNumSamples() + tailSamples);
    input.clear();
    for (int c = 0; c < phrase.getNumChannels(); ++c)
        input.copyFrom (c, 0, phrase, c, 0, phrase.getNumSamples());
    const auto dry = levelsOf (phrase, phrase.getNumSamples());

    const auto& presets = getFactoryPresets();
    ASSERT_EQ (presets.size(), 14u);
    for (size_t i = 0; i < presets.size(); ++i)
    {
        ProcessorHarness h (rate);
        h.processor.seedFuzzHiss (1);
        h.processor.setCurrentProgram (static_cast<int> (i));
        h.playHead.playing = true;
        h.prepare();

        // The peak over the tail too, the RMS over the phrase's own length.
        const auto output = h.render (input);
        const auto peakLevel = levelsOf (output, output.getNumSamples()).peak;
        const auto ratioDb = toDecibels (levelsOf (output, phrase.getNumSamples()).rms / dry.rms);
        EXPECT_LT (peakLevel, 1.0f) << presets[i].name << ": peak " << toDecibels (peakLevel) << " dBFS";
        EXPECT_GT (ratioDb, quietestDb) << presets[i].name;
        EXPECT_LT (ratioDb, loudestDb) << presets[i].name;
    }
}
