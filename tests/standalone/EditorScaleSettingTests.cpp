#include "editor/GuiTestTools.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "standalone/EditorScaleSetting.h"

#include <gtest/gtest.h>

TEST (EditorScaleSetting, TheAppOpensAtTheScaleItWasLeftAt)
{
    SorvaneAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto& ours = dynamic_cast<SorvaneAudioProcessorEditor&> (*editor);
    juce::PropertySet settings;

    // Nothing remembered yet: the editor's own size.
    EditorScaleSetting::restore (&settings, &processor);
    EXPECT_EQ (ours.getScale(), 1.0f);

    ours.setScale (1.5f);
    EditorScaleSetting::store (&settings, &processor);
    ours.setScale (1.0f);
    EditorScaleSetting::restore (&settings, &processor);
    EXPECT_FLOAT_EQ (ours.getScale(), 1.5f);
    EXPECT_EQ (ours.getBounds(), juce::Rectangle<int> (0, 0, 1410, 840));

    // A settings file edited by hand or damaged: what is no scale is ignored, what is outside the
    // editor's range is brought into it.
    const std::pair<const char*, float> values[] = {
        { "3", 2.0f },   { "0.1", 0.75f },  { "1.25", 1.25f }, { "abc", 1.0f }, { "-1.5", 1.0f },    { "nan", 1.0f },
        { "inf", 1.0f }, { "1e400", 1.0f }, { "", 1.0f },      { "0", 1.0f },   { " 1.75 ", 1.75f },
    };
    for (auto [text, expected] : values)
    {
        SCOPED_TRACE (text);
        ours.setScale (1.0f);
        settings.setValue ("editorScale", text);
        EditorScaleSetting::restore (&settings, &processor);
        EXPECT_FLOAT_EQ (ours.getScale(), expected);
    }

    // Without settings, or without an editor, nothing happens.
    EditorScaleSetting::restore (nullptr, &processor);
    EditorScaleSetting::store (nullptr, &processor);
    editor.reset();
    EditorScaleSetting::restore (&settings, &processor);
    EditorScaleSetting::store (&settings, &processor);
    EditorScaleSetting::restore (&settings, nullptr);
}
