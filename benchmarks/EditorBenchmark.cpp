// What a frame of the spinning record costs the editor, and its largest part, turning the label.
// The editor needs a display for its fonts and windows: run under `xvfb-run -a`.
#include "editor/ImageBlend.h"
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

/** A label-sized disc of colour noise, half the size it is shown at, as the turntable keeps its label. */
juce::Image label()
{
    juce::Image image (juce::Image::ARGB, 214, 214, true);
    juce::Random random (3);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (std::hypot (x - 106.5f, y - 106.5f) < 106.0f)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
    return image;
}

juce::AffineTransform turned (float angle)
{
    return juce::AffineTransform::translation (-107.0f, -107.0f)
        .scaled (0.5f)
        .rotated (angle)
        .translated (60.3f, 59.7f);
}
} // namespace

// One frame as the window paints it while the record spins: the turntable steps 16 ms and the
// editor repaints what it marked.
static void Editor_SpinningFrame (benchmark::State& state)
{
    OpenEditor open;
    auto& turntable = open.turntable();
    juce::Image window (juce::Image::ARGB, open.editor.getWidth(), open.editor.getHeight(), true);
    for (auto _ : state)
    {
        auto area = turntable.advance (0.016);
        area.offsetAll (turntable.getPosition());
        juce::Graphics g (window);
        g.reduceClipRegion (area);
        open.editor.paintEntireComponent (g, true);
    }
}

// The label turned by the framework's transformed-image fill, and by the editor's own loop.
static void LabelTurn_Framework (benchmark::State& state)
{
    const auto source = label();
    juce::Image frame (juce::Image::ARGB, 120, 120, true);
    auto angle = 0.0f;
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImageTransformed (source, turned (angle += 0.05f));
    }
}

static void LabelTurn_Composed (benchmark::State& state)
{
    const auto source = label();
    juce::Image frame (juce::Image::ARGB, 120, 120, true);
    const juce::Image::BitmapData out (frame, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    auto angle = 0.0f;
    for (auto _ : state)
        ImageBlend::transformedOver (out, {}, in, turned (angle += 0.05f), { 60.3f, 59.7f }, 55.0f);
}

BENCHMARK (Editor_SpinningFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (LabelTurn_Framework)->Unit (benchmark::kMicrosecond);
BENCHMARK (LabelTurn_Composed)->Unit (benchmark::kMicrosecond);
