#pragma once

#include <array>
#include <cstddef>
#include <string_view>

/** Every parameter's ID: the name hosts and saved states know it by, so the texts never change.
    Code names a parameter through these constants, so that a misspelt ID fails to compile instead
    of reading nothing. Each is a named array rather than a pointer so that it can also serve as a
    template argument (see `ParameterValues`). */
namespace ParamId
{
inline constexpr char fuzzOn[] = "fuzzOn";
inline constexpr char fuzz[] = "fuzz";
inline constexpr char fuzzType[] = "fuzzType";
inline constexpr char fuzzBlend[] = "fuzzBlend";
inline constexpr char tremOn[] = "tremOn";
inline constexpr char tremRate[] = "tremRate";
inline constexpr char tremDepth[] = "tremDepth";
inline constexpr char tremShape[] = "tremShape";
inline constexpr char echoOn[] = "echoOn";
inline constexpr char echoTime[] = "echoTime";
inline constexpr char echoRepeats[] = "echoRepeats";
inline constexpr char echoMix[] = "echoMix";
inline constexpr char verbOn[] = "verbOn";
inline constexpr char verbDecay[] = "verbDecay";
inline constexpr char verbMix[] = "verbMix";
inline constexpr char verbType[] = "verbType";
inline constexpr char filterMode[] = "filterMode";
inline constexpr char lowPass[] = "lowPass";
inline constexpr char highPass[] = "highPass";
inline constexpr char tone[] = "tone";
inline constexpr char wear[] = "wear";
inline constexpr char volume[] = "volume";
inline constexpr char bypass[] = "bypass";
inline constexpr char tremSync[] = "tremSync";
inline constexpr char tremDiv[] = "tremDiv";
inline constexpr char echoSync[] = "echoSync";
inline constexpr char echoDiv[] = "echoDiv";
inline constexpr char echoStereo[] = "echoStereo";
inline constexpr char ttRpm[] = "ttRpm";
inline constexpr char ttPitch[] = "ttPitch";
inline constexpr char fuzzTone[] = "fuzzTone";
inline constexpr char tremStereo[] = "tremStereo";
inline constexpr char verbTone[] = "verbTone";
inline constexpr char fuzzOctave[] = "fuzzOctave";
inline constexpr char tremHarmonic[] = "tremHarmonic";
inline constexpr char echoHold[] = "echoHold";
inline constexpr char verbPreDelay[] = "verbPreDelay";

/** Every ID, in the order of the parameter layout. */
inline constexpr std::array<const char*, 37> all {
    fuzzOn,      fuzz,       fuzzType, fuzzBlend,  tremOn,       tremRate, tremDepth,    tremShape,  echoOn,   echoTime,
    echoRepeats, echoMix,    verbOn,   verbDecay,  verbMix,      verbType, filterMode,   lowPass,    highPass, tone,
    wear,        volume,     bypass,   tremSync,   tremDiv,      echoSync, echoDiv,      echoStereo, ttRpm,    ttPitch,
    fuzzTone,    tremStereo, verbTone, fuzzOctave, tremHarmonic, echoHold, verbPreDelay,
};

/** The position of `id` in `all`, or `all.size()` for a text that names no parameter. */
constexpr std::size_t indexOf (std::string_view id) noexcept
{
    for (std::size_t i = 0; i < all.size(); ++i)
        if (std::string_view (all[i]) == id)
            return i;
    return all.size();
}
} // namespace ParamId
