/*
 * Settles the command line before any window is made: handle deals with the options first and asks
 * for a display last, so both options also work where none exists. It gets the output streams and
 * the display check from its caller, displayReachable being the check that tries a real
 * connection. Both it and handle read DISPLAY, one to connect and the other to word the error.
 */
#include "standalone/CommandLine.h"

#include <cstdlib>
#include <dlfcn.h>

namespace CommandLine
{
std::string usage()
{
    return "Usage: ambrel [--help | --version]\n"
           "\n"
           "Opens Ambrel, a vintage guitar pedal chain that ends on a worn record, in a window.\n"
           "Audio and MIDI devices, the input, MIDI learn and saved states are in the window's\n"
           "Options menu; the settings are kept in ~/.config/Ambrel.settings.\n"
           "\n"
           "  --help     print this help and exit\n"
           "  --version  print the version and exit\n";
}

std::string version()
{
    // The first macro is wrapped in std::string because two string literals cannot be joined with
    // a plus.
    return std::string (JucePlugin_Name) + " " + JucePlugin_VersionString + "\n";
}

std::optional<int> handle (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                           const std::function<bool()>& isDisplayReachable)
{
    // The whole list is searched before anything is refused, so "--foo --help" prints the help and
    // returns 0; of two known options the earlier wins.
    for (const auto& argument : arguments)
    {
        if (argument == "--help")
        {
            out << usage();
            return 0;
        }
        if (argument == "--version")
        {
            out << version();
            return 0;
        }
    }

    if (! arguments.empty())
    {
        err << "ambrel: unknown option \"" << arguments.front() << "\" (ambrel --help lists the options)\n";
        return 2;
    }

    if (! isDisplayReachable())
    {
        const auto* display = std::getenv ("DISPLAY");
        // An empty DISPLAY is reported as not set, matching the test in displayReachable; a value
        // such as ":5" is quoted back instead.
        err << "ambrel: no display to open the window on ("
            << (display == nullptr || *display == '\0' ? std::string ("DISPLAY is not set")
                                                       : "cannot connect to \"" + std::string (display) + "\"")
            << ").\nAmbrel is a desktop application: start it in a graphical session (X11, or XWayland under "
               "Wayland).\nTo process files without a display, use ambrel-render.\n";
        return 1;
    }

    return std::nullopt;
}

bool displayReachable()
{
    const auto* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == '\0')
        return false;

    // The framework loads the X library at run time as well, and later finds it loaded already.
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;

    using Open = void* (*) (const char*);
    using Close = int (*) (void*);
    // dlsym returns untyped pointers, so these hand-written signatures must match Xlib's own; the
    // display stays an opaque pointer.
    const auto open = reinterpret_cast<Open> (dlsym (x11, "XOpenDisplay"));
    const auto close = reinterpret_cast<Close> (dlsym (x11, "XCloseDisplay"));
    auto reachable = false;
    if (open != nullptr && close != nullptr)
    {
        // XOpenDisplay returns null when no server answers. The connection is only a probe and is
        // closed at once.
        if (auto* display = open (name))
        {
            reachable = true;
            close (display);
        }
    }
    return reachable;
}
} // namespace CommandLine
