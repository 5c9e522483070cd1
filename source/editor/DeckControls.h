#pragma once

#include "editor/ParameterLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** Drawing shared by the deck's chrome keys. */
namespace DeckDraw
{

/** One chrome push key with a dark cap; a key held down shows its cap lower and darker. */
void key (juce::Graphics& g, juce::Rectangle<float> r, bool down, bool hover);
} // namespace DeckDraw

/** The chrome start/stop key with a red lamp that is lit while the record runs. It drives
    `bypass` (stopping brakes the record, then bypasses the effects), one gesture per click. */
class StartStopButton : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit StartStopButton (juce::RangedAudioParameter& bypass);
    ~StartStopButton() override;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    bool isRunning() const noexcept { return running; }
    bool isPressed() const noexcept { return pressed; }

private:
    bool running = true;
    bool pressed = false;
    ParameterLink link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StartStopButton)
};

/** Three chrome keys, 33, 45 and 78, that select `ttRpm`; the selected key stays down with an
    amber glow. Clicking the selected key changes nothing. */
class SpeedSelector : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit SpeedSelector (juce::RangedAudioParameter& rpm);
    ~SpeedSelector() override;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** The key under `p` (its rectangle grown by 2 px), 0 … 2, or −1. */
    int keyAt (juce::Point<float> p) const;
    juce::Rectangle<float> keyBounds (int index) const;

    int getSelected() const noexcept { return selected; }
    int getPressedKey() const noexcept { return pressedKey; }
    int getHoverKey() const noexcept { return hoverKey; }

private:
    int selected = 0;
    int pressedKey = -1;
    int hoverKey = -1;
    ParameterLink link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpeedSelector)
};

/** The vertical pitch fader with its printed ±8 % scale, bound to `ttPitch` (the inner fader
    carries its ID). The fader snaps to the centre within 0.25 %, never jumps to a click on its
    track, and returns to 0 % on a double-click or an Alt-click. */
class PitchFader : public juce::Component
{
public:
    /** The fader itself: a vertical slider painted as a chrome cap in a slot. */
    class Fader : public juce::Slider
    {
    public:
        Fader();
        ~Fader() override;

        void paint (juce::Graphics& g) override;
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        double snapValue (double attemptedValue, DragMode dragMode) override;

        /** Called after the mouse enters or leaves the fader. */
        std::function<void()> onHoverChange;

        /** Values closer to the centre than this (in %) land exactly on 0. */
        static constexpr double centreSnap = 0.25;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fader)
    };

    explicit PitchFader (juce::RangedAudioParameter& pitch);
    ~PitchFader() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    Fader& getFader() noexcept { return fader; }

    /** Whether the value text above the fader is shown: while it is hovered or dragged. */
    bool showsValue() const;

private:
    Fader fader;
    juce::SliderParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchFader)
};
