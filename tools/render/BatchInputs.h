#pragma once

#include "RenderOptions.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Turns the inputs of a batch into pairs of input and output files: a folder stands for the audio
    files directly inside it, and each output is named after its input in the output folder. Reads
    folders but writes nothing. */
namespace BatchInputs
{
struct File
{
    juce::File input;
    juce::File output;
};

struct Plan
{
    std::vector<File> files;
    juce::StringArray warnings;
    juce::String error;
    int code = 0; // the exit code of the error

    bool ok() const { return error.isEmpty(); }
};

/** True for the extensions the renderer reads: those of WAV, AIFF, FLAC and Ogg Vorbis files. */
bool isAudioFileName (const juce::File& file);

/** Files named on the command line are taken as they are, even when they are missing or not audio,
    so that each such file fails on its own with its reason. Two inputs that would write the same
    output are an error, as is an input list that holds no file at all. */
Plan plan (const juce::StringArray& inputs, const juce::File& outputFolder, RenderOptions::FileType type);
} // namespace BatchInputs
