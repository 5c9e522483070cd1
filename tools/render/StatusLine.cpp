/*
 * Redraws one terminal line in place with carriage returns: show() remembers the widest text
 * drawn, and clear() overwrites that many columns with spaces.
 */
#include "StatusLine.h"

namespace
{
constexpr int barWidth = 30;

juce::String barOf (int filled)
{
    return "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString (".", barWidth - filled)
           + "]";
}
} // namespace

void StatusLine::show (const juce::String& text)
{
    if (text == lastText)
        return;

    stream << "\r" << text << std::flush;
    widest = juce::jmax (widest, text.length());
    lastText = text;
}

void StatusLine::clear()
{
    if (widest > 0)
        stream << "\r" << juce::String::repeatedString (" ", widest) << "\r" << std::flush;
    widest = 0;
    lastText.clear();
}

juce::String StatusLine::bar (double fraction)
{
    // Both figures are cut, not rounded: 0.999 fills 29 of the 30 marks and reads 99%, so 100%
    // appears only at 1.0 or above.
    const auto clamped = juce::jlimit (0.0, 1.0, fraction);
    return barOf (static_cast<int> (clamped * barWidth)) + " "
           + juce::String (static_cast<int> (clamped * 100.0)).paddedLeft (' ', 3) + "%";
}

juce::String StatusLine::fullBar (const juce::String& text)
{
    return barOf (barWidth) + " " + text;
}
