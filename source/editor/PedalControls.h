#pragma once

#include "editor/FrameTicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

// The pedal's own controls. None of them knows about parameters: the editor binds each one through
// the framework's attachments or through the callbacks below.

/** The rotary knob: a framework slider that also reports hover changes and hands double-clicks to
    its owner instead of jumping to the double-click value. */
class ValueSlider : public juce::Slider
{
public:
    ~ValueSlider() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** Called after mouse enter, mouse exit and mouse up. */
    std::function<void()> onHoverChange;
    std::function<void()> onDoubleClick;
};

/** A small chicken-head selector with two or three engraved positions above it and its caption
    below. A click steps or points, a horizontal drag steps every 18 pixels, the wheel steps. */
class SelectorKnob : public juce::Component, public juce::SettableTooltipClient
{
public:
    SelectorKnob();
    ~SelectorKnob() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;

    /** The single entry point of a user's choice: reports it through `onPick`, then shows it. */
    void pick (int newIndex);

    /** Number of positions: at least two, whatever `options` holds. */
    int getNumPositions() const noexcept { return juce::jmax (2, options.size()); }
    /** Angle of position i, radians clockwise from twelve o'clock. */
    float positionAngle (int i) const noexcept;
    juce::Point<float> getKnobCentre() const noexcept;
    float getKnobRadius() const noexcept;

    std::function<void (int)> onPick;
    juce::StringArray options;
    juce::String name;
    float labelHeight = 18.0f;
    float nameFontHeight = 12.0f;
    int index = 0;
    float dragAccumulator = 0.0f;
    float lastDragX = 0.0f;

    /** Horizontal drag distance per step. */
    static constexpr float dragStep = 18.0f;

private:
    void paintOptionMarks (juce::Graphics& g, juce::Point<float> c, float radius);
    void paintKnob (juce::Graphics& g, juce::Point<float> c, float radius);
    void paintCaption (juce::Graphics& g);
    void step (int direction);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectorKnob)
};

/** A multi-position slide switch: pressing or dragging selects the segment under the pointer. */
class ChoiceSwitch : public juce::Component, public juce::SettableTooltipClient
{
public:
    ChoiceSwitch();
    ~ChoiceSwitch() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** Picks the segment under x (pixels from the left edge). */
    void pick (int x);

    std::function<void (int)> onPick;
    int numChoices = 3;
    int index = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceSwitch)
};

/** A two-position slide switch; its toggle state is the position (off = left, on = right). */
class SlideSwitch : public juce::Button
{
public:
    SlideSwitch();
    ~SlideSwitch() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** Paints a slide switch into `bounds`: `thumbFraction` is the thumb's width relative to the
        channel, `position` runs from 0 (left end) to 1 (right end). */
    static void paintSlide (juce::Graphics& g, juce::Rectangle<float> bounds, float thumbFraction, float position,
                            bool highlighted);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlideSwitch)
};

/** A module's on/off switch: a coloured lamp in a chrome bezel followed by the module's title. */
class ModuleSwitch : public juce::Button
{
public:
    ModuleSwitch (const juce::String& title, juce::Colour moduleColour);
    ~ModuleSwitch() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    static juce::Font titleFont();

    juce::Colour colour;

    static constexpr float bezelSize = 15.0f;
    static constexpr float titleGap = 7.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleSwitch)
};

/** A small amber lamp labelled "SYNC": locks a module's time knob to the host tempo. */
class SyncButton : public juce::Button
{
public:
    SyncButton();
    ~SyncButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    static juce::Font font();
    /** Text width plus the lamp (11), a gap (5) and a margin (2). */
    int getIdealWidth() const;

    static constexpr float bezelSize = 11.0f;
    static constexpr float textGap = 5.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncButton)
};

/** A red power lamp, lit while the effects are on (the bypass value below 0.5). It polls the
    value every 50 ms for the lamp's whole life, and never takes a mouse click. */
class StatusLed : public juce::Component
{
public:
    explicit StatusLed (std::atomic<float>* bypassValue);
    ~StatusLed() override;

    void paint (juce::Graphics& g) override;

    bool isLit() const noexcept { return lit; }

    static constexpr int pollIntervalMs = 50;

private:
    void poll();
    bool readLit() const noexcept;

    std::atomic<float>* value;
    bool lit;
    FrameTicker polling { *this, pollIntervalMs, [this] { poll(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusLed)
};
