/*
 * Puts a processor into the state asked for on the command line and describes what can be asked
 * for. Presets are looked up by name or read from a file, and single settings are parsed according
 * to the kind of parameter: choice, switch or plain value. Each of these calls returns an Outcome,
 * which carries an error, a warning beside a setting that was still applied, or neither. The
 * listing functions read the same preset entries and parameters, so the names and IDs they give
 * are the ones the apply functions look up.
 */
#include "ProcessorSetup.h"

#include "Quoted.h"
#include "RenderOptions.h"
#include "presets/SafeXml.h"

namespace ProcessorSetup
{
namespace
{
/** Short form of a plain value: at most four decimals, no trailing zeros. */
juce::String formatNumber (double value)
{
    // 0.5 becomes "0.5000" and then "0.5"; 20 becomes "20.0000", "20." and then "20". Zeros are
    // trimmed before the point, and only if there is a point, or "100" would shrink to "1".
    auto text = juce::String (value, 4);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A tiny negative value such as -0.00001 rounds to "-0.0000", which trims to "-0".
    return text == "-0" ? juce::String ("0") : text;
}

Outcome failure (const juce::String& message)
{
    return { message, {} };
}

/** The parameter's own text conversion (the derived classes hide it). */
float valueForText (const juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    return parameter.getValueForText (text);
}

void setNormalised (juce::RangedAudioParameter& parameter, float normalised)
{
    // The gesture calls bracket the change, as JUCE expects around setValueNotifyingHost(). The
    // value must already be normalised to 0 .. 1.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

juce::String itemList (const juce::AudioParameterChoice& choice)
{
    juce::StringArray items;
    for (int i = 0; i < choice.choices.size(); ++i)
        items.add (juce::String (i) + " " + choice.choices[i]);
    return items.joinIntoString (", ");
}

juce::String rangeText (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    return formatNumber (range.start) + " .. " + formatNumber (range.end);
}

Outcome applySwitch (juce::AudioParameterBool& parameter, const juce::String& text)
{
    static const juce::StringArray words { "on", "off", "yes", "no", "true", "false" };
    const auto unreadable =
        "cannot read " + quoted (text) + " for " + parameter.getParameterID() + "; a switch takes 0 or 1, off or on";

    if (const auto plain = parsePlainNumber (text))
    {
        // Other numbers, such as 0.5 or 2, are refused rather than rounded to a state.
        if (*plain != 0.0 && *plain != 1.0)
            return failure (unreadable);
        // A switch's normalised values are 0 and 1 themselves, so no conversion is needed.
        setNormalised (parameter, static_cast<float> (*plain));
        return {};
    }

    const auto word = text.trim().toLowerCase();
    // The words are checked here because the parameter's conversion returns just a number and
    // cannot report a text it does not know.
    if (! words.contains (word))
        return failure (unreadable);

    setNormalised (parameter, valueForText (parameter, word));
    return {};
}

/** The items that `text` is the start of, ignoring case. A start that ends inside a number starts
    nothing: "4" is not "45 RPM", nor "1/3" "1/32". */
juce::StringArray itemsStartedBy (const juce::StringArray& items, const juce::String& text)
{
    // "12" starts "12 dB", where a space follows, but not "120 ms", where the number goes on. If
    // the text is the whole item, the character after it is the terminating null, which is no
    // digit.
    const auto endsInDigit = juce::CharacterFunctions::isDigit (text.getLastCharacter());
    juce::StringArray started;
    for (const auto& item : items)
        if (item.startsWithIgnoreCase (text)
            && ! (endsInDigit && juce::CharacterFunctions::isDigit (item[text.length()])))
            started.add (item);
    return started;
}

/** An item's exact text first (case aside), then the start of exactly one item, then an index: an
    index whose digits also start several items ("1" for the note values) keeps meaning the index. */
Outcome applyChoice (juce::AudioParameterChoice& parameter, const juce::String& text)
{
    const auto& items = parameter.choices;
    const auto wanted = text.trim();
    const auto choose = [&parameter] (int index)
    {
        setNormalised (parameter, parameter.convertTo0to1 (static_cast<float> (index)));
        return Outcome {};
    };

    // Exact text comes first so that an item which is also the start of a longer one can still be
    // chosen.
    if (const auto exact = items.indexOf (wanted, true); exact >= 0)
        return choose (exact);

    const auto started = itemsStartedBy (items, wanted);
    // With the items "Room", "Hall" and "Huge", "ha" starts only "Hall" and picks index 1, while
    // "h" starts two items and falls through to the error below.
    if (started.size() == 1)
        return choose (items.indexOf (started[0]));

    // Only whole numbers from 0 to the item count less one are indices: with three items, "2" is
    // the last, and "3", "-1" and "1.5" are refused.
    if (const auto plain = parsePlainNumber (wanted);
        plain.has_value() && *plain == std::floor (*plain) && *plain >= 0.0 && *plain < items.size())
        return choose (static_cast<int> (*plain));

    const auto what = "cannot read " + quoted (text) + " for " + parameter.getParameterID();
    if (started.size() > 1)
        return failure (what + ": it starts several items (" + started.joinIntoString (", ")
                        + "); write more of one, or its index");
    return failure (what + "; use an index or an item: " + itemList (parameter));
}

Outcome applyValue (juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto& range = parameter.getNormalisableRange();

    if (const auto plain = parsePlainNumber (text))
    {
        Outcome outcome;
        // A number outside the range is a warning, not a failure: the nearest limit is used and
        // named.
        if (*plain < range.start || *plain > range.end)
        {
            const auto used = juce::jlimit (range.start, range.end, static_cast<float> (*plain));
            outcome.warning = "--set " + parameter.getParameterID() + "=" + text.trim() + " is outside "
                              + rangeText (parameter) + "; using " + formatNumber (used);
            // Such a parameter shows percent but stores a fraction. With a range of 0 .. 1, "50"
            // is limited to 1, and the hint tells the user to write "50%".
            if (parameter.getLabel() == "%" && range.end <= 1.0f)
                outcome.warning << " (for a percentage write " << text.trim() << "%)";
        }
        // JUCE's conversion snaps to a legal value first, so the number needs no limiting here.
        setNormalised (parameter, parameter.convertTo0to1 (static_cast<float> (*plain)));
        return outcome;
    }

    // A text form names a number, or one of the tilt controls' words ("Flat").
    if (! text.containsAnyOf ("0123456789") && ! text.containsIgnoreCase ("flat"))
        return failure ("cannot read " + quoted (text) + " for " + parameter.getParameterID() + " ("
                        + rangeText (parameter) + (parameter.getLabel().isNotEmpty() ? " " + parameter.getLabel() : "")
                        + ")");

    // The parameter's own conversion reads the unit or word and returns a normalised value, so
    // convertTo0to1() must not be applied again.
    setNormalised (parameter, valueForText (parameter, text.trim()));
    return {};
}
} // namespace

Outcome applyFactoryPreset (SorvaneAudioProcessor& processor, const juce::String& name)
{
    auto& manager = processor.presetManager;
    for (size_t i = 0; i < manager.getEntries().size(); ++i)
    {
        // The factory flag is tested as well as the name, since a user preset may have the same
        // name.
        if (manager.getEntries()[i].factory && manager.getEntries()[i].name == name)
        {
            manager.load (static_cast<int> (i));
            return {};
        }
    }

    return failure ("unknown preset " + quoted (name) + " (see --list-presets; names are case-sensitive)");
}

Outcome applyPreset (SorvaneAudioProcessor& processor, const juce::String& name)
{
    const auto& manager = processor.presetManager;
    // Looked up before the factory case, because the warning there needs to know whether a user
    // preset is being passed over.
    const auto userIndex = manager.indexOf (name, false);

    if (manager.indexOf (name, true) >= 0)
    {
        auto outcome = applyFactoryPreset (processor, name);
        if (userIndex >= 0)
            outcome.warning = "--preset " + quoted (name) + " is the factory preset; for your own preset of that name, "
                              + "give --preset-file "
                              + quoted (manager.getEntries()[static_cast<size_t> (userIndex)].file);
        return outcome;
    }

    // Loading by file rather than by index gives a user preset the same detailed error messages as
    // --preset-file.
    if (userIndex >= 0)
        return applyPresetFile (processor, manager.getEntries()[static_cast<size_t> (userIndex)].file);

    return failure ("unknown preset " + quoted (name) + " (see --list-presets; names are case-sensitive)");
}

Outcome applyPresetFile (SorvaneAudioProcessor& processor, const juce::File& file)
{
    const auto unreadable = [] (const juce::String& message)
    {
        auto outcome = failure (message);
        // Sets a file that cannot be used apart from a mistyped name or value, which leaves the
        // flag alone.
        outcome.fileError = true;
        return outcome;
    };

    // This also catches a folder, for which existsAsFile() is false.
    if (! file.existsAsFile())
        return unreadable ("cannot read preset file " + quoted (file) + ": no such file");

    // The file is applied first and examined only after a refusal, so the checks below choose a
    // message and do not decide what is accepted.
    if (processor.presetManager.applyPresetFile (file))
        return {};

    // The preset manager refuses silently; say why, from the text alone (nothing it names is followed).
    if (file.getSize() > PresetManager::maxPresetFileBytes)
        return unreadable ("cannot read preset file " + quoted (file) + ": far too large for a preset");

    const auto path = quoted (file);
    juce::String reason;
    // The whole file is loaded into memory here, so the size test has to come before it.
    const auto root = SafeXml::parse (file.loadFileAsString(), &reason);
    if (root == nullptr)
        return unreadable ("cannot read preset file " + path + ": " + reason);

    if (! root->getTagName().equalsIgnoreCase ("AmbrelPreset"))
        return unreadable (path + " is not an Ambrel preset file (its root element is <" + root->getTagName() + ">)");

    // Reached when the text parses and the root element matches, yet the preset manager still
    // refused the file.
    return unreadable ("cannot read preset file " + path);
}

Outcome applySetting (SorvaneAudioProcessor& processor, const juce::String& id, const juce::String& valueText)
{
    auto* parameter = processor.apvts.getParameter (id);
    if (parameter == nullptr)
        return failure ("unknown parameter " + quoted (id) + " (see --list-params; IDs are case-sensitive)");

    // The special kinds are tried first, because both are ranged parameters too and applyValue()
    // would treat their texts as plain values.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        return applyChoice (*choice, valueText);
    if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter))
        return applySwitch (*toggle, valueText);
    return applyValue (*parameter, valueText);
}

