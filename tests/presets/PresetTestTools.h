#pragma once

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

/** The preset manager's bookkeeping behind its public surface, for tests that check it or put it
    into states no public path reaches. */
struct PresetManagerProbe
{
    static std::vector<float>& snapshot (PresetManager& m) { return m.snapshot; }
    static bool& forceModified (PresetManager& m) { return m.forceModified; }
    static bool& currentIsFactory (PresetManager& m) { return m.currentIsFactory; }
    static juce::String& currentName (PresetManager& m) { return m.currentName; }
};

/** A processor created over an emptied preset folder (inside the test binary's private home), so
    every test starts from the factory list plus exactly the files it writes itself. */
class PresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearPresetFolder();
        processor = std::make_unique<SorvaneAudioProcessor>();
    }

    void TearDown() override
    {
        processor.reset();
        clearPresetFolder();
    }

    static void clearPresetFolder()
    {
        // The whole configuration root, so a folder blocked by a plain file is removed as well.
        PresetManager::userFolder().getParentDirectory().getParentDirectory().deleteRecursively();
    }

    /** Writes a user preset file with these bytes, then rescans. */
    juce::File writeUserFile (const juce::String& name, const juce::MemoryBlock& data)
    {
        auto file = PresetManager::userFolder().getChildFile (name + PresetManager::fileExtension);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        manager().rescan();
        return file;
    }

    juce::File writeUserFile (const juce::String& name, const juce::String& text)
    {
        return writeUserFile (name, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    /** A user preset file listing these parameters (plain values), with the two-filter mark set to
        `dualFilter`, or without it when that is nullptr. */
    static juce::String presetText (const std::map<juce::String, double>& values, const char* dualFilter = "1")
    {
        juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AmbrelPreset name=\"x\" version=\"1.0.0\"";
        if (dualFilter != nullptr)
            text << " dualFilter=\"" << dualFilter << "\"";
        text << ">\n";
        for (const auto& [id, value] : values)
            text << "  <PARAM id=\"" << id << "\" value=\"" << value << "\"/>\n";
        return text + "</AmbrelPreset>\n";
    }

    PresetManager& manager() { return processor->presetManager; }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor->apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    void setPlain (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float plain (const juce::String& id) { return processor->apvts.getRawParameterValue (id)->load(); }

    /** Every parameter's normalised value, bypass included. */
    std::map<juce::String, float> allValues()
    {
        std::map<juce::String, float> values;
        for (auto* p : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                values[ranged->getParameterID()] = ranged->getValue();
        return values;
    }

    /** Moves every parameter, bypass included, away from its default. */
    void scrambleAllParameters()
    {
        for (auto* p : processor->getParameters())
            p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
    }

    std::unique_ptr<SorvaneAudioProcessor> processor;
};
