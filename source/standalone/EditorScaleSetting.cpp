/*
 * Carries the editor's scale between runs through one settings key. store writes the scale as
 * text; restore checks that text, applies it and then has fitOnScreen shrink and move the window
 * where the screen demands it.
 */
#include "standalone/EditorScaleSetting.h"

#include "editor/PluginEditor.h"

#include <cmath>

namespace EditorScaleSetting
{
namespace
{
constexpr auto scaleKey = "editorScale";

// Null for a missing processor, a processor with no open editor, or an editor of another class.
SorvaneAudioProcessorEditor* editorOf (juce::AudioProcessor* processor)
{
    return processor != nullptr ? dynamic_cast<SorvaneAudioProcessorEditor*> (processor->getActiveEditor()) : nullptr;
}

/** A scale remembered from a larger screen may not fit this one: the window then opens at the
    largest scale that fits (never below the editor's smallest), and wholly on the screen. */
void fitOnScreen (SorvaneAudioProcessorEditor& editor)
{
    auto* window = editor.getTopLevelComponent();
    // An editor that is its own top-level component is not inside a window yet, so there is
    // nothing to fit.
    if (window == &editor)
        return;

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds());
    if (display == nullptr)
        return;

    const auto area = display->userArea;
    const auto frameWidth = window->getWidth() - editor.getWidth();
    const auto frameHeight = window->getHeight() - editor.getHeight();
    // The frame's size does not scale, so it is taken off first: 1920 pixels less a 20 pixel frame
    // leave 1900 to divide by editorWidth. The tighter direction decides.
    const auto room =
        juce::jmin ((float) (area.getWidth() - frameWidth) / (float) SorvaneAudioProcessorEditor::editorWidth,
                    (float) (area.getHeight() - frameHeight) / (float) SorvaneAudioProcessorEditor::editorHeight);
    if (room < editor.getScale())
        editor.setScale (room);

    window->setBounds (window->getBounds().constrainedWithin (area));
}
} // namespace

void restore (juce::PropertySet* settings, juce::AudioProcessor* processor)
{
    auto* editor = editorOf (processor);
    if (settings == nullptr || editor == nullptr || ! settings->containsKey (scaleKey))
        return;

    const auto text = settings->getValue (scaleKey).trim();
    const auto scale = text.getDoubleValue();
    // getDoubleValue would read "1.5x" as 1.5, so the characters are checked too; signs and
    // exponents are refused with them.
    if (text.isEmpty() || ! text.containsOnly ("0123456789.") || ! std::isfinite (scale) || scale <= 0.0)
        return;

    editor->setScale ((float) scale);
    fitOnScreen (*editor);
}

void store (juce::PropertySet* settings, juce::AudioProcessor* processor)
{
    if (auto* editor = editorOf (processor); settings != nullptr && editor != nullptr)
        settings->setValue (scaleKey, juce::String (editor->getScale(), 4));
}
} // namespace EditorScaleSetting