juce::StringArray factoryPresetNames (const SorvaneAudioProcessor& processor)
{
    juce::StringArray names;
    for (const auto& entry : processor.presetManager.getEntries())
        if (entry.factory)
            names.add (entry.name);
    return names;
}

juce::StringArray presetNames (const SorvaneAudioProcessor& processor)
{
    auto names = factoryPresetNames (processor);
    // A user preset that shares a factory name is left out, since applyPreset() gives that name to
    // the factory preset.
    for (const auto& entry : processor.presetManager.getEntries())
        if (! entry.factory && ! names.contains (entry.name))
            names.add (entry.name);
    return names;
}

juce::String describeParameters (SorvaneAudioProcessor& processor)
{
    // The heading is an ordinary row, so it counts towards the column widths. Each row needs five
    // cells in this order.
    std::vector<juce::StringArray> rows { { "ID", "NAME", "RANGE", "DEFAULT", "UNIT" } };

    for (auto* base : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        // Without a range there is nothing to print for the range or to convert the default with.
        if (parameter == nullptr)
            continue;

        // getDefaultValue() is normalised, so it is converted for the number, while getText()
        // takes it as it is.
        const auto defaultValue = parameter->getDefaultValue();
        const auto defaultText = formatNumber (parameter->convertFrom0to1 (defaultValue)) + " ("
                                 + parameter->getText (defaultValue, 64) + ")";

        juce::String unit;
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            unit = "choice: " + itemList (*choice);
        else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
            unit = "switch: 0 off, 1 on";
        else
            unit = parameter->getLabel().isNotEmpty() ? parameter->getLabel() : juce::String ("-");

        rows.push_back (
            { parameter->getParameterID(), parameter->getName (64), rangeText (*parameter), defaultText, unit });
    }

    // Only the first four columns are measured. The last is written unpadded, so a long list of
    // choices does not widen the other lines.
    std::array<int, 4> widths {};
    for (const auto& row : rows)
        for (size_t column = 0; column < widths.size(); ++column)
            widths[column] = juce::jmax (widths[column], row[static_cast<int> (column)].length());

    juce::String table;
    for (const auto& row : rows)
    {
        // Two spaces separate the columns: if the longest ID has 9 characters, the names start
        // after 11.
        for (size_t column = 0; column < widths.size(); ++column)
            table << row[static_cast<int> (column)].paddedRight (' ', widths[column] + 2);
        table << row[4] << "\n";
    }
    return table;
}
} // namespace ProcessorSetup
