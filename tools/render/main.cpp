#include "RenderCommand.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
std::atomic<bool> interruptRequested { false };

extern "C" void requestInterrupt (int)
{
    interruptRequested.store (true);
}
} // namespace

int main (int argc, char** argv)
{
    // Ctrl-C stops every render between two blocks, so that the temporary files are removed and
    // nothing is left.
    std::signal (SIGINT, requestInterrupt);
    std::signal (SIGTERM, requestInterrupt);

    // A batch prints a summary line while other files are still being written: a reader that goes
    // away early (`| head`) must not kill the program before it has cleaned up.
    std::signal (SIGPIPE, SIG_IGN);

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // The processor's parameter tree needs a message manager; no display or sound card is used.
    const juce::ScopedJuceInitialiser_GUI juce;

    Console console { std::cout, std::cerr, isatty (STDERR_FILENO) == 1, &interruptRequested };
    return runRenderCommand (arguments, console);
}
