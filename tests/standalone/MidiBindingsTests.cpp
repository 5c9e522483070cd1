#include "editor/GuiTestTools.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetTestTools.h"
#include "processor/ParameterIds.h"
#include "standalone/MidiControl.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
const MidiController footswitch { 1, 64 }, expression { 1, 11 }, otherChannel { 2, 11 };

bool anyKnown (const juce::String&)
{
    return true;
}
} // namespace

TEST (MidiBindings, LearningReplacesTheControllersAndTheParametersEarlierBinding)
{
    MidiBindings table;
    table.learn (expression, "volume");
    table.learn (footswitch, "bypass");
    EXPECT_EQ (table.parameterFor (expression), "volume");
    EXPECT_EQ (table.parameterFor (otherChannel), ""); // the channel is part of the controller

    // The same controller taught another control leaves the first one.
    table.learn (expression, "wear");
    EXPECT_EQ (table.parameterFor (expression), "wear");
    EXPECT_FALSE (table.isBound ("volume"));

    // The same control taught another controller listens to that one alone.
    table.learn (otherChannel, "wear");
    EXPECT_EQ (table.parameterFor (expression), "");
    EXPECT_EQ (table.parameterFor (otherChannel), "wear");
    EXPECT_EQ (table.getBindings().size(), 2u);

    table.forgetAll();
    EXPECT_TRUE (table.isEmpty());
    EXPECT_EQ (table.parameterFor (footswitch), "");
}

TEST (MidiBindings, SavedTableRestoresAndBadEntriesAreSkipped)
{
    MidiBindings table;
    table.learn (expression, "volume");
    table.learn (footswitch, "bypass");
    const auto saved = table.toXml();
    const auto restored = MidiBindings::fromXml (saved.get(), &MidiControl::isParameterID);
    ASSERT_EQ (restored.getBindings().size(), 2u);
    EXPECT_EQ (restored.parameterFor (expression), "volume");
    EXPECT_EQ (restored.parameterFor (footswitch), "bypass");

    const auto edited = juce::parseXML (R"(<MIDIBINDINGS>
        <BINDING channel="1" controller="7" parameter="volume"/>
        <BINDING channel="0" controller="8" parameter="wear"/>
        <BINDING channel="17" controller="8" parameter="wear"/>
        <BINDING channel="1" controller="128" parameter="wear"/>
        <BINDING channel="1" controller="9" parameter="loudness"/>
        <BINDING channel="1" controller="7" parameter="tone"/>
        <BINDING channel="1" controller="10" parameter="volume"/>
        <BINDING channel="one" controller="11" parameter="fuzz"/>
        <SOMETHING channel="1" controller="12" parameter="fuzz"/>
        <BINDING channel="16" controller="0" parameter="fuzz"/>
    </MIDIBINDINGS>)");
    const auto cleaned = MidiBindings::fromXml (edited.get(), &MidiControl::isParameterID);
    ASSERT_EQ (cleaned.getBindings().size(), 2u);
    EXPECT_EQ (cleaned.parameterFor ({ 1, 7 }), "volume");
    EXPECT_EQ (cleaned.parameterFor ({ 16, 0 }), "fuzz");

    EXPECT_TRUE (MidiBindings::fromXml (nullptr, &anyKnown).isEmpty());
    EXPECT_TRUE (MidiBindings::fromXml (juce::parseXML ("<PROPERTIES/>").get(), &anyKnown).isEmpty());
}

