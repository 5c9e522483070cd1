/*
 * Builds the plugin's parameter layout and converts between parameter values and the texts shown
 * or typed for them. createParameterLayout() adds the parameters one by one through small helpers,
 * which attach the text functions that the host's read-outs and text entry then call. The
 * note-value table supplies both the choice texts here and the lengths the synced engines use, so
 * one index means the same in both. migrateLegacyMode() stands apart and works on a plain map of
 * values by ID.
 */
#include "processor/Parameters.h"

#include "processor/ParameterIds.h"

#include <cmath>

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Parameters = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

/** Rounds half-way cases to the even neighbour, as the read-outs expect (0.125 → 12%). */
int nearest (double x)
{
    // nearbyint() follows the current rounding mode, which is half-to-even by default;
    // std::round() would turn 12.5 into 13.
    return static_cast<int> (std::nearbyint (x));
}

// Drops every character not in `allowed` and reads what is left, so units and words vanish: "320
// ms" gives 320. Text without digits gives 0, and an exponent is lost: "1e3" reads as 13.
float readNumber (const juce::String& text, const char* allowed)
{
    return text.retainCharacters (allowed).getFloatValue();
}

bool startsWithMinus (const juce::String& text)
{
    // Leading spaces are skipped, so " -30%" counts as negative.
    return text.trimStart().startsWithChar ('-');
}

/** Shared reading of the tilt texts: "flat" means centre, "dark" or a leading minus means below
    it; the number itself is read without its sign. */
float readTilt (const juce::String& text, float centre, float unitsPerStep, float lo, float hi)
{
    if (text.containsIgnoreCase ("flat"))
        return centre;

    // `unitsPerStep` is how many percent make up 1.0 of the value: "Dark 30%" at 200 is 0.15,
    // which from a centre of 0.5 gives 0.35.
    const auto m = std::abs (readNumber (text, "0123456789.")) / unitsPerStep;
    // The word and the sign do not cancel out: "Dark -30%" is as dark as "Dark 30%".
    const bool darker = text.containsIgnoreCase ("dark") || startsWithMinus (text);
    return juce::jlimit (lo, hi, darker ? centre - m : centre + m);
}

juce::String tiltText (int amount, bool darker)
{
    // The amount is already rounded, so a value just off the centre also reads "Flat", whatever
    // `darker` says.
    if (amount == 0)
        return "Flat";

    return juce::String (darker ? "Dark " : "Bright ") + juce::String (amount) + "%";
}

juce::ParameterID idOf (const char* id)
{
    return { id, 0 };
}

void addSwitch (Parameters& params, const char* id, const char* name, bool defaultOn)
{
    params.push_back (std::make_unique<juce::AudioParameterBool> (idOf (id), name, defaultOn));
}

void addChoice (Parameters& params, const char* id, const char* name, const juce::StringArray& items, int defaultIndex)
{
    // The parameter's plain value is the item's index, so reordering `items` changes what an
    // existing value selects.
    params.push_back (std::make_unique<juce::AudioParameterChoice> (idOf (id), name, items, defaultIndex));
}

// The braced ranges passed in are minimum, maximum, step and skew; a step of 0 leaves the value
// unsnapped and a skew of 1 is linear.
void addValue (Parameters& params, const char* id, const char* name, juce::NormalisableRange<float> range,
               float defaultValue, const juce::AudioParameterFloatAttributes& attributes)
{
    params.push_back (std::make_unique<juce::AudioParameterFloat> (idOf (id), name, range, defaultValue, attributes));
}

// The value runs from 0 to 1 and only the text is in percent. The lambda is there to drop the
// maximum length that JUCE passes as a second argument.
void addPercent (Parameters& params, const char* id, const char* name, float defaultValue)
{
    addValue (params, id, name, { 0.0f, 1.0f, 0.0f, 1.0f }, defaultValue,
              juce::AudioParameterFloatAttributes()
                  .withLabel ("%")
                  .withStringFromValueFunction ([] (float v, int) { return Params::percentToText (v); })
                  .withValueFromStringFunction (&Params::percentFromText));
}

void addTilt (Parameters& params, const char* id, const char* name)
{
    addValue (params, id, name, { 0.0f, 1.0f, 0.0f, 1.0f }, 0.5f,
              juce::AudioParameterFloatAttributes()
                  .withStringFromValueFunction ([] (float v, int) { return Params::tiltToText (v); })
                  .withValueFromStringFunction (&Params::tiltFromText));
}

juce::StringArray noteTexts()
{
    juce::StringArray texts;
    for (const auto& entry : NoteDiv::table())
        texts.add (entry.text);
    return texts;
}
} // namespace

//==============================================================================
juce::String Params::percentToText (float value)
{
    // 0.125 becomes exactly 12.5, which rounds to 12.
    return juce::String (nearest (value * 100.0)) + "%";
}

