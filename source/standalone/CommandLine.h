#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

/** The app's command line, read before the framework starts, so that --help and --version work
    without a display and a missing display is said in words rather than by a crash. */
namespace CommandLine
{
/** The exit code when the app should end here (0 after --help or --version, 1 without a display,
    2 for an option it does not know), or nothing when it should open its window. `arguments` leaves
    out the program's name; `displayReachable` is asked only when the window is wanted. */
std::optional<int> handle (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                           const std::function<bool()>& displayReachable);

/** True when an X display can be opened: DISPLAY is set and its server answers. */
bool displayReachable();

std::string usage();
std::string version();
} // namespace CommandLine
