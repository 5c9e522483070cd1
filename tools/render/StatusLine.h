#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

/** One line of a terminal stream that is redrawn in place (a progress display) and erased when the
    object goes, so that the lines printed around it stay clean. */
class StatusLine
{
public:
    explicit StatusLine (std::ostream& terminal) : stream (terminal) {}
    ~StatusLine() { clear(); }

    /** Draws the text over the previous one; an unchanged text is not drawn again. */
    void show (const juce::String& text);

    /** Erases the line; the next `show` draws anew. */
    void clear();

    /** A bar of `fraction` (0 to 1) and the percentage: "[#########.....................]  30%". */
    static juce::String bar (double fraction);

    /** The bar, full, with a text instead of the percentage. */
    static juce::String fullBar (const juce::String& text);

private:
    std::ostream& stream;
    juce::String lastText;
    int widest = 0;

    JUCE_DECLARE_NON_COPYABLE (StatusLine)
};
