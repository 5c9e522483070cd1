#pragma once

#include "editor/ParameterLink.h"
#include "editor/PedalControls.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// The pedal's bound widgets: each one is made from its parameter, owns its binding (see
// ParameterLink) and paints its own texts. A module dims them while it is off.

/** A widget that shows itself faded while its module is off. */
class Dimmable
{
public:
    virtual ~Dimmable() = default;
    virtual void setDimmed (bool dimmed) = 0;
};

/** A rotary knob with its caption, which shows the value while the knob is touched and the
    knob's name otherwise. The caption is a label of its own below the knob: whoever holds the knob
    adds both (`addTo`) and places both (`place`). */
class Knob : public ValueSlider, public Dimmable
{
public:
    Knob (juce::RangedAudioParameter& parameter, const juce::String& name, float captionFontHeight);
    ~Knob() override;

    /** Binds the knob to another parameter under another name (a synced knob's note value). */
    void bind (juce::RangedAudioParameter& parameter, const juce::String& name);

    void setDimmed (bool dimmed) override;
    bool isDimmed() const noexcept { return dimmed; }

    void addTo (juce::Component& parent);
    /** The caption along the bottom of `cell`, the knob centred above it, at most `maxSide` square. */
    void place (juce::Rectangle<int> cell, int maxSide);

    void paint (juce::Graphics& g) override;

    juce::Label& getCaption() noexcept { return caption; }
    const juce::String& getName() const noexcept { return name; }

    /** Called on a double-click, to type a value in. */
    std::function<void (Knob&)> onEditValue;

    /** The knob's tooltip for the parameter `paramID`: the control's full name, then what it does. */
    static juce::String tooltipFor (const juce::String& paramID);

private:
    void updateCaption();

    juce::Label caption;
    juce::String name;
    bool dimmed = false;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

/** A chicken-head selector bound to a switch or a choice. */
class Selector : public SelectorKnob, public Dimmable
{
public:
    Selector (juce::RangedAudioParameter& parameter, const juce::String& caption, juce::StringArray positions,
              const juce::String& tooltip);
    ~Selector() override;

    void setDimmed (bool dimmed) override;

private:
    std::unique_ptr<ParameterLink> link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Selector)
};

/** A module's first cell: a slide switch with its option texts below it and its caption at the
    bottom of the cell. The cell is the widget's bounds; the switch is a child of it, and only the
    switch fades while dimmed (the texts fade through their colour). */
class OptionRow : public juce::Component, public Dimmable
{
public:
    ~OptionRow() override;

    void setDimmed (bool dimmed) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    /** The selected option, 0 …. */
    int getIndex() const noexcept { return index; }
    const juce::String& getCaption() const noexcept { return caption; }
    /** The switch itself: what takes the clicks and carries the parameter's ID. */
    juce::Component& getSwitch() noexcept { return slider; }

protected:
    OptionRow (juce::Component& slider, const juce::String& caption, int switchWidth);

    /** The option texts between the switch and the caption. */
    virtual void paintOptions (juce::Graphics& g) = 0;
    /** The texts' colour at `alpha` (0 … 255), faded as the switch is. */
    juce::Colour textColour (int alpha = 255) const;
    void show (int newIndex);

    /** Where the option texts start: 3 px below the switch. */
    float optionTop() const noexcept { return (float) slider.getBottom() + 3.0f; }

    int index = -1;

private:
    juce::Component& slider;
    juce::String caption;
    int switchWidth;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionRow)
};

/** Two options on a two-position slide switch: the left one under its left end, the right one
    under its right end, the selected one at full strength. */
class SwitchRow : public OptionRow
{
public:
    SwitchRow (juce::RangedAudioParameter& parameter, const juce::String& tooltip, const juce::String& caption,
               const juce::String& leftText, const juce::String& rightText);
    ~SwitchRow() override;

    SlideSwitch& getSlide() noexcept { return slide; }
    const juce::String& getOptionText (int i) const noexcept { return i == 0 ? leftText : rightText; }

private:
    void paintOptions (juce::Graphics& g) override;

    SlideSwitch slide;
    juce::String leftText, rightText;
    std::unique_ptr<ParameterLink> link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchRow)
};

/** A choice of three on a three-position slide switch, with the selected item's text below it. */
class ChoiceRow : public OptionRow
{
public:
    ChoiceRow (juce::RangedAudioParameter& parameter, const juce::String& tooltip, const juce::String& caption);
    ~ChoiceRow() override;

    ChoiceSwitch& getChoice() noexcept { return choice; }
    const juce::StringArray& getChoices() const noexcept { return choices; }

private:
    void paintOptions (juce::Graphics& g) override;

    ChoiceSwitch choice;
    juce::StringArray choices;
    std::unique_ptr<ParameterLink> link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceRow)
};

/** A module's on/off switch, bound to the module's `…On` parameter. */
class ModuleToggle : public ModuleSwitch
{
public:
    /** `shown` is called with the parameter's state at once and after every change. */
    ModuleToggle (juce::RangedAudioParameter& parameter, const juce::String& title, juce::Colour colour,
                  std::function<void (bool)> shown);
    ~ModuleToggle() override;

private:
    using juce::Button::clicked;
    void clicked() override;

    std::unique_ptr<ParameterLink> link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleToggle)
};

/** The "SYNC" lamp, bound to a module's sync switch. */
class SyncToggle : public SyncButton, public Dimmable
{
public:
    /** `shown` is called with the parameter's state at once and after every change. */
    SyncToggle (juce::RangedAudioParameter& parameter, std::function<void (bool)> shown);
    ~SyncToggle() override;

    void setDimmed (bool dimmed) override;

private:
    using juce::Button::clicked;
    void clicked() override;

    std::unique_ptr<ParameterLink> link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncToggle)
};
