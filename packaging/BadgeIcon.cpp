// Draws the maker's badge of the editor's header into a square PNG: the program's icon in the
// desktop's menus, made by the build at each size the package installs.
// Usage: ambrel-badge SIZE OUTPUT.png

#include "editor/PedalLookAndFeel.h"

#include <iostream>

int main (int argc, char** argv)
{
    const auto size = argc == 3 ? juce::String (argv[1]).getIntValue() : 0;
    if (size < 1 || size > 4096)
    {
        std::cerr << "Usage: ambrel-badge SIZE OUTPUT.png   (SIZE in pixels, 1 to 4096)\n";
        return 2;
    }

    // The header's badge is 46 pixels square, and its line widths are chosen for that size: draw it
    // there and scale, so that every icon has the header's proportions.
    constexpr float headerBadgeSide = 46.0f;
    juce::Image image (juce::Image::ARGB, size, size, true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) size / headerBadgeSide));
        PedalDraw::badge (g, { headerBadgeSide, headerBadgeSide });
    }

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2]));
    output.getParentDirectory().createDirectory();
    output.deleteFile();
    juce::FileOutputStream stream (output);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "ambrel-badge: could not write " << output.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
