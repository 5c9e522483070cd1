#include "editor/GuiTestTools.h"
#include "editor/PresetPlaque.h"
#include "presets/FactoryPresets.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "standalone/MidiLearnOverlay.h"

#include <gtest/gtest.h>

#include <set>

using namespace GuiTestTools;

namespace
{
/** The plugin's editor inside a window, below a bar as the standalone shows it, with the MIDI learn
    layer over it. */
class MidiLearnTest : public ::testing::Test
{
protected:
    static constexpr int barHeight = 30;

    MidiLearnTest() : control (settings, [] { return false; }), editor (processor.createEditor())
    {
        control.attach (processor.apvts, processor.presetManager);
        window.setSize (editor->getWidth() * 2, editor->getHeight() * 2);
        window.addAndMakeVisible (*editor);
        editor->setTopLeftPosition (0, barHeight);
        addToDesktop (window);
        overlay = std::make_unique<MidiLearnOverlay> (*editor, control);
    }

    ~MidiLearnTest() override
    {
        overlay.reset();
        processor.editorBeingDeleted (editor.get());
    }

    juce::Component& controlFor (const juce::String& id)
    {
        for (auto* found : overlay->findControls())
            if (found->getComponentID() == id)
                return *found;
        throw std::invalid_argument (id.toStdString());
    }

    /** A click through the window, at the centre of a control as the user sees it. */
    void click (const juce::String& id)
    {
        auto& target = controlFor (id);
        const auto centre = window.getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat());
        windowMouse (window, centre, juce::ModifierKeys::leftButtonModifier);
        windowMouse (window, centre);
        pumpMessages();
    }

    void moveController (int channel, int number, int value)
    {
        control.handle (juce::MidiMessage::controllerEvent (channel, number, value), MidiControl::Source::alsa);
    }

    float plain (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    juce::PropertySet settings;
    SorvaneAudioProcessor processor;
    MidiControl control;
    juce::Component window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<MidiLearnOverlay> overlay;
};

/** The first component of a type anywhere under `parent`, or null. */
template <typename T>
T* findInTree (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<T*> (child); found != nullptr || (found = findInTree<T> (*child)) != nullptr)
            return found;
    return nullptr;
}

std::set<juce::String> idsOf (const std::vector<juce::Component*>& controls)
{
    std::set<juce::String> ids;
    for (auto* found : controls)
        ids.insert (found->getComponentID());
    return ids;
}
} // namespace

// The standalone finds the editor's controls through their component IDs alone: every parameter
// with a control carries its ID, and a knob that changes its parameter changes its ID.
TEST_F (MidiLearnTest, EveryControlCarriesItsParametersID)
{
    std::set<juce::String> expected;
    for (const auto* id : ParamId::all)
        expected.insert (id);
    // No control: the legacy filter switch, and the note values while their modules run free.
    for (const auto* id : { ParamId::filterMode, ParamId::tremDiv, ParamId::echoDiv })
        expected.erase (id);

    const auto controls = overlay->findControls();
    EXPECT_EQ (idsOf (controls), expected);
    EXPECT_EQ (controls.size(), expected.size());

    processor.apvts.getParameter (ParamId::tremSync)->setValueNotifyingHost (1.0f);
    pumpMessages();
    const auto synced = idsOf (overlay->findControls());
    EXPECT_EQ (synced.count (ParamId::tremDiv), 1u);
    EXPECT_EQ (synced.count (ParamId::tremRate), 0u);
}

TEST_F (MidiLearnTest, ClickingAControlThenMovingAControllerBindsThem)
{
    EXPECT_FALSE (overlay->isVisible()); // nothing bound, nothing to show

    control.setLearning (true);
    EXPECT_TRUE (overlay->isVisible());

    // In learn mode a click arms the control instead of working it.
    const auto fuzzWasOn = plain (ParamId::fuzzOn);
    click (ParamId::fuzzOn);
    EXPECT_EQ (control.getArmed(), ParamId::fuzzOn);
    EXPECT_EQ (plain (ParamId::fuzzOn), fuzzWasOn);

    click (ParamId::volume);
    EXPECT_EQ (control.getArmed(), ParamId::volume);
    moveController (1, 7, 90);
    EXPECT_EQ (control.getBindings().parameterFor ({ 1, 7 }), ParamId::volume);

    // The controller moves the knob and its parameter.
    moveController (1, 7, 0);
    pumpMessages();
    EXPECT_FLOAT_EQ (plain (ParamId::volume), -24.0f);
    EXPECT_DOUBLE_EQ (dynamic_cast<juce::Slider&> (controlFor (ParamId::volume)).getValue(), -24.0);

    // The footswitch on the start/stop key.
    click (ParamId::bypass);
    moveController (1, 64, 127);
    moveController (1, 64, 127);
    EXPECT_EQ (plain (ParamId::bypass), 1.0f);

    click (ParamId::echoMix);
    writeSnapshot (window.createComponentSnapshot (window.getLocalBounds()), "midi-learn");

    // Escape ends the mode; the marks stay, and clicks reach the controls again.
    EXPECT_TRUE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (control.isLearning());
    EXPECT_TRUE (overlay->isVisible());
    click (ParamId::fuzzOn);
    EXPECT_NE (plain (ParamId::fuzzOn), fuzzWasOn);
}

