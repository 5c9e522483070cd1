// Reads arbitrary bytes as a user preset file up to the parameter values it would apply: the very
// function the preset menu and ambrel-render read every file through, without a processor, so
// libFuzzer tries thousands of inputs a second. PresetFileFuzzer loads a file end to end, more slowly.

#include "FuzzTarget.h"

#include <map>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    std::map<juce::String, float> values;
    if (! PresetManager::readPresetValues (data, size, values))
        return 0;

    // Applying converts each value to the parameter's range, which a NaN would pass straight through.
    for (const auto& [id, value] : values)
        if (std::isnan (value))
            std::abort();
    return 0;
}