float Params::percentFromText (const juce::String& text)
{
    // The minus is kept so that "-5%" is limited to 0 instead of being read as 5%.
    return juce::jlimit (0.0f, 1.0f, readNumber (text, "0123456789.-") / 100.0f);
}

juce::String Params::tiltToText (float value)
{
    // Each side of the centre is 0.5 wide, so 200 maps it to 100%: 0.35 gives "Dark 30%".
    return tiltText (nearest (std::abs (value - 0.5f) * 200.0f), value < 0.5f);
}

float Params::tiltFromText (const juce::String& text)
{
    return readTilt (text, 0.5f, 200.0f, 0.0f, 1.0f);
}

juce::String Params::signedTiltToText (float value)
{
    return tiltText (nearest (std::abs (value) * 100.0f), value < 0.0f);
}

float Params::signedTiltFromText (const juce::String& text)
{
    return readTilt (text, 0.0f, 100.0f, -1.0f, 1.0f);
}

juce::String Params::rateToText (float hz)
{
    return juce::String (hz, 1) + " Hz";
}

juce::String Params::msToText (float ms)
{
    return juce::String (nearest (ms)) + " ms";
}

juce::String Params::frequencyToText (float hz)
{
    // 440 gives "440 Hz", 1500 gives "1.50 kHz" and 12500 gives "12.5 kHz".
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, hz < 10000.0f ? 2 : 1) + " kHz";

    return juce::String (nearest (hz)) + " Hz";
}

juce::String Params::decibelsToText (float db)
{
    return juce::String (db, 1) + " dB";
}

juce::String Params::pitchToText (float percent)
{
    // Values that would round to zero are caught here, or they would show a sign, as in "+0.0%".
    if (std::abs (percent) < 0.05f)
        return "0.0%";

    return juce::String (percent > 0.0f ? "+" : "") + juce::String (percent, 1) + "%";
}

float Params::pitchFromText (const juce::String& text)
{
    // A typed plus is dropped and a minus kept. The limits repeat the range of ttPitch in the
    // layout, so change both together.
    return juce::jlimit (-8.0f, 8.0f, readNumber (text, "0123456789.-"));
}

//==============================================================================
const std::array<NoteDiv::Entry, NoteDiv::count>& NoteDiv::table()
{
    // Lengths are in quarter notes, shortest first; a triplet is 2/3 and a dotted note 3/2 of the
    // plain one. The position is the choice's value, so inserting an entry shifts the later ones
    // and the layout's defaults.
    static const std::array<Entry, count> notes { {
        { "1/32", 0.125 },
        { "1/16T", 1.0 / 6.0 },
        { "1/16", 0.25 },
        { "1/8T", 1.0 / 3.0 },
        { "1/16D", 0.375 },
        { "1/8", 0.5 },
        { "1/4T", 2.0 / 3.0 },
        { "1/8D", 0.75 },
        { "1/4", 1.0 },
        { "1/2T", 4.0 / 3.0 },
        { "1/4D", 1.5 },
        { "1/2", 2.0 },
        { "1/1", 4.0 },
    } };
    return notes;
}

int NoteDiv::indexFor (float choiceValue)
{
    // Out-of-range values take the nearest end: 20 gives 12, the last entry.
    return juce::jlimit (0, count - 1, static_cast<int> (std::lround (choiceValue)));
}

//==============================================================================
float FilterRange::stringToHz (const juce::String& text)
{
    const auto x = readNumber (text, "0123456789.");
    // A "k" anywhere scales the number: "2.5k" gives 2500. No limits are applied here, and a minus
    // sign is ignored.
    return text.containsIgnoreCase ("k") ? x * 1000.0f : x;
}

void FilterRange::migrateLegacyMode (std::map<juce::String, float>& values)
{
    const auto mode = values.find (ParamId::filterMode);

    // Index 1 is "High Pass": the low pass is opened and the high pass left as it was. Any other
    // mode, or none, does the reverse. The assignment overwrites a value already in the map, so
    // call this only for values where the mode still selects a single filter.
    if (mode != values.end() && std::lround (mode->second) == 1)
        values[ParamId::lowPass] = lowPassOpenHz;
    else
        values[ParamId::highPass] = highPassOpenHz;
}

