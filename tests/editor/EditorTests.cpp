/*
 * Tests the plugin editor as a whole, on a real processor and with its real widgets. A typical
 * test sets parameters, opens the editor, drives widgets with synthetic mouse, key or click
 * events, and compares parameters, widget state, bounds or rendered pixels with expected values.
 * EditorTestAccess reaches the private widgets by parameter ID, and the layout tables hold the
 * expected geometry in the face's own coordinates. Button clicks and the removal of closed value
 * editors are deferred, so those tests pump the message queue before they look at the result.
 */
#include "editor/GuiTestTools.h"
#include "editor/PluginEditor.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace GuiTestTools;
using Rect = juce::Rectangle<int>;

/** Reaches the editor's widgets by the parameter each one was first bound to. */
struct EditorTestAccess
{
    using Editor = SorvaneAudioProcessorEditor;

    // Module knobs are matched by the ID in the module's spec, which stays the same when tempo
    // sync binds the knob to another parameter: "tremRate" still finds the knob while it shows the
    // note value. Master knobs are matched by component ID. An unknown ID throws, which fails the
    // test with the ID as its message.
    static Knob& knob (Editor& e, const juce::String& id)
    {
        for (auto& module : e.modules)
            for (int k = 0; k < 3; ++k)
                if (id == module->getSpec().knobs[(size_t) k].paramID)
                    return module->getKnob (k);
        for (auto& knob : e.masterKnobs)
            if (knob->getComponentID() == id)
                return *knob;
        throw std::invalid_argument (id.toStdString());
    }

    /** The module whose `…On` parameter, option row, selector or sync lamp is `id`. */
    static PedalModule& module (Editor& e, const juce::String& id)
    {
        for (auto& module : e.modules)
        {
            const auto& spec = module->getSpec();
            // A module need not have all four of these controls, and an absent one has a null ID,
            // so null is ruled out before the comparison.
            for (const char* ownID :
                 { spec.onID, spec.options.control.paramID, spec.selector.paramID, spec.sync.paramID })
                if (ownID != nullptr && id == ownID)
                    return *module;
        }
        throw std::invalid_argument (id.toStdString());
    }

    // Any of the IDs accepted by module() will do here, since the lookup finds the module first
    // and then asks it for its selector.
    static Selector& selector (Editor& e, const juce::String& id) { return module (e, id).getSelector(); }
    // The cast is to a reference, so asking for a module whose options are of another kind, such
    // as "echoStereo", throws std::bad_cast instead of giving a null.
    static SwitchRow& switchRow (Editor& e, const juce::String& id)
    {
        return dynamic_cast<SwitchRow&> (module (e, id).getOptions());
    }
    static ChoiceRow& choiceRow (Editor& e) { return dynamic_cast<ChoiceRow&> (module (e, "echoStereo").getOptions()); }
    // Call this just for modules with a tempo sync toggle: getSync() returns null for the others,
    // and the result is dereferenced here.
    static SyncToggle& sync (Editor& e, const juce::String& id) { return *module (e, id).getSync(); }

    /** Where `c` lies on the face. */
    static juce::Rectangle<int> inFace (Editor& e, juce::Component& c)
    {
        // The bounds are relative to the parent, so the conversion starts from the parent and not
        // from the control itself. The result is in face units, which stay the same when the
        // editor is scaled.
        return e.face.getLocalArea (c.getParentComponent(), c.getBounds());
    }

    // Null when no value is being typed. The editor keeps ownership, and a new double-click puts
    // another object here, so fetch the pointer again after each one.
    static juce::TextEditor* valueEditor (Editor& e) { return e.valueEditor.get(); }
    static juce::Component& face (Editor& e) { return e.face; }
    static juce::Rectangle<float> headerArea (Editor& e) { return e.headerArea; }
    static juce::Rectangle<float> pedalArea (Editor& e) { return e.pedalArea; }
    static juce::Rectangle<float> masterArea (Editor& e) { return e.masterArea; }
    static const FuzzLookAndFeel& lookAndFeel (Editor& e) { return e.lookAndFeel; }
};

using Access = EditorTestAccess;

namespace
{
// Owns the processor and at most one editor kept open between calls. The editor is not created up
// front, so that a test can set parameters first and see what a freshly opened editor makes of
// them.
class EditorTest : public ::testing::Test
{
protected:
    ~EditorTest() override
    {
        // The editor goes first and the queue is pumped afterwards, so that callbacks it left
        // pending run while the processor still exists.
        editor.reset();
        pumpMessages();
    }

    SorvaneAudioProcessorEditor& open()
    {
        // With an editor already open, the new one would be built before the old one is destroyed;
        // a test that opens several in turn resets this pointer in between.
        editor = std::make_unique<SorvaneAudioProcessorEditor> (processor);
        return *editor;
    }

