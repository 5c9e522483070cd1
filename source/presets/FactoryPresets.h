#pragma once

#include <utility>
#include <vector>

/** A built-in sound: a name and the parameter values (plain, in each parameter's own unit) that
    differ from the defaults. Every parameter it does not name loads at its default. */
struct FactoryPreset
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
};

/** The factory presets in list order, which is also the host's program order. */
const std::vector<FactoryPreset>& getFactoryPresets();