// One case per kind of control; the value reached and the host's gestures around it.
TEST (MidiBindings, ControllerOnEachKindOfControl)
{
    SorvaneAudioProcessor processor;
    GuiTestTools::GestureCounter gestures (processor);
    auto plain = [&] (const char* id)
    { return processor.apvts.getParameter (id)->convertFrom0to1 (processor.apvts.getParameter (id)->getValue()); };
    auto send = [&] (const char* id, int value)
    { return MidiBindings::apply (*processor.apvts.getParameter (id), value); };

    // A knob takes the controller over its whole range.
    send (ParamId::volume, 0);
    EXPECT_FLOAT_EQ (plain (ParamId::volume), -24.0f);
    EXPECT_FALSE (send (ParamId::volume, 127)); // set, not toggled
    EXPECT_FLOAT_EQ (plain (ParamId::volume), 12.0f);
    send (ParamId::fuzz, 64);
    EXPECT_NEAR (plain (ParamId::fuzz), 64.0f / 127.0f, 1.0e-6f);

    // The pitch fader likewise, and the speed keys and the three-way stereo switch step through
    // their positions.
    send (ParamId::ttPitch, 0);
    EXPECT_FLOAT_EQ (plain (ParamId::ttPitch), -8.0f);
    for (auto [value, speed] : { std::pair { 0, 0.0f }, { 64, 1.0f }, { 127, 2.0f } })
    {
        send (ParamId::ttRpm, value);
        EXPECT_EQ (plain (ParamId::ttRpm), speed) << value;
        send (ParamId::echoStereo, value);
        EXPECT_EQ (plain (ParamId::echoStereo), speed) << value;
    }

    // A switch (a module switch, a two-way slide switch, a two-way selector, the start/stop key)
    // toggles when the footswitch is pressed and ignores its release.
    for (const auto* id : { ParamId::fuzzOn, ParamId::fuzzType, ParamId::fuzzOctave, ParamId::bypass })
    {
        const auto before = plain (id);
        EXPECT_TRUE (send (id, 127)) << id;
        EXPECT_EQ (plain (id), 1.0f - before) << id;
        EXPECT_FALSE (send (id, 0) || send (id, 63)) << id;
        EXPECT_EQ (plain (id), 1.0f - before) << id;
        send (id, 64);
        EXPECT_EQ (plain (id), before) << id;
    }

    // One gesture per change that happened, as for a click on the control.
    EXPECT_EQ (gestures.begins (ParamId::bypass), 2);
    EXPECT_EQ (gestures.totalBegins(), gestures.totalEnds());
}

//==============================================================================
/** The app's MIDI control on a processor whose preset folder holds exactly what the test writes. */
class MidiControlTest : public PresetTest
{
protected:
    void SetUp() override
    {
        PresetTest::SetUp();
        control = std::make_unique<MidiControl> (settings, [this] { return onJack; });
        control->attach (processor->apvts, processor->presetManager);
    }

    void TearDown() override
    {
        control.reset();
        PresetTest::TearDown();
    }

    void send (const juce::MidiMessage& message, MidiControl::Source source = MidiControl::Source::alsa)
    {
        control->handle (message, source);
    }

    /** MIDI learn as the user does it: the mode on, a click on the control, a controller moved. */
    void learn (MidiController controller, const char* id)
    {
        control->setLearning (true);
        control->arm (id);
        send (juce::MidiMessage::controllerEvent (controller.channel, controller.number, 100),
              onJack ? MidiControl::Source::jack : MidiControl::Source::alsa);
        control->setLearning (false);
    }

    juce::PropertySet settings;
    bool onJack = false;
    std::unique_ptr<MidiControl> control;
};

TEST_F (MidiControlTest, ProgramChangesSelectFactoryThenUserPresetsInThePlaquesOrder)
{
    writeUserFile ("b-second", presetText ({ { ParamId::wear, 0.5 } }));
    const auto numFactory = static_cast<int> (getFactoryPresets().size());

    send (juce::MidiMessage::programChange (1, 3));
    EXPECT_EQ (manager().getCurrentIndex(), 3);
    EXPECT_EQ (manager().displayName(), juce::String::fromUTF8 (getFactoryPresets()[3].name));

    // A preset saved since the last scan counts: it sorts before the one already there.
    ASSERT_TRUE (PresetManager::userFolder()
                     .getChildFile (juce::String ("a-first") + PresetManager::fileExtension)
                     .replaceWithText (presetText ({ { ParamId::wear, 0.25 } })));
    send (juce::MidiMessage::programChange (5, numFactory));
    EXPECT_EQ (manager().displayName(), "a-first");
    EXPECT_FLOAT_EQ (plain (ParamId::wear), 0.25f);
    send (juce::MidiMessage::programChange (1, numFactory + 1));
    EXPECT_EQ (manager().displayName(), "b-second");

    // Past the end of the list nothing changes.
    send (juce::MidiMessage::programChange (1, numFactory + 2));
    EXPECT_EQ (manager().displayName(), "b-second");
}

