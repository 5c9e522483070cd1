// What a frame of the spinning record costs the editor, at the screen scales it is drawn at.
// The editor needs a display for its fonts and windows: run under `xvfb-run -a`.
#include "editor/PluginEditor.h"
#include "editor/Turntable.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
struct OpenEditor
{
    juce::ScopedJuceInitialiser_GUI gui;
    SorvaneAudioProcessor processor;
    SorvaneAudioProcessorEditor editor { processor };

    /** The turntable, on the editor's face. */
    Turntable& turntable()
    {
        for (auto* child : editor.getChildren())
            for (auto* widget : child->getChildren())
                if (auto* found = dynamic_cast<Turntable*> (widget))
                    return *found;
        std::abort();
    }
};
} // namespace

// One frame as the window paints it while the record spins: the turntable steps 16 ms and the
// editor repaints what it marked, on a screen of range(0) / 100 pixels per editor pixel.
static void Editor_SpinningFrame (benchmark::State& state)
{
    OpenEditor open;
    auto& turntable = open.turntable();
    const auto scale = (float) state.range (0) / 100.0f;
    juce::Image window (juce::Image::ARGB, juce::roundToInt (scale * (float) open.editor.getWidth()),
                        juce::roundToInt (scale * (float) open.editor.getHeight()), true);
    for (auto _ : state)
    {
        auto area = turntable.advance (0.016);
        area.offsetAll (turntable.getPosition());
        juce::Graphics g (window);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (area);
        open.editor.paintEntireComponent (g, true);
    }
}

BENCHMARK (Editor_SpinningFrame)->Arg (100)->Arg (150)->Arg (200)->Unit (benchmark::kMicrosecond);
