// Reads arbitrary bytes as a host's state block up to the parameter tree it would install: the very
// function setStateInformation calls, without building a processor per input, so libFuzzer tries
// thousands of inputs a second. StateFuzzer runs the whole restore, more slowly.

#include "FuzzTarget.h"
#include "presets/ProcessorState.h"

#include <algorithm>
#include <map>
#include <vector>

namespace
{
StateFormat::ParameterValues current;
juce::Identifier treeType;

// Each parameter's place in `current`, and per input whether the tree lists it: set up once, so
// the check itself allocates nothing.
std::map<juce::String, size_t> parameterIndex;
std::vector<char> listed;
const juce::Identifier idAttribute { "id" }, valueAttribute { "value" };
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzTarget::initialise();
    SorvaneAudioProcessor processor;
    current = StateFormat::currentValues (processor);
    treeType = processor.apvts.state.getType();
    for (size_t i = 0; i < current.size(); ++i)
        parameterIndex[current[i].first] = i;
    listed.resize (current.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    const auto tree = StateFormat::read (data, static_cast<int> (size), treeType, current);
    if (! tree.isValid())
        return 0;

    // What installing relies on: every parameter listed, and no value that is not a number.
    std::fill (listed.begin(), listed.end(), 0);
    for (const auto& child : tree)
    {
        const auto found = parameterIndex.find (child[idAttribute].toString());
        if (found == parameterIndex.end())
            continue;

        listed[found->second] = 1;
        if (child.hasProperty (valueAttribute) && std::isnan (static_cast<float> (child[valueAttribute])))
            std::abort();
    }

    if (std::find (listed.begin(), listed.end(), 0) != listed.end())
        std::abort();
    return 0;
}