// A program change loads its preset through the preset manager, as the plaque's own menu does, and
// the plaque shows it.
TEST_F (MidiLearnTest, ProgramChangeShowsItsPresetOnThePlaque)
{
    auto* plaque = findInTree<PresetPlaque> (*editor);
    ASSERT_NE (plaque, nullptr);
    const auto fourth = juce::String::fromUTF8 (getFactoryPresets()[3].name);
    ASSERT_NE (plaque->getShownName(), fourth);

    control.handle (juce::MidiMessage::programChange (1, 3), MidiControl::Source::alsa);
    for (int i = 0; i < 100 && plaque->getShownName() != fourth; ++i)
        pumpFor (10);
    EXPECT_EQ (plaque->getShownName(), fourth);
}

// The editor scales its face to its size, and a host may scale the editor itself through a
// transform: clicks find the control under the pointer and the marks are drawn on their controls as
// the user sees them.
TEST_F (MidiLearnTest, ClicksAndMarksFollowTheEditorUnderATransform)
{
    editor->setSize (editor->getWidth() * 5 / 4, editor->getHeight() * 5 / 4);
    editor->setTransform (juce::AffineTransform::scale (1.5f).translated (12.0f, 5.0f));
    pumpMessages();

    control.setLearning (true);
    for (const auto* id : { ParamId::volume, ParamId::bypass, ParamId::ttPitch, ParamId::echoStereo })
    {
        click (id);
        EXPECT_EQ (control.getArmed(), id);
        moveController (2, static_cast<int> (ParamId::indexOf (id)), 127);
    }
    control.setLearning (false);
    pumpMessages();

    const auto picture = window.createComponentSnapshot (window.getLocalBounds());
    const juce::Colour markColour { 0xff43d9a3 };
    for (const auto* id : { ParamId::volume, ParamId::bypass, ParamId::ttPitch, ParamId::echoStereo })
    {
        auto& target = controlFor (id);
        const auto mark = overlay->markOf (target);
        EXPECT_TRUE (overlay->areaOf (target).contains (mark)) << id;

        const auto seen = window.getLocalPoint (overlay.get(), mark.getCentre()).roundToInt();
        const auto pixel = picture.getPixelAt (seen.x, seen.y);
        EXPECT_LT (
            std::abs (pixel.getGreen() - markColour.getGreen()) + std::abs (pixel.getRed() - markColour.getRed()), 24)
            << id << " at " << seen.toString();
    }

    // A control nobody bound has no mark.
    const auto unbound = window.getLocalPoint (overlay.get(), overlay->markOf (controlFor (ParamId::wear)).getCentre());
    EXPECT_NE (picture.getPixelAt (juce::roundToInt (unbound.x), juce::roundToInt (unbound.y)), markColour);
}

// Controls may sit in containers of their own under a transform (a scaled inner layer, a module's
// component): the layer finds and marks them where they are drawn, not where their bounds say.
TEST (MidiLearnOverlay, FindsAndMarksControlsInsideATransformedContainer)
{
    juce::PropertySet settings;
    MidiControl control (settings, [] { return false; });
    juce::Component editor, layer;
    juce::Slider knob;
    editor.setSize (400, 300);
    layer.setBounds (0, 0, 200, 150);
    layer.setTransform (juce::AffineTransform::scale (2.0f));
    knob.setBounds (50, 40, 20, 20);
    knob.setComponentID (ParamId::volume);
    editor.addAndMakeVisible (layer);
    layer.addAndMakeVisible (knob);
    MidiLearnOverlay overlay (editor, control);

    EXPECT_EQ (overlay.areaOf (knob), juce::Rectangle<float> (100.0f, 80.0f, 40.0f, 40.0f));
    EXPECT_EQ (overlay.markOf (knob).getTopRight(), juce::Point<float> (140.0f, 80.0f));
    EXPECT_EQ (overlay.controlAt ({ 135.0f, 115.0f }), &knob);
    EXPECT_EQ (overlay.controlAt ({ 60.0f, 50.0f }), nullptr); // where the knob would be unscaled
}