TEST_F (MidiControlTest, OnlyTheSourceOfTheDeviceTypeIsHeard)
{
    learn ({ 1, 7 }, ParamId::volume);

    send (juce::MidiMessage::controllerEvent (1, 7, 0), MidiControl::Source::jack);
    EXPECT_FLOAT_EQ (plain (ParamId::volume), 0.0f);
    send (juce::MidiMessage::controllerEvent (1, 7, 0), MidiControl::Source::alsa);
    EXPECT_FLOAT_EQ (plain (ParamId::volume), -24.0f);

    onJack = true;
    send (juce::MidiMessage::controllerEvent (1, 7, 127), MidiControl::Source::alsa);
    EXPECT_FLOAT_EQ (plain (ParamId::volume), -24.0f);
    send (juce::MidiMessage::programChange (1, 3), MidiControl::Source::jack);
    EXPECT_EQ (manager().getCurrentIndex(), 3);
}

TEST_F (MidiControlTest, LearnBindsTheNextControllerToTheClickedControlAndTheSettingsKeepIt)
{
    control->arm (ParamId::volume); // not in learn mode: nothing is armed
    EXPECT_EQ (control->getArmed(), "");

    control->setLearning (true);
    control->arm (ParamId::volume);
    control->arm ("loudness"); // not a parameter
    EXPECT_EQ (control->getArmed(), ParamId::volume);

    // The controller that binds does not move the control; the ones after it do, in learn mode too.
    send (juce::MidiMessage::controllerEvent (3, 20, 100));
    EXPECT_EQ (control->getBindings().parameterFor ({ 3, 20 }), ParamId::volume);
    EXPECT_EQ (control->getArmed(), "");
    EXPECT_FLOAT_EQ (plain (ParamId::volume), 0.0f);
    send (juce::MidiMessage::controllerEvent (3, 20, 0));
    EXPECT_FLOAT_EQ (plain (ParamId::volume), -24.0f);

    // A controller moved with nothing armed binds nothing.
    send (juce::MidiMessage::controllerEvent (3, 21, 0));
    EXPECT_EQ (control->getBindings().getBindings().size(), 1u);
    control->setLearning (false);

    // The settings keep the table for the next start.
    MidiControl nextStart (settings, [] { return false; });
    EXPECT_EQ (nextStart.getBindings().parameterFor ({ 3, 20 }), ParamId::volume);

    control->forgetBindings();
    EXPECT_TRUE (control->getBindings().isEmpty());
    EXPECT_TRUE (MidiControl (settings, [] { return false; }).getBindings().isEmpty());
    send (juce::MidiMessage::controllerEvent (3, 20, 127));
    EXPECT_FLOAT_EQ (plain (ParamId::volume), -24.0f);
}

TEST_F (MidiControlTest, MessagesWithoutAProcessorDoNothing)
{
    learn ({ 1, 7 }, ParamId::volume);
    control->detach();
    send (juce::MidiMessage::controllerEvent (1, 7, 0));
    send (juce::MidiMessage::programChange (1, 3));
    EXPECT_FLOAT_EQ (plain (ParamId::volume), 0.0f);
    EXPECT_NE (manager().getCurrentIndex(), 3);
}

// A message from a MIDI thread reaches the message thread; one still on its way when the control is
// gone finds nothing to act on.
TEST_F (MidiControlTest, MessagesFromOtherThreadsArriveOnTheMessageThread)
{
    onJack = true;
    auto handler = control->jackHandler();
    std::thread ([&] { handler (juce::MidiMessage::programChange (1, 3)); }).join();
    EXPECT_NE (manager().getCurrentIndex(), 3);
    GuiTestTools::pumpMessages();
    EXPECT_EQ (manager().getCurrentIndex(), 3);

    std::thread ([&] { handler (juce::MidiMessage::programChange (1, 4)); }).join();
    control.reset();
    GuiTestTools::pumpMessages();
    EXPECT_EQ (manager().getCurrentIndex(), 3);
}
