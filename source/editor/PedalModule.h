#pragma once

#include "editor/PedalWidgets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

/** One of the pedal's four effect modules: a header with its on/off switch (and a tempo sync
    lamp where the module has one) between coloured stripes, and a row of five cells below it: the
    option row, three knobs and the selector. Every widget is bound to its parameter by itself; the
    module lays them out in its own bounds and dims them while the module is off.

    The four modules are made from one table (`specs`). */
class PedalModule : public juce::Component
{
public:
    /** A module as the table describes it. Texts in capitals are painted as they stand. */
    struct Spec
    {
        /** A control: its parameter, its caption (a knob's name) and, for a switch, its tooltip
            (a knob's own comes with its parameter). */
        struct Control
        {
            const char* paramID;
            const char* caption;
            const char* tooltip = nullptr;
        };
        /** The first cell: a slide switch of two options, or of the parameter's three when
            `rightText` is null. */
        struct Options
        {
            Control control;
            const char* leftText;
            const char* rightText;
        };
        /** Tempo sync: the knob at `knob` turns `noteID` (named "Note") while `paramID` is on. */
        struct Sync
        {
            const char* paramID;
            int knob;
            const char* noteID;
        };

        const char* onID;
        const char* title;
        juce::Colour colour;
        Options options;
        std::array<Control, 3> knobs;
        Control selector;
        Sync sync;
    };

    static const std::array<Spec, 4>& specs();

    PedalModule (const Spec& spec, juce::AudioProcessorValueTreeState& parameters);
    ~PedalModule() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isOn() const noexcept { return on; }
    const Spec& getSpec() const noexcept { return spec; }

    ModuleToggle& getToggle() noexcept { return *toggle; }
    OptionRow& getOptions() noexcept { return *options; }
    ::Knob& getKnob (int i) noexcept { return *knobs[(size_t) i]; }
    ::Selector& getSelector() noexcept { return *selector; }
    /** The sync lamp, or null for a module without one. */
    SyncToggle* getSync() noexcept { return sync.get(); }

    /** Widths of the five cells relative to each other: the options, three knobs, the selector. */
    static constexpr float cellWeights[] = { 70.0f, 56.0f, 56.0f, 56.0f, 72.0f };

private:
    void setOn (bool shouldBeOn);
    void paintStripes (juce::Graphics& g);

    const Spec& spec;
    juce::AudioProcessorValueTreeState& parameters;
    std::array<std::unique_ptr<::Knob>, 3> knobs;
    std::unique_ptr<OptionRow> options;
    std::unique_ptr<::Selector> selector;
    std::unique_ptr<SyncToggle> sync;
    std::unique_ptr<ModuleToggle> toggle; // last: its first update dims the others
    std::vector<Dimmable*> dimmable;
    bool on = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalModule)
};
