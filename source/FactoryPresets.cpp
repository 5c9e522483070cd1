/*
 * Builds the preset table once, on the first call, and hands out that same table.
 */
#include "FactoryPresets.h"

const std::vector<FactoryPreset>& getFactoryPresets()
{
    static const std::vector<FactoryPreset> presets { { "Gold Standard", {} } };
    return presets;
}
