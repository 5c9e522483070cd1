/*
 * Builds one effect module from an entry of a static table and keeps its layout, dimming and
 * header stripes in step. The constructor turns the entry into widgets bound to parameters and
 * lists those that fade in `dimmable`. Two callbacks then drive the module: the sync toggle
 * rebinds one knob between a free value and a note value, and the module toggle calls setOn, which
 * dims the list and repaints the stripes. The stripes are measured from the laid-out switch and
 * sync lamp, so they are only right once resized has run.
 */
#include "editor/PedalModule.h"

#include "editor/Palette.h"
#include "editor/PedalFonts.h"
#include "processor/ParameterIds.h"

namespace
{
constexpr float moduleCaptionFontHeight = 12.0f;
constexpr int knobMaxSide = 48;

constexpr float stripeInset = 30.0f;    // stripes start and end this far inside a module
constexpr float stripeGap = 10.0f;      // gap before the module switch and before a sync toggle
constexpr float stripeGapAfter = 8.0f;  // gap after the module switch
constexpr float stripeMinLength = 8.0f; // shorter stripes are left out

const juce::StringArray offOn { "Off", "On" };

// Every ID passed here must exist in the tree, since the result is dereferenced to give callers a
// reference.
juce::RangedAudioParameter& parameter (juce::AudioProcessorValueTreeState& parameters, const char* paramID)
{
    auto* found = parameters.getParameter (paramID);
    jassert (found != nullptr); // the table names a parameter the layout does not have
    return *found;
}
} // namespace

const std::array<PedalModule::Spec, 4>& PedalModule::specs()
{
    // Built on the first call and kept until the program ends, which lets each module hold a plain
    // reference to its entry. A null `rightText` selects the three-way row (only the echo), and a
    // null sync ID means no sync lamp (fuzz and reverb).
    static const std::array<Spec, 4> table { {
        { ParamId::fuzzOn,
          "FUZZ",
          ModuleColours::fuzz,
          { { ParamId::fuzzType, "TYPE", "Fuzz Type: Germanium / Silicon" }, "GE", "SI" },
          { { { ParamId::fuzz, "Fuzz" }, { ParamId::fuzzTone, "Tone" }, { ParamId::fuzzBlend, "Blend" } } },
          { ParamId::fuzzOctave, "OCTAVE",
            "Octave: rectifies the signal before the fuzz so it rings an octave up (best on single notes, high on "
            "the neck)" },
          { nullptr, 0, nullptr } },
        { ParamId::tremOn,
          "TREMOLO",
          ModuleColours::trem,
          { { ParamId::tremShape, "WAVE", "Tremolo Wave: Sine / Square" }, "SINE", "SQUARE" },
          { { { ParamId::tremRate, "Rate" }, { ParamId::tremDepth, "Depth" }, { ParamId::tremStereo, "Stereo" } } },
          { ParamId::tremHarmonic, "HARMONIC",
            "Harmonic: lows and highs pulse in opposite phase, the swirly early-60s brownface tremolo" },
          { ParamId::tremSync, 0, ParamId::tremDiv } },
        { ParamId::echoOn,
          "TAPE ECHO",
          ModuleColours::echo,
          { { ParamId::echoStereo, "STEREO", "Echo Stereo: Classic / Wide / Ping-Pong" }, nullptr, nullptr },
          { { { ParamId::echoTime, "Time" }, { ParamId::echoRepeats, "Repeats" }, { ParamId::echoMix, "Mix" } } },
          { ParamId::echoHold, "HOLD",
            "Hold: freezes the tape loop - what's on it keeps repeating while you play over the top" },
          { ParamId::echoSync, 0, ParamId::echoDiv } },
        { ParamId::verbOn,
          "REVERB",
          ModuleColours::reverb,
          { { ParamId::verbType, "TANK", "Reverb Type: Spring / Plate" }, "SPRING", "PLATE" },
          { { { ParamId::verbDecay, "Decay" }, { ParamId::verbTone, "Tone" }, { ParamId::verbMix, "Mix" } } },
          { ParamId::verbPreDelay, "PRE",
            "Pre-delay: 80 ms gap before the reverb, keeping the dry note clear of the wash" },
          { nullptr, 0, nullptr } },
    } };
    return table;
}

