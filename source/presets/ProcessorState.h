#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

/** Reading the host's state block, kept apart from installing it so that it runs without a
    processor: the processor's setStateInformation and the state fuzzer call the same function. */
namespace StateFormat
{
/** Every parameter's ID with its plain value, in the processor's parameter order. */
using ParameterValues = std::vector<std::pair<juce::String, float>>;

/** The present plain values of the processor's ranged parameters. */
ParameterValues currentValues (const juce::AudioProcessor& processor);

/** The parameter tree a state block would install, of type `treeType`, or an invalid tree when the
    block is to be ignored (it does not unwrap, does not parse, or holds another tree). A parameter
    of `current` that the block leaves out, or lists with a value that is not a number, is listed in
    the result with its value from `current`; one listed without a value gets its default when the
    tree is installed. */
juce::ValueTree read (const void* data, int sizeInBytes, const juce::Identifier& treeType,
                      const ParameterValues& current);
} // namespace StateFormat
