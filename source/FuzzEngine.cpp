#include "FuzzEngine.h"

// Pass-through until the fuzz lands: the oversampler's filtering and delay are all that is heard.

void FuzzEngine::prepare (double newOversampledRate)
{
    oversampledRate = newOversampledRate;
    reset();
}

void FuzzEngine::reset()
{
    if (oversampler != nullptr)
        oversampler->reset();
}

void FuzzEngine::process (juce::dsp::AudioBlock<float>, const Controls&, const Controls& end, juce::Random&) noexcept
{
    activeLevel = end.wet;
}