    // Takes the value in the parameter's own units, for instance 2500 for a filter frequency in
    // hertz, and normalises it for the host call. It opens no change gesture, so it leaves the
    // gesture counts alone. The ID must name an existing parameter.
    void setParam (const juce::String& id, float plain)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    // Reads the value in plain units, not normalised to 0..1, so it can be compared directly with
    // what was passed to setParam.
    float param (const juce::String& id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    // Calls the handler directly, with no press or release before it, so gestures counted
    // afterwards come from the value editor and not from the knob.
    void doubleClick (ValueSlider& knob)
    {
        knob.mouseDoubleClick (mouseEvent (knob, { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    }

    void press (juce::TextEditor& text, int keyCode) { text.keyPressed (juce::KeyPress (keyCode)); }

    // Takes the distance in pixels, positive for up; y grows downwards, hence the minus signs. The
    // movement comes in two steps, half way and then all the way, each reported with the original
    // press point. The release carries no modifiers because the button is already up by then.
    void dragKnob (ValueSlider& knob, float upwards)
    {
        const juce::Point<float> start (24.0f, 24.0f);
        knob.mouseDown (mouseEvent (knob, start));
        knob.mouseDrag (mouseEvent (knob, start.translated (0.0f, -0.5f * upwards),
                                    juce::ModifierKeys::leftButtonModifier, 1, start));
        knob.mouseDrag (
            mouseEvent (knob, start.translated (0.0f, -upwards), juce::ModifierKeys::leftButtonModifier, 1, start));
        knob.mouseUp (mouseEvent (knob, start.translated (0.0f, -upwards), {}, 1, start));
    }

    SorvaneAudioProcessor processor;
    std::unique_ptr<SorvaneAudioProcessorEditor> editor;
};

// Top edges of the four modules. They stand 122 apart, which is also a module's height, so the
// modules touch without a gap.
constexpr int blockTops[] = { 36, 158, 280, 402 };
// Left edge and width of the five columns in a module's controls row: options, three knobs,
// selector. Each column begins where the one before it ends, as in 426 + 70 = 496, and the last
// ends at 666 + 72 = 738, the module's right edge.
constexpr std::pair<int, int> cells[] = { { 426, 70 }, { 496, 57 }, { 553, 56 }, { 609, 57 }, { 666, 72 } };

// What the tests expect of one module, named by parameter IDs so that the widgets can be looked up
// through EditorTestAccess.
struct ModuleLayout
{
    const char* onId;
    const char* title;
    const char* firstCell;
    const char* knobs[3];
    const char* selector;
    // Null for a module without tempo sync; the tests check this before they look up a toggle.
    const char* sync;
};

// Listed from top to bottom, because the layout test uses one index for this table and for
// blockTops.
const ModuleLayout moduleLayouts[] = {
    { "fuzzOn", "FUZZ", "fuzzType", { "fuzz", "fuzzTone", "fuzzBlend" }, "fuzzOctave", nullptr },
    { "tremOn", "TREMOLO", "tremShape", { "tremRate", "tremDepth", "tremStereo" }, "tremHarmonic", "tremSync" },
    { "echoOn", "TAPE ECHO", "echoStereo", { "echoTime", "echoRepeats", "echoMix" }, "echoHold", "echoSync" },
    { "verbOn", "REVERB", "verbType", { "verbDecay", "verbTone", "verbMix" }, "verbPreDelay", nullptr },
};

// Listed from top to bottom; the layout test derives each knob's row from its position here.
const char* const masterKnobs[] = { "highPass", "lowPass", "tone", "wear", "volume" };
} // namespace

//==============================================================================
TEST_F (EditorTest, LayoutAtTheFixedSize)
{
    auto& e = open();
    EXPECT_EQ (e.getWidth(), 940);
    EXPECT_EQ (e.getHeight(), 560);
    EXPECT_EQ (Access::headerArea (e), juce::Rectangle<float> (24, 28, 372, 50));
    EXPECT_EQ (Access::pedalArea (e), juce::Rectangle<float> (414, 26, 336, 508));
    EXPECT_EQ (Access::masterArea (e), juce::Rectangle<float> (766, 26, 150, 508));

    for (int m = 0; m < 4; ++m)
    {
        const auto& layout = moduleLayouts[m];
        const auto top = blockTops[m];
        SCOPED_TRACE (layout.title);
        auto& module = Access::module (e, layout.onId);
        EXPECT_EQ (module.getBounds(), Rect (426, top, 312, 122));
        EXPECT_EQ (module.getParentComponent(), &Access::face (e));

        // Header: the switch centred and sized to its title, the sync toggle 14 inside the right edge.
        const auto switchWidth =
            (int) std::ceil (PedalFonts::stringWidth (ModuleSwitch::titleFont(), layout.title) + 26.0f);
        // The padding alone is 26, so a width above 40 proves that the title measured more than 14
        // pixels. Had the font measured as nothing, both sides of the next check could agree on a
        // wrong width.
        EXPECT_GT (switchWidth, 40);
        EXPECT_EQ (Access::inFace (e, module.getToggle()),
                   Rect (426 + (312 - switchWidth) / 2, top + 6, switchWidth, 20));
        EXPECT_EQ (module.getToggle().getButtonText(), layout.title);
        if (layout.sync != nullptr)
        {
            auto& sync = Access::sync (e, layout.sync);
            const auto width = sync.getIdealWidth();
            EXPECT_EQ (width, (int) std::ceil (SyncButton::font().getStringWidthFloat ("SYNC") + 18.0f));
            // The module's right edge is at 738, and 14 less gives 724. The toggle is as wide as
            // its text needs, so its left edge is worked out from the right.
            EXPECT_EQ (Access::inFace (e, sync), Rect (724 - width, top + 8, width, 16));
        }
        else
        {
            EXPECT_EQ (module.getSync(), nullptr);
        }

        // Controls row: switch or choice, three knobs with their captions, the selector.
        const auto rowY = top + 28;
        const auto cell0 = Rect (426, rowY, 70, 90);
        auto& options = module.getOptions();
        EXPECT_EQ (Access::inFace (e, options), cell0);
        // Tape echo, at index 2, has a three-way choice that is 54 wide, while the others have a
        // switch 46 wide. Both are centred in the 70-wide cell: 426 + (70 - 54) / 2 = 434 and 426
        // + (70 - 46) / 2 = 438.
        if (m == 2)
            EXPECT_EQ (Access::inFace (e, options.getSwitch()), Rect (434, top + 47, 54, 22));
        else
            EXPECT_EQ (Access::inFace (e, options.getSwitch()), Rect (438, top + 47, 46, 22));

        for (int k = 0; k < 3; ++k)
        {
            // Column 0 belongs to the options, so knob k sits in column k + 1.
            const auto [cellX, cellW] = cells[k + 1];
            auto& knob = Access::knob (e, layout.knobs[k]);
            // The division is between integers and rounds down. For the first knob of a module,
            // 496 + (57 - 48) / 2 gives 496 + 4 = 500.
            EXPECT_EQ (Access::inFace (e, knob), Rect (cellX + (cellW - 48) / 2, top + 40, 48, 48)) << layout.knobs[k];
            EXPECT_EQ (Access::inFace (e, knob.getCaption()), Rect (cellX, top + 100, cellW, 18)) << layout.knobs[k];
            EXPECT_EQ (knob.getCaption().getParentComponent(), &module);
        }

        EXPECT_EQ (Access::inFace (e, Access::selector (e, layout.selector)), Rect (666, rowY, 72, 90));
    }

    for (int i = 0; i < 5; ++i)
    {
        // A row is a 70-high knob with its 18-high caption directly below, which makes the step
        // 88. The last knob therefore starts at 70 + 88 * 4 = 422.
        const auto rowY = 70 + 88 * i;
        auto& knob = Access::knob (e, masterKnobs[i]);
        EXPECT_EQ (knob.getBounds(), Rect (806, rowY, 70, 70)) << masterKnobs[i];
        EXPECT_EQ (knob.getCaption().getBounds(), Rect (776, rowY + 70, 130, 18)) << masterKnobs[i];
    }
}

TEST_F (EditorTest, CaptionsAndTooltipsAtRest)
{
    auto& e = open();
    const std::pair<const char*, const char*> knobs[] = {
        { "fuzz", "FUZZ" },          { "fuzzTone", "TONE" },     { "fuzzBlend", "BLEND" }, { "tremRate", "RATE" },
        { "tremDepth", "DEPTH" },    { "tremStereo", "STEREO" }, { "echoTime", "TIME" },   { "echoRepeats", "REPEATS" },
        { "echoMix", "MIX" },        { "verbDecay", "DECAY" },   { "verbTone", "TONE" },   { "verbMix", "MIX" },
        { "highPass", "HIGH PASS" }, { "lowPass", "LOW PASS" },  { "tone", "TONE" },       { "wear", "WEAR" },
        { "volume", "VOLUME" },
    };
    // Every knob explains itself, and every tooltip reads alike: the control's full name (as the
    // host names its parameter), a colon, what it does; a percentage with a space before "%".
    const auto checkTooltip = [&] (ValueSlider& knob, const juce::String& paramID)
    {
        const auto tooltip = knob.getTooltip();
        const auto name = processor.apvts.getParameter (paramID)->getName (100);
        EXPECT_TRUE (tooltip.startsWith (name + ": ")) << tooltip;
        // Beyond the name there are two characters for the colon and space, so this asks for at
        // least 11 characters of explanation.
        EXPECT_GT (tooltip.length(), name.length() + 12) << tooltip;
        // Starts at 1 because each character is compared with the one before it. "50 %" passes,
        // "50%" does not.
        for (int i = 1; i < tooltip.length(); ++i)
            EXPECT_FALSE (tooltip[i] == '%' && juce::CharacterFunctions::isDigit (tooltip[i - 1])) << tooltip;
    };
    for (auto [id, caption] : knobs)
    {
        SCOPED_TRACE (id);
        auto& knob = Access::knob (e, id);
        EXPECT_EQ (knob.getCaption().getText(), caption);
        checkTooltip (knob, id);
        // Both start as true, so the check below passes only if the call itself reports false for
        // each. A caption that took clicks would get in the way of the mouse events meant for
        // other widgets.
        bool clicksSelf = true, clicksChildren = true;
        knob.getCaption().getInterceptsMouseClicks (clicksSelf, clicksChildren);
        EXPECT_FALSE (clicksSelf || clicksChildren);
    }
    EXPECT_EQ (Access::knob (e, "fuzzTone").getTooltip(),
               "Fuzz Tone: dark and woolly to bright and fizzy (fuzz only, not the clean blend)");

    // A knob that tempo sync binds to the note value says so.
    setParam ("tremSync", 1.0f);
    setParam ("echoSync", 1.0f);
    // The knob is looked up by its free parameter, but the tooltip has to begin with the name of
    // the note parameter that it now controls.
    checkTooltip (Access::knob (e, "tremRate"), "tremDiv");
    checkTooltip (Access::knob (e, "echoTime"), "echoDiv");

    // Selectors: the accessibility title is the tooltip up to its colon.
    const std::pair<const char*, const char*> selectors[] = { { "fuzzOctave", "Octave" },
                                                              { "tremHarmonic", "Harmonic" },
                                                              { "echoHold", "Hold" },
                                                              { "verbPreDelay", "Pre-delay" } };
    for (auto [id, title] : selectors)
    {
        auto& selector = Access::selector (e, id);
        EXPECT_EQ (selector.getTitle(), title);
        EXPECT_TRUE (selector.getTooltip().startsWith (juce::String (title) + ": "));
        EXPECT_EQ (selector.options, juce::StringArray ({ "Off", "On" }));
    }

    auto& fuzzType = Access::switchRow (e, "fuzzType").getSlide();
    EXPECT_EQ (fuzzType.getTitle(), "Fuzz Type: Germanium / Silicon");
    EXPECT_EQ (fuzzType.getTooltip(), fuzzType.getTitle());
    EXPECT_EQ (Access::switchRow (e, "fuzzType").getCaption(), "TYPE");
    EXPECT_EQ (Access::switchRow (e, "verbType").getOptionText (1), "PLATE");
    EXPECT_EQ (Access::choiceRow (e).getChoices(), juce::StringArray ({ "Classic", "Wide", "Ping-Pong" }));
    EXPECT_EQ (Access::module (e, "echoOn").getToggle().getTooltip(), "Switch tape echo on / off");
}

//==============================================================================
TEST_F (EditorTest, DefaultsOpenWithTremoloAndTapeEchoDimmed)
{
    auto& e = open();

    for (const auto& layout : moduleLayouts)
    {
        // The two modules that are on by default. The expectations in this loop all follow from
        // this one flag.
        const bool on = juce::String (layout.onId) == "fuzzOn" || juce::String (layout.onId) == "verbOn";
        SCOPED_TRACE (layout.title);
        EXPECT_EQ (Access::module (e, layout.onId).isOn(), on);
        EXPECT_EQ (Access::module (e, layout.onId).getToggle().getToggleState(), on);

        for (auto* id : layout.knobs)
        {
            auto& knob = Access::knob (e, id);
            EXPECT_EQ (knob.isDimmed(), ! on) << id;
            // A dimmed caption keeps its colour and takes an alpha of 0x8c, which is 140 of 255 or
            // about 0.55. The other widgets are faded as whole components, to 0.6.
            EXPECT_EQ (knob.getCaption().findColour (juce::Label::textColourId),
                       on ? PedalColours::panelLabel : PedalColours::panelLabel.withAlpha ((juce::uint8) 0x8c))
                << id;
        }

        const float alpha = on ? 1.0f : 0.6f;
        EXPECT_NEAR (Access::selector (e, layout.selector).getAlpha(), alpha, 0.005f);
        if (layout.sync != nullptr)
        {
            EXPECT_NEAR (Access::sync (e, layout.sync).getAlpha(), alpha, 0.005f);
        }
    }
    EXPECT_NEAR (Access::switchRow (e, "tremShape").getSwitch().getAlpha(), 0.6f, 0.005f);
    EXPECT_NEAR (Access::choiceRow (e).getSwitch().getAlpha(), 0.6f, 0.005f);
    EXPECT_NEAR (Access::switchRow (e, "fuzzType").getSwitch().getAlpha(), 1.0f, 0.005f);

    // Master knobs belong to no module.
    for (auto* id : masterKnobs)
        EXPECT_FALSE (Access::knob (e, id).isDimmed()) << id;

    // Switching a module on from anywhere lifts the dimming; off brings it back.
    setParam ("tremOn", 1.0f);
    // The queue is not pumped after setParam here, so the dimming has to be updated within the
    // parameter change itself.
    EXPECT_FALSE (Access::knob (e, "tremDepth").isDimmed());
    EXPECT_NEAR (Access::sync (e, "tremSync").getAlpha(), 1.0f, 0.005f);
    EXPECT_EQ (Access::knob (e, "tremDepth").getCaption().findColour (juce::Label::textColourId),
               PedalColours::panelLabel);
    setParam ("fuzzOn", 0.0f);
    EXPECT_TRUE (Access::knob (e, "fuzzBlend").isDimmed());
    EXPECT_NEAR (Access::switchRow (e, "fuzzType").getSwitch().getAlpha(), 0.6f, 0.005f);
}

TEST_F (EditorTest, ControlsFollowTheirParameters)
{
    // Values set before opening test what the editor reads as it is built; the second group, set
    // further down, tests that an open editor follows along. Several parameters appear in both
    // groups with different values, so a control stuck at its first reading is noticed.
    setParam ("fuzzOctave", 1.0f);
    setParam ("echoStereo", 2.0f);
    setParam ("verbType", 1.0f);
    auto& e = open();

    EXPECT_EQ (Access::selector (e, "fuzzOctave").index, 1);
    EXPECT_EQ (Access::selector (e, "echoHold").index, 0);
    EXPECT_EQ (Access::choiceRow (e).getIndex(), 2);
    // The row and the switch inside it each report an index, and the two have to agree.
    EXPECT_EQ (Access::choiceRow (e).getChoice().index, 2);
    EXPECT_EQ (Access::switchRow (e, "verbType").getIndex(), 1);
    EXPECT_TRUE (Access::switchRow (e, "verbType").getSlide().getToggleState());
    EXPECT_EQ (Access::switchRow (e, "fuzzType").getIndex(), 0);
    // This one was not set above, so the knob shows the parameter's default.
    EXPECT_DOUBLE_EQ (Access::knob (e, "echoTime").getValue(), 320.0);

    setParam ("fuzzOctave", 0.0f);
    setParam ("echoStereo", 1.0f);
    setParam ("fuzzType", 1.0f);
    setParam ("lowPass", 2500.0f);
    EXPECT_EQ (Access::selector (e, "fuzzOctave").index, 0);
    EXPECT_EQ (Access::choiceRow (e).getIndex(), 1);
    EXPECT_EQ (Access::switchRow (e, "fuzzType").getIndex(), 1);
    EXPECT_TRUE (Access::switchRow (e, "fuzzType").getSlide().getToggleState());
    EXPECT_DOUBLE_EQ (Access::knob (e, "lowPass").getValue(), 2500.0);
}

//==============================================================================
TEST_F (EditorTest, SyncSwapsTheKnobBetweenFreeAndNoteValues)
{
    // Each case pairs the sync switch with the two parameters that share one knob, and gives both
    // a value of their own to tell them apart.
    const struct
    {
        const char *syncId, *knobId, *noteId, *freeCaption;
        float freeValue;
        int noteIndex;
    } cases[] = {
        { "tremSync", "tremRate", "tremDiv", "RATE", 7.0f, 8 },
        { "echoSync", "echoTime", "echoDiv", "TIME", 500.0f, 10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.syncId);
        setParam (c.knobId, c.freeValue);
        setParam (c.noteId, (float) c.noteIndex);
        setParam (c.syncId, 1.0f);
        auto& e = open();
        auto& knob = Access::knob (e, c.knobId);

        // Synced from the start: the knob shows and moves the note value.
        EXPECT_EQ (knob.getCaption().getText(), "NOTE");
        EXPECT_EQ (knob.getName(), "Note");
        EXPECT_EQ (knob.getComponentID(), c.noteId);
        EXPECT_DOUBLE_EQ (knob.getValue(), (double) c.noteIndex);
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), NoteDiv::table()[(size_t) c.noteIndex].text);
        // The knob's range changes along with its parameter: it now runs up to the highest index
        // of the note table instead of the free range.
        EXPECT_DOUBLE_EQ (knob.getMaximum(), 12.0);
        // The double-click value has to be swapped too, or a reset while synced would use the
        // default of the free parameter. The default is stored normalised and is converted to
        // plain units for the comparison.
        EXPECT_DOUBLE_EQ (knob.getDoubleClickReturnValue(),
                          (double) processor.apvts.getParameter (c.noteId)->convertFrom0to1 (
                              processor.apvts.getParameter (c.noteId)->getDefaultValue()));

        // An upward drag has to raise the note index and leave the hidden free value exactly as it
        // was.
        dragKnob (knob, 60.0f);
        const auto movedNote = param (c.noteId);
        EXPECT_GT (movedNote, (float) c.noteIndex);
        EXPECT_FLOAT_EQ (param (c.knobId), c.freeValue);

        // Sync off (here through the toggle): back to the free value it had kept.
        Access::sync (e, c.syncId).triggerClick();
        // triggerClick posts a message and returns, so the parameter has not changed until the
        // queue is pumped.
        pumpMessages();
        EXPECT_EQ (param (c.syncId), 0.0f);
        EXPECT_EQ (knob.getCaption().getText(), c.freeCaption);
        EXPECT_NEAR (knob.getValue(), c.freeValue, 1e-3);
        EXPECT_FLOAT_EQ (param (c.knobId), c.freeValue);
        // Switching back must not write to the note parameter either; the moved note is expected
        // again when sync returns below.
        EXPECT_FLOAT_EQ (param (c.noteId), movedNote);

        // And on again from the host.
        setParam (c.syncId, 1.0f);
        EXPECT_EQ (knob.getCaption().getText(), "NOTE");
        EXPECT_DOUBLE_EQ (knob.getValue(), (double) movedNote);
        EXPECT_FLOAT_EQ (param (c.knobId), c.freeValue);

        // Closes this case's editor and runs what it left queued, so that the next case opens its
        // own with no other editor around.
        editor.reset();
        pumpMessages();
    }
}

//==============================================================================
TEST_F (EditorTest, InlineValueEditorSitsOverTheCaptionWithTheValueSelected)
{
    auto& e = open();
    auto& knob = Access::knob (e, "lowPass");
    doubleClick (knob);

    auto* text = Access::valueEditor (e);
    ASSERT_NE (text, nullptr);
    EXPECT_TRUE (text->isVisible());
    EXPECT_EQ (text->getParentComponent(), &Access::face (e));
    EXPECT_EQ (text->getText(), "20.0 kHz");
    // With the whole text selected, the first key typed replaces the old value.
    EXPECT_EQ (text->getHighlightedRegion(), juce::Range<int> (0, text->getTotalNumChars()));
    EXPECT_DOUBLE_EQ (knob.getValue(), 20000.0); // the double-click did not reset anything

    // Master caption (776, 228, 130, 18): 124 wide, centred, 20 high.
    EXPECT_EQ (text->getBounds(), Rect (779, 227, 124, 20));

    // A module caption is narrower than 78: the editor keeps its minimum width of 72.
    doubleClick (Access::knob (e, "fuzzTone"));
    // The caption is at x = 553 and 56 wide. Taking 6 off would leave 50, below the minimum, so
    // the editor is 72 wide and centred on the caption: 553 + (56 - 72) / 2 = 545. Its top is one
    // pixel above the caption's, at 135.
    EXPECT_EQ (Access::valueEditor (e)->getBounds(), Rect (557 - 4 + (56 - 72) / 2, 36 + 100 - 1, 72, 20));
}

TEST_F (EditorTest, ReturnAppliesTheTypedTextThroughTheParametersConversion)
{
    // "dark 20" gives 0.4 because the middle, 0.5, reads as flat, and 20 % of the way from there
    // to the dark end at 0 is 0.1. The cases run in one editor, so each starts from the values
    // left by those before it.
    const struct
    {
        const char* id;
        const char* typed;
        float expected;
    } cases[] = {
        { "lowPass", "2.5k", 2500.0f },  // kilo suffix
        { "lowPass", "300", 400.0f },    // clamped into the range
        { "fuzzTone", "dark 20", 0.4f }, // words give the direction
        { "fuzz", "150", 1.0f },         // percent, clamped
        { "fuzz", "abc", 0.0f },         // unreadable reads as zero
        { "volume", "-6", -6.0f },       // the framework's own parsing
        { "tremRate", "7.25", 7.25f },
    };

    auto& e = open();
    GestureCounter gestures (processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + c.typed);
        // Cleared for each case, so that the counts below belong to this one entry alone.
        gestures.reset();
        doubleClick (Access::knob (e, c.id));
        auto* text = Access::valueEditor (e);
        ASSERT_NE (text, nullptr);
        text->setText (c.typed);
        press (*text, juce::KeyPress::returnKey);
        // Lets the closed value editor be removed; the check for null below depends on it.
        pumpMessages();

        EXPECT_NEAR (param (c.id), c.expected, 1e-4f);
        EXPECT_EQ (Access::valueEditor (e), nullptr);
        EXPECT_EQ (gestures.begins (c.id), 1);
        EXPECT_EQ (gestures.ends (c.id), 1);
        // Together with the count for this ID, a total of one shows that no other parameter was
        // touched.
        EXPECT_EQ (gestures.totalBegins(), 1);
    }
}

TEST_F (EditorTest, EscapeOrLosingFocusDiscardsTheTypedText)
{
    auto& e = open();

    doubleClick (Access::knob (e, "fuzz"));
    auto* text = Access::valueEditor (e);
    text->setText ("10");
    press (*text, juce::KeyPress::escapeKey);
    // The pointer can still be used because the closed text editor is not deleted until the queue
    // is pumped. The point is that a Return arriving in that interval must not apply the 10.
    press (*text, juce::KeyPress::returnKey); // arrives after the close: only closes
    pumpMessages();
    // The parameter's default: typing 10 has left no trace.
    EXPECT_FLOAT_EQ (param ("fuzz"), 0.8f);
    EXPECT_EQ (Access::valueEditor (e), nullptr);

    doubleClick (Access::knob (e, "fuzz"));
    text = Access::valueEditor (e);
    text->setText ("10");
    // The handler is called directly, since without a window the text editor has no real keyboard
    // focus to lose.
    text->focusLost (juce::Component::focusChangedByMouseClick);
    pumpMessages();
    EXPECT_FLOAT_EQ (param ("fuzz"), 0.8f);
    EXPECT_EQ (Access::valueEditor (e), nullptr);
}

TEST_F (EditorTest, SecondDoubleClickReplacesTheFirstEditorWithoutApplyingIt)
{
    auto& e = open();

    doubleClick (Access::knob (e, "fuzz"));
    Access::valueEditor (e)->setText ("10");
    doubleClick (Access::knob (e, "fuzzTone"));
    auto* second = Access::valueEditor (e);
    ASSERT_NE (second, nullptr);
    // The text is that of the second knob, which is at its middle value, and not the 10 typed into
    // the first editor.
    EXPECT_EQ (second->getText(), "Flat");
    auto& face = Access::face (e);
    // A higher child index is drawn further in front. The new editor has to be above the captions,
    // because it is laid over one of them.
    EXPECT_GT (face.getIndexOfChildComponent (second),
               face.getIndexOfChildComponent (&Access::knob (e, "volume").getCaption()));

    // Opened again before the stale deletions have run: only the newest editor survives them.
    doubleClick (Access::knob (e, "fuzzBlend"));
    auto* third = Access::valueEditor (e);
    pumpMessages();
    // Comparing the pointer itself proves that the queued deletions of the first two editors did
    // not take the third with them.
    ASSERT_EQ (Access::valueEditor (e), third);
    EXPECT_TRUE (third->isVisible());
    EXPECT_EQ (third->getText(), "100%");
    EXPECT_FLOAT_EQ (param ("fuzz"), 0.8f);

    third->setText ("50");
    press (*third, juce::KeyPress::returnKey);
    pumpMessages();
    EXPECT_FLOAT_EQ (param ("fuzzBlend"), 0.5f);
    // This is the tone's untouched value: its editor was opened and replaced, but nothing was
    // applied from it.
    EXPECT_FLOAT_EQ (param ("fuzzTone"), 0.5f);
}

//==============================================================================
TEST_F (EditorTest, AltClickReturnsAKnobToItsDefault)
{
    setParam ("fuzz", 0.3f);
    setParam ("highPass", 500.0f);
    auto& e = open();

    // The expected values are the parameters' defaults, and the test first moved both knobs away
    // from them.
    for (auto [id, expected] : { std::pair ("fuzz", 0.8f), std::pair ("highPass", 20.0f) })
    {
        auto& knob = Access::knob (e, id);
        // The press carries the button as well as the Alt key, as a real one does. The release
        // further down has just Alt, because the button is up again.
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
        knob.mouseDown (mouseEvent (knob, { 20.0f, 20.0f }, mods));
        knob.mouseUp (mouseEvent (knob, { 20.0f, 20.0f }, juce::ModifierKeys::altModifier));
        EXPECT_FLOAT_EQ (param (id), expected) << id;
    }
}

TEST_F (EditorTest, EveryUserChangeIsOneGesture)
{
    // Moves the tone off its default. Otherwise the Alt-click below would have nothing to reset,
    // and the check that the value changed would fail.
    setParam ("fuzzTone", 0.2f);
    auto& e = open();
    GestureCounter gestures (processor);

    // One action for each kind of control, paired with the single parameter it should change. The
    // actions share one editor and run in this order, so the checks after the loop see their
    // combined result.
    const std::pair<const char*, std::function<void()>> actions[] = {
        { "fuzz", [&] { dragKnob (Access::knob (e, "fuzz"), -40.0f); } },
        { "fuzzTone",
          [&]
          {
              auto& knob = Access::knob (e, "fuzzTone");
              const auto mods =
                  juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
              knob.mouseDown (mouseEvent (knob, { 20.0f, 20.0f }, mods));
              knob.mouseUp (mouseEvent (knob, { 20.0f, 20.0f }, {}));
          } },
        { "fuzzOctave",
          [&]
          {
              auto& selector = Access::selector (e, "fuzzOctave");
              selector.mouseDown (mouseEvent (selector, { 59.0f, 26.0f }));
              selector.mouseUp (mouseEvent (selector, { 59.0f, 26.0f }, {}));
          } },
        { "echoStereo",
          [&]
          {
              auto& choice = Access::choiceRow (e).getChoice();
              // This point lies on the third choice, so the row's index becomes 2, as checked
              // after the loop.
              choice.mouseDown (mouseEvent (choice, { 45.0f, 11.0f }));
              choice.mouseUp (mouseEvent (choice, { 45.0f, 11.0f }, {}));
          } },
        { "tremShape",
          [&]
          {
              Access::switchRow (e, "tremShape").getSlide().triggerClick();
              // The pump belongs to the action: the click is delivered later, and the gesture has
              // to be complete before it is counted.
              pumpMessages();
          } },
        { "echoOn",
          [&]
          {
              Access::module (e, "echoOn").getToggle().triggerClick();
              pumpMessages();
          } },
        { "tremSync",
          [&]
          {
              Access::sync (e, "tremSync").triggerClick();
              pumpMessages();
          } },
        { "volume",
          [&]
          {
              doubleClick (Access::knob (e, "volume"));
              Access::valueEditor (e)->setText ("-3");
              press (*Access::valueEditor (e), juce::KeyPress::returnKey);
              pumpMessages();
          } },
    };

    // Each control has to change its value within exactly one begin and one end. The totals rule
    // out gestures on other parameters, and a missing end would show up as a count of zero.
    for (const auto& [id, action] : actions)
    {
        SCOPED_TRACE (id);
        const auto before = param (id);
        gestures.reset();
        action();
        EXPECT_NE (param (id), before);
        EXPECT_EQ (gestures.begins (id), 1);
        EXPECT_EQ (gestures.ends (id), 1);
        EXPECT_EQ (gestures.totalBegins(), 1);
        EXPECT_EQ (gestures.totalEnds(), 1);
    }

    // The effects of those changes on the editor itself.
    EXPECT_EQ (Access::selector (e, "fuzzOctave").index, 1);
    EXPECT_EQ (Access::choiceRow (e).getIndex(), 2);
    EXPECT_EQ (Access::switchRow (e, "tremShape").getIndex(), 1);
    EXPECT_TRUE (Access::module (e, "echoOn").isOn());
    EXPECT_FALSE (Access::knob (e, "echoMix").isDimmed());
    EXPECT_EQ (Access::knob (e, "tremRate").getCaption().getText(), "NOTE");

    // A press on the segment already selected changes nothing and records nothing.
    gestures.reset();
    auto& choice = Access::choiceRow (e).getChoice();
    // The third choice is already selected from the action above, and this x lies further right on
    // it. The press alone must not open a gesture.
    choice.mouseDown (mouseEvent (choice, { 50.0f, 11.0f }));
    EXPECT_EQ (gestures.totalBegins(), 0);
}

//==============================================================================
TEST_F (EditorTest, CaptionShowsTheValueWhileTheKnobIsTouched)
{
    auto& e = open();
    // This test sends the mouse through the window instead of calling the knob's handlers, so the
    // editor has to be on the desktop first. At the origin, its own coordinates and the screen's
    // coincide.
    e.setTopLeftPosition (0, 0);
    addToDesktop (e);

    auto& knob = Access::knob (e, "fuzz");
    const auto centre = Access::inFace (e, knob).getCentre().toFloat();
    // A point in the header, clear of the knobs, where the mouse can rest without touching one.
    const juce::Point<float> outside (300.0f, 60.0f);
    const auto valueColour = juce::Colour (0xff7a5410);

    windowMouse (e, centre);
    EXPECT_EQ (knob.getCaption().getText(), "80%");
    EXPECT_EQ (knob.getCaption().findColour (juce::Label::textColourId), valueColour);

    windowMouse (e, outside);
    EXPECT_EQ (knob.getCaption().getText(), "FUZZ");
    EXPECT_EQ (knob.getCaption().findColour (juce::Label::textColourId), PedalColours::panelLabel);

    // Held down and dragged off the knob: the value stays on show and follows the drag.
    windowMouse (e, centre);
    // The button goes down over the knob first, so that the movement that follows is a drag that
    // belongs to it.
    windowMouse (e, centre, juce::ModifierKeys::leftButtonModifier);
    windowMouse (e, outside.withY (centre.y + 50.0f), juce::ModifierKeys::leftButtonModifier);
    EXPECT_LT (param ("fuzz"), 0.8f);
    // Compared with the knob's own text instead of a fixed number, because the exact value reached
    // by the drag does not matter here.
    EXPECT_EQ (knob.getCaption().getText(), knob.getTextFromValue (knob.getValue()));
    EXPECT_NE (knob.getCaption().getText(), "FUZZ");
    // No button is held in this event, so it acts as the release. The pointer is already off the
    // knob by then, and the caption has to return to its name.
    windowMouse (e, outside.withY (centre.y + 50.0f));
    EXPECT_EQ (knob.getCaption().getText(), "FUZZ");

    // A dimmed knob's read-out fades like its caption.
    auto& depth = Access::knob (e, "tremDepth");
    // Tremolo is off by default, so its knob is dimmed while still showing its value under the
    // mouse.
    windowMouse (e, Access::inFace (e, depth).getCentre().toFloat());
    EXPECT_EQ (depth.getCaption().getText(), "60%");
    EXPECT_EQ (depth.getCaption().findColour (juce::Label::textColourId), valueColour.withAlpha ((juce::uint8) 0x8c));
    windowMouse (e, outside);

    // Takes the window away before the fixture destroys the editor.
    e.removeFromDesktop();
}

//==============================================================================
namespace
{
// Tells coloured paint, such as brass or a stripe, from the nearly grey plates. The threshold
// itself counts as saturated.
bool isSaturated (juce::Colour c, float atLeast = 0.35f)
{
    return c.getSaturation() >= atLeast;
}
} // namespace

TEST_F (EditorTest, SnapshotAtTheDefaults)
{
    auto& e = open();
    const auto image = render (e);
    const auto file = writeSnapshot (image, "editor-default");
    ASSERT_TRUE (file.existsAsFile());
    // A size limit on the written picture, so that an almost empty image does not pass as a
    // snapshot.
    EXPECT_GT (file.getSize(), 10000);

    // Close-ups at three times the size, for looking at the details.
    // Three caps at the fixed layout: module knobs plain and dimmed, master knobs.
    EXPECT_EQ (Access::lookAndFeel (e).getNumCachedCaps(), 3u);

    writeSnapshot (e.createComponentSnapshot ({ 0, 0, 400, 100 }, true, 3.0f), "editor-header-x3");
    writeSnapshot (e.createComponentSnapshot ({ 414, 26, 336, 254 }, true, 3.0f), "editor-fuzz-tremolo-x3");
    writeSnapshot (e.createComponentSnapshot ({ 414, 270, 502, 290 }, true, 2.0f), "editor-echo-reverb-master-x2");

    // Badge: red, yellow and blue waves from top to bottom on grey.
    const auto red = image.getPixelAt (37, 38), yellow = image.getPixelAt (37, 49), blue = image.getPixelAt (37, 60);
    EXPECT_TRUE (red.getRed() > 180 && red.getGreen() < 120 && red.getBlue() < 90) << red.toString();
    EXPECT_TRUE (yellow.getRed() > 180 && yellow.getGreen() > 150 && yellow.getBlue() < 90) << yellow.toString();
    EXPECT_TRUE (blue.getBlue() > 160 && blue.getRed() < 120) << blue.toString();
    EXPECT_FALSE (isSaturated (image.getPixelAt (28, 32), 0.1f));

    // Knobs of a module that is off are drawn grey-brown; those of a module that is on in brass.
    const auto capOf = [&] (const char* id)
    {
        // Averages an 8 x 8 square instead of trusting one pixel, so that fine shading on the cap
        // carries little weight. The square lies a little up and left of the centre: for the
        // "fuzz" knob, centred on (524, 100), it covers 516 to 524 across and 90 to 98 down.
        return meanColour (image,
                           Access::inFace (e, Access::knob (e, id)).withSizeKeepingCentre (8, 8).translated (-4, -6));
    };
    EXPECT_TRUE (isSaturated (capOf ("fuzz"))) << capOf ("fuzz").toString();
    EXPECT_FALSE (isSaturated (capOf ("tremDepth"), 0.15f)) << capOf ("tremDepth").toString();

    // Header stripes: strong while a module is on, faint but present while it is off.
    const auto stripe = [&] (const char* onId)
    {
        auto& module = Access::module (e, onId);
        // The switch is centred on the stripes' height, and this row is one pixel above its
        // middle. At 40 pixels from the module's left edge, the sample is on the stripe and not on
        // the switch.
        const auto y = Access::inFace (e, module.getToggle()).getCentreY() - 1;
        return image.getPixelAt (module.getX() + 40, y);
    };
    // A bare spot on the tremolo module's plate, 32 below its top and above its option switch. It
    // serves as the reference that the faint stripe has to stand out from.
    const auto plate = image.getPixelAt (470, 190);
    EXPECT_GT (stripe ("fuzzOn").getSaturation(), 0.6f) << stripe ("fuzzOn").toString();
    EXPECT_LT (stripe ("tremOn").getSaturation(), 0.5f) << stripe ("tremOn").toString();
    EXPECT_GT (stripe ("tremOn").getSaturation(), plate.getSaturation() + 0.1f) << plate.toString();
}

TEST_F (EditorTest, SnapshotWithEveryModuleOn)
{
    // Fuzz and reverb are on by default, so adding these two modules puts all four on.
    for (auto* id : { "tremOn", "echoOn", "tremSync", "fuzzOctave", "tremShape" })
        setParam (id, 1.0f);
    setParam ("echoStereo", 1.0f);
    auto& e = open();
    const auto image = render (e);
    writeSnapshot (image, "editor-all-on");

    // Stripes end 10 before a sync toggle, and 30 before the right edge where there is none.
    const auto stripeAt = [&] (const char* onId, int x)
    {
        auto& module = Access::module (e, onId);
        return image.getPixelAt (x, Access::inFace (e, module.getToggle()).getCentreY() - 1);
    };
    for (auto* id : { "tremOn", "echoOn" })
    {
        // The sync toggle's width depends on its text, so the stripe's end is measured from the
        // toggle's actual left edge. The samples lie 2 pixels on either side of that end.
        const auto syncX = Access::inFace (e, *Access::module (e, id).getSync()).getX();
        EXPECT_TRUE (isSaturated (stripeAt (id, syncX - 12))) << id;
        EXPECT_FALSE (isSaturated (stripeAt (id, syncX - 8))) << id;
    }
    for (auto* id : { "fuzzOn", "verbOn" })
    {
        // The module spans 426 to 738, so its stripe runs from 456 to 708. The samples at 706 and
        // 710 straddle the right end, and those at 458 and 454 the left.
        EXPECT_TRUE (isSaturated (stripeAt (id, 738 - 32))) << id;
        EXPECT_FALSE (isSaturated (stripeAt (id, 738 - 28))) << id;
        EXPECT_TRUE (isSaturated (stripeAt (id, 426 + 32))) << id;
        EXPECT_FALSE (isSaturated (stripeAt (id, 426 + 28))) << id;
    }
    EXPECT_TRUE (isSaturated (stripeAt ("tremOn", 470)));
}

//==============================================================================
namespace
{
/** A control's name for messages: its title, a label's text, or its type. */
juce::String describe (juce::Component& control)
{
    // Labels are tried first, so that their visible text is reported even if they also have a
    // title.
    if (auto* label = dynamic_cast<juce::Label*> (&control))
        return "label " + label->getText();
    if (control.getTitle().isNotEmpty())
        return control.getTitle();
    // The dynamic type's name, whose spelling depends on the toolchain; it is meant for failure
    // messages and not for comparisons.
    return typeid (control).name();
}

/** The mean squared difference between vertically neighbouring pixels' brightness: the brushed
    plates' rows of streaks give it its size, and blurring them shrinks it. */
double rowToRowEnergy (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    int count = 0;
    // Stops one row short of the bottom because each pixel is compared with the one below it.
    for (int y = area.getY(); y < area.getBottom() - 1; ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto d =
                image.getPixelAt (x, y).getPerceivedBrightness() - image.getPixelAt (x, y + 1).getPerceivedBrightness();
            // Squaring keeps brighter and darker steps from cancelling out: a step of 0.1 in
            // either direction adds 0.01.
            sum += (double) (d * d);
            ++count;
        }
    // Dividing by the number of pairs makes areas of different size comparable. An area less than
    // two rows high has no pairs and gives 0 instead of a division by zero.
    return sum / juce::jmax (1, count);
}
} // namespace

TEST_F (EditorTest, EverySizeWithinReachScalesTheWholeLayoutAndNoTwoControlsMeet)
{
    auto& e = open();
    auto& face = Access::face (e);

    // Sizes a host or a window manager may ask for: too small, too large, of the wrong shape.
    const Rect requests[] = { { 0, 0, 600, 380 },  { 0, 0, 300, 900 },  { 0, 0, 705, 420 },   { 0, 0, 1000, 500 },
                              { 0, 0, 1234, 777 }, { 0, 0, 2400, 900 }, { 0, 0, 5000, 5000 }, { 0, 0, 940, 560 } };
    for (const auto& request : requests)
    {
        SCOPED_TRACE (request.toString());
        // Goes through the editor's size limits, as a host's resize would. A request for 600 x
        // 380, for example, ends up as 705 x 420, which is 75 % of 940 x 560.
        e.setBoundsConstrained (request);

        // The aspect ratio is kept, between 75 % and 200 %.
        const auto scale = e.getScale();
        EXPECT_GE (scale, 0.75f);
        EXPECT_LE (scale, 2.0f);
        // The sides are whole pixels while the scale is a fraction, so up to one pixel of rounding
        // is allowed.
        EXPECT_NEAR ((float) e.getWidth(), 940.0f * scale, 1.0f);
        EXPECT_NEAR ((float) e.getHeight(), 560.0f * scale, 1.0f);

        // The layout is the same at every size; only the picture of it is scaled.
        EXPECT_EQ (face.getBounds(), Rect (0, 0, 940, 560));
        EXPECT_EQ (Access::inFace (e, Access::knob (e, "fuzz")), Rect (426 + 70 + 4, 36 + 40, 48, 48));

        // Every control shows whole, and none overlaps another. The turntable is left out: its
        // bounds reach under the deck's keys, plaque and fader by design, and it takes clicks
        // only on its arm.
        // The modules are containers: their widgets are what must not meet.
        std::vector<std::pair<juce::String, juce::Rectangle<float>>> shown;
        // Collects a visible control with its name and its area in the editor's coordinates, which
        // include the scaling. Fractions are kept, because rounding could make neighbours seem to
        // overlap.
        const auto show = [&] (juce::Component* control)
        {
            if (control->isVisible() && dynamic_cast<Turntable*> (control) == nullptr)
                shown.emplace_back (describe (*control), e.getLocalArea (control, control->getLocalBounds().toFloat()));
        };
        for (auto* child : face.getChildren())
        {
            if (dynamic_cast<PedalModule*> (child) != nullptr)
                for (auto* widget : child->getChildren())
                    show (widget);
            else
                show (child);
        }
        // Guards the loops below: with an empty or nearly empty list they would pass without
        // having checked anything.
        ASSERT_GE (shown.size(), 50u);

        // The tiny margin absorbs floating-point error for controls that reach right up to the
        // editor's edge.
        const auto editorArea = e.getLocalBounds().toFloat().expanded (0.01f);
        for (size_t i = 0; i < shown.size(); ++i)
        {
            EXPECT_TRUE (editorArea.contains (shown[i].second)) << shown[i].first;
            // Starting after i visits each pair once and never compares a control with itself.
            // Areas that just share an edge do not count as intersecting, so neighbouring cells
            // may touch.
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE (shown[i].second.intersects (shown[j].second))
                    << shown[i].first << " " << shown[i].second.toString() << " and " << shown[j].first << " "
                    << shown[j].second.toString();
        }
    }

    // The last request was the usual size, so the editor has come back to exactly 100 % after the
    // extreme ones.
    EXPECT_EQ (e.getBounds(), Rect (0, 0, 940, 560));
    e.setBoundsConstrained ({ 0, 0, 600, 380 });
    EXPECT_EQ (e.getBounds(), Rect (0, 0, 705, 420));
    e.setScale (3.0f);
    // The requested 3.0 is held at the upper limit of 2.0: 940 * 2 = 1880 and 560 * 2 = 1120.
    EXPECT_EQ (e.getBounds(), Rect (0, 0, 1880, 1120));
}

TEST_F (EditorTest, AHostsScaleFactorGivesTheSamePictureAsTheUsersScaleAndItIsSharp)
{
    auto& e = open();
    const auto original = render (e);

    // The user's 200 %: the editor twice the size, its face scaled inside.
    e.setScale (2.0f);
    const auto scaledByUser = render (e);
    writeSnapshot (scaledByUser, "editor-scale-200");

    // A host's scale factor of 2: the framework's transform of an editor that keeps its size.
    e.setScale (1.0f);
    // Here the editor's own size stays 940 x 560 and the enlargement comes from a transform, so it
    // is rendered inside a parent of 1880 x 1120 to capture the picture at its full size.
    e.setScaleFactor (2.0f);
    juce::Component hostWindow;
    hostWindow.setSize (1880, 1120);
    hostWindow.addAndMakeVisible (e);
    const auto scaledByHost = render (hostWindow);
    // The editor belongs to the fixture, so it is taken out of the local window before that goes
    // away. The scale factor is then put back for the comparison with the original at the end.
    hostWindow.removeChildComponent (&e);
    e.setScaleFactor (1.0f);

    // The pictures must have the same size before a comparison of their pixels means anything, so
    // a mismatch ends the test here.
    ASSERT_EQ (scaledByUser.getBounds(), scaledByHost.getBounds());
    EXPECT_TRUE (picturesMatch (scaledByUser, scaledByHost));

    // Sharp: a stretch of the master plate's brushed metal, between the plate's edge and the first
    // knob, keeps most of the row-to-row contrast of the 940 x 560 picture (about 80 % when the
    // streaks are drawn at twice the size; stretched from the texture of the usual size, the
    // picture keeps about 47 %).
    const Rect plate (780, 75, 22, 60);
    // Multiplying the rectangle scales its position and size, so both measurements cover the same
    // piece of the plate: (1560, 150, 44, 120) in the large picture. The limit of 0.6 lies between
    // the two outcomes given above, about 0.80 and 0.47.
    const auto ratio = rowToRowEnergy (scaledByUser, plate * 2) / rowToRowEnergy (original, plate);
    EXPECT_GT (ratio, 0.6) << ratio;

    // And the face at 100 % is what it was before any scaling.
    EXPECT_TRUE (picturesMatch (original, render (e)));
}

//==============================================================================
TEST_F (EditorTest, OpeningAndClosingRepeatedlyLeavesNothingBehind)
{
    // Taken before the first editor is opened, as the baseline for leftover windows at the end.
    const auto desktopComponents = juce::Desktop::getInstance().getNumComponents();

    for (int i = 0; i < 100; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> opened (processor.createEditorIfNeeded());
        ASSERT_NE (opened, nullptr);
        // The processor keeps track of its open editor. This has to be the new one, and after
        // closing the processor has to have none.
        ASSERT_EQ (processor.getActiveEditor(), opened.get());

        // Rendering is the slow part, so it happens in 10 of the 100 rounds, the first included.
        if (i % 10 == 0)
        {
            render (*opened);
            // Leave a value editor and its deferred deletion pending as the editor closes.
            auto* knob = dynamic_cast<ValueSlider*> (opened->findChildWithID ("fuzz"));
            // findChildWithID looks at direct children alone, and the knob sits inside a module on
            // the face, so the search goes down level by level until it is found.
            for (auto* face : opened->getChildren())
                for (auto* module : face->getChildren())
                    if (knob == nullptr)
                        knob = dynamic_cast<ValueSlider*> (module->findChildWithID ("fuzz"));
            ASSERT_NE (knob, nullptr);
            // The second double-click replaces the value editor opened by the first, which leaves
            // one waiting for deletion and one still open.
            doubleClick (*knob);
            doubleClick (*knob);
        }
        // The order matters: the editor is destroyed first and the queue pumped afterwards, so the
        // deletions still pending are delivered when their editor no longer exists.
        opened.reset();
        pumpMessages();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponents);
}

//==============================================================================
TEST_F (EditorTest, TextsFitTheirBoxes)
{
    auto& e = open();
    const auto captionFont = [] (float height)
    { return PedalFonts::sans (height, "Bold").withExtraKerningFactor (0.06f); };
    // A label draws inside a 5-pixel border on each side and squeezes down to 70 %.
    const auto labelRoom = [&] (const char* id)
    { return (float) Access::knob (e, id).getCaption().getWidth() - 10.0f; };

    // One text to measure, the width available to it and the smallest horizontal squeeze allowed.
    // A caption over the fuzz tone knob, for instance, is 56 wide and leaves 46 inside its border;
    // at 0.7 the text may measure up to about 65.7.
    const struct
    {
        juce::String text;
        juce::Font font;
        float room, minimumScale;
    } texts[] = {
        { "REPEATS", captionFont (12.0f), labelRoom ("echoRepeats"), 0.7f },
        { "Bright 100%", captionFont (12.0f), labelRoom ("fuzzTone"), 0.7f },
        { "1000 ms", captionFont (12.0f), labelRoom ("echoTime"), 0.7f },
        { "HIGH PASS", captionFont (14.0f), labelRoom ("highPass"), 0.7f },
        { "Bright 100%", captionFont (14.0f), labelRoom ("tone"), 0.7f },
        { "HARMONIC", captionFont (12.0f), 72.0f, 0.75f },
        { "SQUARE", PedalFonts::sans (9.5f, "Bold").withExtraKerningFactor (0.02f), 40.0f, 0.6f },
        { "PING-PONG", PedalFonts::sans (10.0f, "Bold").withExtraKerningFactor (0.03f), 70.0f, 0.8f },
        { "Bright 100%", PedalFonts::sans (12.5f, "Bold"), 72.0f - 6.0f, 1.0f }, // value editor
    };
    for (const auto& t : texts)
        EXPECT_LE (PedalFonts::stringWidth (t.font, t.text) * t.minimumScale, t.room)
            << t.text << " in " << t.font.getTypefaceName();

    // Header: badge, logo and tag line side by side within the header's width.
    const auto header = Access::headerArea (e);
    // The badge is as wide as the header is high, 50, and the fixed gaps add 34. That leaves 372 -
    // 84 = 288 pixels for the three pieces of text.
    const auto used =
        header.getHeight() + 14.0f + PedalFonts::stringWidth (PedalFonts::logo (38.0f), "ambrel") + 8.0f + 10.0f
        + PedalFonts::stringWidth (PedalFonts::sans (15.5f, "Medium").withExtraKerningFactor (0.06f), "SIXTIES ") + 2.0f
        + PedalFonts::stringWidth (PedalFonts::sans (15.5f, "Bold").withExtraKerningFactor (0.06f), "SOUND");
    EXPECT_LE (used, header.getWidth());
}

//==============================================================================
TEST_F (EditorTest, EveryParameterOnShowNamesExactlyOneControl)
{
    // The standalone app's MIDI learn finds a control by its component ID, which is its
    // parameter's ID: one control per parameter on show, whatever sync shows on the shared knobs.
    auto& e = open();
    // Walks the whole component tree and compares the IDs found with the full parameter list. The
    // argument names the parameters that should have no control at the moment.
    const auto check = [&e] (std::initializer_list<const char*> notShown)
    {
        std::map<juce::String, std::vector<juce::Component*>> named;
        // Held in a std::function because the lambda calls itself and captures its own name by
        // reference, which a plain auto variable would not allow.
        std::function<void (juce::Component&)> walk = [&] (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
            {
                if (child->getComponentID().isNotEmpty())
                    named[child->getComponentID()].push_back (child);
                walk (*child);
            }
        };
        walk (e);

        for (const auto* id : ParamId::all)
        {
            const auto shown = std::none_of (notShown.begin(), notShown.end(),
                                             [id] (const char* hidden) { return juce::String (hidden) == id; });
            // Looking up an ID that was not found adds an empty list to the map, so a missing
            // control counts as 0. Two controls with the same ID fail as well, since the count has
            // to be exactly 1.
            EXPECT_EQ (named[id].size(), shown ? 1u : 0u) << id;
        }
        // Checks the opposite direction: a component ID in the tree that belongs to no parameter
        // is reported too. The empty lists added above do no harm, since their IDs come from the
        // parameter list.
        for (const auto& [id, controls] : named)
            EXPECT_LT (ParamId::indexOf (id.toStdString()), ParamId::all.size()) << id << " names no parameter";

        // The control carrying the ID is the one that takes the clicks.
        const auto named1 = [&named] (const char* id) { return named[id].empty() ? nullptr : named[id].front(); };
        // A missing control gives a null pointer, and casting null gives null again, so both a
        // missing control and one of the wrong type fail the check without ending the test.
        EXPECT_NE (dynamic_cast<StartStopButton*> (named1 (ParamId::bypass)), nullptr);
        EXPECT_NE (dynamic_cast<SpeedSelector*> (named1 (ParamId::ttRpm)), nullptr);
        EXPECT_NE (dynamic_cast<PitchFader::Fader*> (named1 (ParamId::ttPitch)), nullptr);
        EXPECT_NE (dynamic_cast<SlideSwitch*> (named1 (ParamId::fuzzType)), nullptr);
        EXPECT_NE (dynamic_cast<ChoiceSwitch*> (named1 (ParamId::echoStereo)), nullptr);
        EXPECT_NE (dynamic_cast<ModuleSwitch*> (named1 (ParamId::verbOn)), nullptr);
    };

    check ({ ParamId::filterMode, ParamId::tremDiv, ParamId::echoDiv });
    setParam (ParamId::tremSync, 1.0f);
    setParam (ParamId::echoSync, 1.0f);
    // The shared knobs have changed their IDs, so the free parameters are now the hidden ones and
    // the note parameters have a control each.
    check ({ ParamId::filterMode, ParamId::tremRate, ParamId::echoTime });
}