//==============================================================================
Layout Params::createParameterLayout()
{
    using Attributes = juce::AudioParameterFloatAttributes;
    // Parameters are added in the order of ParamId::all, which is documented as the layout's
    // order; keep the two in step.
    Parameters p;

    const auto frequencyAttributes =
        Attributes()
            .withLabel ("Hz")
            .withStringFromValueFunction ([] (float v, int) { return frequencyToText (v); })
            .withValueFromStringFunction (&FilterRange::stringToHz);

    addSwitch (p, ParamId::fuzzOn, "Fuzz On", true);
    addPercent (p, ParamId::fuzz, "Fuzz", 0.8f);
    addChoice (p, ParamId::fuzzType, "Fuzz Type", { "Germanium", "Silicon" }, 0);
    addPercent (p, ParamId::fuzzBlend, "Fuzz Blend", 1.0f);
    addSwitch (p, ParamId::tremOn, "Tremolo On", false);
    // A skew below 1 gives low values more of the control's travel: halfway lies at about 2.45 Hz,
    // not 6.25 Hz.
    addValue (p, ParamId::tremRate, "Tremolo Rate", { 0.5f, 12.0f, 0.01f, 0.390554f }, 4.5f,
              Attributes().withLabel ("Hz").withStringFromValueFunction ([] (float v, int) { return rateToText (v); }));
    addPercent (p, ParamId::tremDepth, "Tremolo Depth", 0.6f);
    addChoice (p, ParamId::tremShape, "Tremolo Shape", { "Sine", "Square" }, 0);
    addSwitch (p, ParamId::echoOn, "Echo On", false);
    addValue (p, ParamId::echoTime, "Echo Time", { 40.0f, 1000.0f, 1.0f, 0.456070f }, 320.0f,
              Attributes().withLabel ("ms").withStringFromValueFunction ([] (float v, int) { return msToText (v); }));
    addPercent (p, ParamId::echoRepeats, "Echo Repeats", 0.35f);
    addPercent (p, ParamId::echoMix, "Echo Mix", 0.35f);
    addSwitch (p, ParamId::verbOn, "Reverb On", true);
    addPercent (p, ParamId::verbDecay, "Reverb Decay", 0.45f);
    addPercent (p, ParamId::verbMix, "Reverb Mix", 0.22f);
    addChoice (p, ParamId::verbType, "Reverb Type", { "Spring", "Plate" }, 0);
    // EngineControls does not read this one, but its ID is in ParamId::all, so ParameterValues
    // expects it to exist.
    addChoice (p, ParamId::filterMode, "Filter Mode (legacy)", { "Low Pass", "High Pass" }, 0);
    addValue (p, ParamId::lowPass, "Low Pass", { 400.0f, 20000.0f, 1.0f, 0.331922f }, 20000.0f, frequencyAttributes);
    addValue (p, ParamId::highPass, "High Pass", { 20.0f, 1500.0f, 1.0f, 0.305618f }, 20.0f, frequencyAttributes);
    // Tone is centred on 0, unlike the addTilt() parameters with their centre at 0.5, hence the
    // signed text functions.
    addValue (p, ParamId::tone, "Tone", { -1.0f, 1.0f, 0.0f, 1.0f }, 0.0f,
              Attributes()
                  .withStringFromValueFunction ([] (float v, int) { return signedTiltToText (v); })
                  .withValueFromStringFunction (&signedTiltFromText));
    addPercent (p, ParamId::wear, "Wear", 0.0f);
    addValue (
        p, ParamId::volume, "Volume", { -24.0f, 12.0f, 0.0f, 1.0f }, 0.0f,
        Attributes().withLabel ("dB").withStringFromValueFunction ([] (float v, int) { return decibelsToText (v); }));
    addSwitch (p, ParamId::bypass, "Bypass", false);
    addSwitch (p, ParamId::tremSync, "Tremolo Sync", false);
    // The default is an index into NoteDiv::table(): 5 is "1/8", and 7 for the echo below is
    // "1/8D".
    addChoice (p, ParamId::tremDiv, "Tremolo Note", noteTexts(), 5);
    addSwitch (p, ParamId::echoSync, "Echo Sync", false);
    addChoice (p, ParamId::echoDiv, "Echo Note", noteTexts(), 7);
    addChoice (p, ParamId::echoStereo, "Echo Stereo", { "Classic", "Wide", "Ping-Pong" }, 0);
    addChoice (p, ParamId::ttRpm, "Record Speed", { "33 1/3 RPM", "45 RPM", "78 RPM" }, 0);
    addValue (p, ParamId::ttPitch, "Pitch", { -8.0f, 8.0f, 0.01f, 1.0f }, 0.0f,
              Attributes()
                  .withLabel ("%")
                  .withStringFromValueFunction ([] (float v, int) { return pitchToText (v); })
                  .withValueFromStringFunction (&pitchFromText));
    addTilt (p, ParamId::fuzzTone, "Fuzz Tone");
    addPercent (p, ParamId::tremStereo, "Tremolo Stereo", 0.0f);
    addTilt (p, ParamId::verbTone, "Reverb Tone");
    addSwitch (p, ParamId::fuzzOctave, "Fuzz Octave", false);
    addSwitch (p, ParamId::tremHarmonic, "Tremolo Harmonic", false);
    addSwitch (p, ParamId::echoHold, "Echo Hold", false);
    addSwitch (p, ParamId::verbPreDelay, "Reverb Pre-Delay", false);

    // Catches, in debug builds, a parameter added or removed without updating `count`.
    jassert (p.size() == static_cast<size_t> (count));
    return { p.begin(), p.end() };
}
