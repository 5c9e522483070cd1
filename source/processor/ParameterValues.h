#pragma once

#include "processor/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The plain values of every parameter, for the audio thread. The raw-value pointers are looked up
    once, at construction; a read is then one array index fixed at compile time, so the audio thread
    never searches by text, and an ID that names no parameter fails to compile. */
class ParameterValues
{
public:
    explicit ParameterValues (juce::AudioProcessorValueTreeState& state)
    {
        for (size_t i = 0; i < ParamId::all.size(); ++i)
        {
            values[i] = state.getRawParameterValue (ParamId::all[i]);
            jassert (values[i] != nullptr);
        }
    }

    /** The plain value, read lock- and allocation-free. */
    template <const char* id>
    float get() const noexcept
    {
        return values[indexOf<id>()]->load (std::memory_order_relaxed);
    }

    template <const char* id>
    bool isOn() const noexcept
    {
        return get<id>() > 0.5f;
    }

    template <const char* id>
    int choice() const noexcept
    {
        return static_cast<int> (get<id>());
    }

private:
    template <const char* id>
    static constexpr size_t indexOf() noexcept
    {
        constexpr auto index = ParamId::indexOf (id);
        static_assert (index < ParamId::all.size(), "not a parameter ID");
        return index;
    }

    std::array<std::atomic<float>*, ParamId::all.size()> values {};
};
