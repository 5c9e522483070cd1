#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// Every test runs with a private home folder, so preset tests never touch the real user presets.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    char homeTemplate[] = "/tmp/ambrel-tests-XXXXXX";
    const char* home = mkdtemp (homeTemplate);
    if (home == nullptr)
        return 1;

    const auto config = std::string (home) + "/.config";
    setenv ("HOME", home, 1);
    setenv ("XDG_CONFIG_HOME", config.c_str(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    return result;
}