PedalModule::PedalModule (const Spec& moduleSpec, juce::AudioProcessorValueTreeState& parameterTree)
    : spec (moduleSpec), parameters (parameterTree)
{
    // The knobs come first because the sync callback below indexes them. `dimmable` holds plain
    // pointers; the unique_ptr members own the widgets and are not replaced after construction.
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i] = std::make_unique<::Knob> (parameter (parameters, spec.knobs[i].paramID), spec.knobs[i].caption,
                                             moduleCaptionFontHeight);
        knobs[i]->addTo (*this);
        dimmable.push_back (knobs[i].get());
    }

    const auto& o = spec.options;
    auto& optionParameter = parameter (parameters, o.control.paramID);
    if (o.rightText != nullptr)
        options = std::make_unique<SwitchRow> (optionParameter, o.control.tooltip, o.control.caption, o.leftText,
                                               o.rightText);
    else
        options = std::make_unique<ChoiceRow> (optionParameter, o.control.tooltip, o.control.caption);
    addAndMakeVisible (*options);
    dimmable.push_back (options.get());

    selector = std::make_unique<::Selector> (parameter (parameters, spec.selector.paramID), spec.selector.caption,
                                             offOn, spec.selector.tooltip);
    addAndMakeVisible (*selector);
    dimmable.push_back (selector.get());

    if (spec.sync.paramID != nullptr)
    {
        // One knob serves either the free-running control or the note value.
        sync = std::make_unique<SyncToggle> (parameter (parameters, spec.sync.paramID),
                                             [this] (bool synced)
                                             {
                                                 // In the tremolo, switching sync on moves knob 0
                                                 // from tremRate, captioned "Rate", to tremDiv,
                                                 // captioned "Note"; switching it off moves it back.
                                                 const auto& free = spec.knobs[(size_t) spec.sync.knob];
                                                 knobs[(size_t) spec.sync.knob]->bind (
                                                     parameter (parameters, synced ? spec.sync.noteID : free.paramID),
                                                     synced ? "Note" : free.caption);
                                             });
        addAndMakeVisible (*sync);
        dimmable.push_back (sync.get());
    }

    // The module toggle stays out of `dimmable`, so setOn does not fade it. It is made after the
    // others because its callback runs setOn over the finished list.
    toggle = std::make_unique<ModuleToggle> (parameter (parameters, spec.onID), spec.title, spec.colour,
                                             [this] (bool isOn) { setOn (isOn); });
    addAndMakeVisible (*toggle);
}

PedalModule::~PedalModule() = default;

void PedalModule::setOn (bool shouldBeOn)
{
    on = shouldBeOn;
    for (auto* widget : dimmable)
        widget->setDimmed (! on);

    // The header stripes change with the module.
    repaint();
}

void PedalModule::resized()
{
    const auto bw = getWidth();
    // Four pixels are kept free above and below. At a height of 100, e is 92, the header takes 24
    // and the cells get 68; at 8 or less, header and cells both shrink to zero.
    const auto e = juce::jmax (0, getHeight() - 8);
    const auto header = juce::jmin (24, e);

    // Header: the module switch centred, sized to its title; the sync lamp 14 inside the right edge.
    const auto switchW =
        (int) std::ceil (PedalFonts::stringWidth (ModuleSwitch::titleFont(), toggle->getButtonText()) + 26.0f);
    toggle->setBounds ((bw - switchW) / 2, 4 + (header - 20) / 2, switchW, 20);

    if (sync != nullptr)
    {
        const auto idealW = sync->getIdealWidth();
        const auto d = juce::jmax (14, bw);
        // Given enough room, the lamp ends 14 px from the right: with 310 px and an ideal width of
        // 50, x is 246. With only 40 px, m shrinks to 26 and the lamp, still 50 wide, is centred
        // over those 26 at x = -12.
        const auto m = juce::jmin (d - 14, idealW);
        sync->setBounds (d - 14 - m + (m - idealW) / 2, 4 + (header - 16) / 2, idealW, 16);
    }

    // The row of five cells, by weight.
    constexpr auto weightSum = cellWeights[0] + cellWeights[1] + cellWeights[2] + cellWeights[3] + cellWeights[4];
    const auto rowY = 4 + header;
    const auto rowH = e - header;
    auto left = 0.0f;
    auto weight = std::begin (cellWeights);
    // Each call takes the next weight, so the calls below must follow the order of `cellWeights`
    // and number no more than five.
    const auto nextCell = [&]
    {
        const auto right = left + *weight++ * (float) bw / weightSum;
        // Both edges are rounded, not the width, so neighbours share an edge with no gap or
        // overlap. At 400 px the cells are 90, 73, 72, 72 and 93 wide, which adds up to 400.
        const juce::Rectangle<int> cell (juce::roundToInt (left), rowY,
                                         juce::roundToInt (right) - juce::roundToInt (left), rowH);
        left = right;
        return cell;
    };

    options->setBounds (nextCell());
    for (auto& knob : knobs)
        knob->place (nextCell(), knobMaxSide);
    selector->setBounds (nextCell());
}

void PedalModule::paint (juce::Graphics& g)
{
    paintStripes (g);
}

void PedalModule::paintStripes (juce::Graphics& g)
{
    // On both sides of the module switch, faded while the module is off.
    const auto switchBounds = toggle->getBounds().toFloat();
    const auto cy = switchBounds.getCentreY();
    const auto stripeEnd = sync != nullptr ? (float) sync->getX() - stripeGap : (float) getWidth() - stripeInset;
    const std::pair<float, float> stripes[] = {
        { stripeInset, switchBounds.getX() - stripeGap },
        { switchBounds.getRight() + stripeGapAfter, stripeEnd },
    };

    const auto colour = spec.colour.darker (0.15f).withAlpha ((juce::uint8) (on ? 0xe6 : 0x4c));

    for (const auto& [start, end] : stripes)
    {
        const auto length = end - start;
        // In a narrow module the end can fall before the start; that negative length is skipped
        // here too.
        if (length < stripeMinLength)
            continue;

        // The white bar sits 1 px lower, so its lower edge stays visible below the coloured bar as
        // a highlight.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x73));
        g.fillRoundedRectangle (start, cy, length, 2.5f, 1.2f);
        g.setColour (colour);
        g.fillRoundedRectangle (start, cy - 1.0f, length, 2.5f, 1.2f);
    }
}
