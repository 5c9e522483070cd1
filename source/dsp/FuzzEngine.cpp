#include "dsp/FuzzEngine.h"

#include "dsp/FastTanh.h"
#include "dsp/FrequencyLimits.h"
#include "dsp/OnePole.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Bias envelopes of the germanium stages.
constexpr double envelopeAttackSeconds = 0.015;
constexpr double envelopeReleaseSeconds = 0.4;

// First-order silicon bass cut at 450 Hz: RC = 1 / (2π × 450).
constexpr double bassCutRcSeconds = 0.000353677664;

// DC blocker pole: 2π × 8 Hz.
constexpr double dcBlockerRadiansPerSecond = 50.2654824574;

constexpr float inputHighPassHz = 120.0f;
constexpr float presenceHz = 2300.0f;
constexpr float presenceQ = 1.1f;
constexpr float presenceGain = 1.41254f; // +3 dB

// Octave rectifier: follower at 40 Hz (2π × 40) and the gain of the rectified difference.
constexpr double octaveFollowerRadiansPerSecond = 251.327423;
constexpr float octaveGain = 1.6f;

// Germanium: pre-gain 6·d² + 0.3, a bias that follows the envelope, per-stage output scale.
constexpr float germaniumDriveGain = 6.0f;
constexpr float germaniumBaseGain = 0.3f;
constexpr float biasPerEnvelope = -0.3f;
constexpr float biasGainShare = 0.25f;
constexpr float biasOffsetShare = 0.35f;
constexpr std::array<float, 3> stageOutputScale { 2.2f, 2.8f, 1.0f };
constexpr float hissDepth = 0.3f;
constexpr float hissLevel = 0.0015f;

// Silicon: pre-gain 16·d² + 0.6, two cubic clippers v − (4/27)·v³ that reach 1 at v = ±1.5.
constexpr float siliconDriveGain = 16.0f;
constexpr float siliconBaseGain = 0.6f;
constexpr float cubicCoefficient = 0.148148149f; // 4/27
constexpr float clipLimit = 1.5f;
constexpr float secondClipperGain = 5.0f;
constexpr float siliconOutputGain = 0.62f;

constexpr float wetGain = 0.32f;

// Tone low-pass: 1500 Hz at tone 0 rising to about 20.17 kHz at tone 1, never above the chain's
// highest corner.
constexpr float toneLowestHz = 1500.0f;
constexpr float toneSpan = 13.4446669f;
constexpr int toneUpdateInterval = 16;
constexpr float sqrtTwo = 1.41421356f;

// juce::Random's generator: seed = (seed × 0x5deece66d + 11) mod 2^48, a draw takes bits 16 … 47.
constexpr std::uint64_t lcgMultiplier = 0x5deece66dULL;
constexpr std::uint64_t lcgIncrement = 11;
constexpr std::uint64_t lcgMask = (std::uint64_t { 1 } << 48) - 1;

// The framework's float draw is bits 16 … 47 of the seed over 2^32, except that a value rounding up
// to 1 is returned as 1 - ε. Those are the values from 2^32 - 128 up, and 2^32 - 512 is the one that
// converts to 1 - ε exactly.
constexpr std::uint32_t firstValueRoundingToOne = 0xffffff80u;
constexpr std::uint32_t valueForOneMinusEpsilon = 0xfffffe00u;

/** The draw that left the generator at `seed`, such that its conversion to float is
    Random::nextFloat × 2^32. */
inline std::uint32_t drawFromSeed (std::uint64_t seed) noexcept
{
    const auto value = static_cast<std::uint32_t> (seed >> 16);
    return value >= firstValueRoundingToOne ? valueForOneMinusEpsilon : value;
}

/** A 32-bit draw as a float, rounded once as a direct conversion would be, from halves that convert
    exactly (so that the compiler can turn four at a time with the signed vector conversion). */
inline float drawToFloat (std::uint32_t draw) noexcept
{
    const auto high = static_cast<std::int32_t> (draw >> 16), low = static_cast<std::int32_t> (draw & 0xffffu);
    return static_cast<float> (high) * 65536.0f + static_cast<float> (low);
}

float smoothingStep (double seconds, double rate)
{
    return static_cast<float> (OnePole::stepForTimeConstant (seconds, rate));
}

//==============================================================================
// Four float lanes. Single values of the two channels sit in lanes 0 and 1 (left, right) with a
// copy in lanes 2 and 3; the first two germanium stages share one vector, stage 1 in lanes 0 and 1,
// stage 2 in lanes 2 and 3. GCC and Clang give real vector registers; elsewhere a plain struct does
// the same lane by lane.

#if defined(__GNUC__)
using Quad = float __attribute__ ((vector_size (16)));
using QuadMask = std::int32_t __attribute__ ((vector_size (16)));

inline Quad quad (float a, float b, float c, float d) noexcept
{
    return Quad { a, b, c, d };
}
inline QuadMask bitsOf (Quad v) noexcept
{
    return reinterpret_cast<QuadMask> (v);
}
inline Quad fromBits (QuadMask m) noexcept
{
    return reinterpret_cast<Quad> (m);
}
inline QuadMask mask (bool a, bool b, bool c, bool d) noexcept
{
    return QuadMask { -std::int32_t { a }, -std::int32_t { b }, -std::int32_t { c }, -std::int32_t { d } };
}
inline QuadMask greaterThan (Quad a, Quad b) noexcept
{
    return a > b;
}
inline QuadMask signOf (Quad v) noexcept
{
    return bitsOf (v) >> 31;
}
inline Quad clamp (Quad v, Quad lo, Quad hi) noexcept
{
#if defined(__SSE2__)
    return _mm_min_ps (_mm_max_ps (v, lo), hi);
#else
    v = v < lo ? lo : v;
    return v > hi ? hi : v;
#endif
}
/** [a0, a1, b0, b1] */
inline Quad lowHalves (Quad a, Quad b) noexcept
{
    return __builtin_shufflevector (a, b, 0, 1, 4, 5);
}
/** [a2, a3, a2, a3] */
inline Quad highHalf (Quad a) noexcept
{
    return __builtin_shufflevector (a, a, 2, 3, 2, 3);
}
#else
struct Quad
{
    std::array<float, 4> lanes;
    float operator[] (size_t i) const noexcept { return lanes[i]; }
};
struct QuadMask
{
    std::array<std::int32_t, 4> lanes;
};

template <typename Result, typename Operation>
Result lanewise (Operation operation) noexcept
{
    Result r;
    for (size_t i = 0; i < 4; ++i)
        r.lanes[i] = operation (i);
    return r;
}

inline Quad quad (float a, float b, float c, float d) noexcept
{
    return Quad { { a, b, c, d } };
}
inline Quad operator+ (Quad a, Quad b) noexcept
{
    return lanewise<Quad> ([&] (size_t i) { return a.lanes[i] + b.lanes[i]; });
}
inline Quad operator- (Quad a, Quad b) noexcept
{
    return lanewise<Quad> ([&] (size_t i) { return a.lanes[i] - b.lanes[i]; });
}
inline Quad operator- (Quad a) noexcept
{
    return lanewise<Quad> ([&] (size_t i) { return -a.lanes[i]; });
}
inline Quad operator* (Quad a, Quad b) noexcept
{
    return lanewise<Quad> ([&] (size_t i) { return a.lanes[i] * b.lanes[i]; });
}
inline Quad operator/ (Quad a, Quad b) noexcept
{
    return lanewise<Quad> ([&] (size_t i) { return a.lanes[i] / b.lanes[i]; });
}
inline QuadMask operator& (QuadMask a, QuadMask b) noexcept
{
    return lanewise<QuadMask> ([&] (size_t i) { return a.lanes[i] & b.lanes[i]; });
}
inline QuadMask operator& (QuadMask a, std::int32_t b) noexcept
{
    return lanewise<QuadMask> ([&] (size_t i) { return a.lanes[i] & b; });
}
inline QuadMask operator^ (QuadMask a, QuadMask b) noexcept
{
    return lanewise<QuadMask> ([&] (size_t i) { return a.lanes[i] ^ b.lanes[i]; });
}
inline QuadMask bitsOf (Quad v) noexcept
{
    QuadMask m;
    std::memcpy (m.lanes.data(), v.lanes.data(), sizeof (m.lanes));
    return m;
}
inline Quad fromBits (QuadMask m) noexcept
{
    Quad v;
    std::memcpy (v.lanes.data(), m.lanes.data(), sizeof (v.lanes));
    return v;
}
inline QuadMask mask (bool a, bool b, bool c, bool d) noexcept
{
    return QuadMask { { -std::int32_t { a }, -std::int32_t { b }, -std::int32_t { c }, -std::int32_t { d } } };
}
inline QuadMask greaterThan (Quad a, Quad b) noexcept
{
    return lanewise<QuadMask> ([&] (size_t i) { return a.lanes[i] > b.lanes[i] ? -1 : 0; });
}
inline QuadMask signOf (Quad v) noexcept
{
    return lanewise<QuadMask> ([&] (size_t i) { return std::signbit (v.lanes[i]) ? -1 : 0; });
}
inline Quad clamp (Quad v, Quad lo, Quad hi) noexcept
{
    return lanewise<Quad> ([&] (size_t i) { return juce::jlimit (lo.lanes[i], hi.lanes[i], v.lanes[i]); });
}
inline Quad lowHalves (Quad a, Quad b) noexcept
{
    return quad (a[0], a[1], b[0], b[1]);
}
inline Quad highHalf (Quad a) noexcept
{
    return quad (a[2], a[3], a[2], a[3]);
}
#endif

inline Quad splat (float v) noexcept
{
    return quad (v, v, v, v);
}
inline Quad pair (float left, float right) noexcept
{
    return quad (left, right, left, right);
}
inline Quad absolute (Quad v) noexcept
{
    return fromBits (bitsOf (v) & 0x7fffffff);
}

/** One of two fixed values, picked lane by lane as b ^ (mask & (a ^ b)): exact, and no blend. */
struct Choice
{
    Choice (Quad ifTrue, Quad ifFalse) noexcept
        : whenFalse (bitsOf (ifFalse)), difference (bitsOf (ifTrue) ^ bitsOf (ifFalse))
    {
    }

    Quad pick (QuadMask condition) const noexcept { return fromBits (whenFalse ^ (condition & difference)); }

    QuadMask whenFalse, difference;
};

//==============================================================================
//==============================================================================
/** The fixed numbers of the per-sample loop as lane values. They are built from the engine's
    `loopConstants` table, which the compiler cannot see through, so that inside the loop it reads
    them from memory (no instruction of their own) instead of rebuilding each one from a scalar
    (two instructions) whenever it runs short of registers. */
struct LoopConstants
{
    explicit LoopConstants (const std::array<float, FuzzEngine::numLoopConstants>& table) noexcept
    {
        auto next = table.begin();
        for (auto* group : { &tanhNumerator, &tanhDenominator })
            for (auto& value : *group)
                value = splat (*next++);
        for (auto* value : { &inShare, &offsetShare, &octaveGain, &wetGain, &clipLimit, &cubicCoefficient,
                             &secondClipperGain, &siliconOutputGain })
            *value = splat (*next++);
        jassert (next == table.end());
    }

    /** The table's contents, in the order read above. */
    static std::array<float, FuzzEngine::numLoopConstants> values() noexcept
    {
        std::array<float, FuzzEngine::numLoopConstants> table {};
        auto next = table.begin();
        for (const auto* group : { &FastTanh::numerator, &FastTanh::denominator })
            for (auto value : *group)
                *next++ = value;
        // With b = -0.3·env, the bias term in·(1 + 0.25·b) + 0.35·b is in + env·(-0.075·in - 0.105).
        for (auto value : { biasPerEnvelope * biasGainShare, biasPerEnvelope * biasOffsetShare, ::octaveGain, ::wetGain,
                            ::clipLimit, ::cubicCoefficient, ::secondClipperGain, ::siliconOutputGain })
            *next++ = value;
        return table;
    }

    std::array<Quad, 5> tanhNumerator, tanhDenominator;
    Quad inShare, offsetShare, octaveGain, wetGain, clipLimit, cubicCoefficient, secondClipperGain, siliconOutputGain;
};

//==============================================================================
/** Moves per-channel fields between two channel states and lane values. */
struct LaneIo
{
    using ChannelState = FuzzEngine::ChannelState;

    /** [left, right, left, right] */
    Quad get (float ChannelState::*field) const noexcept { return pair (left->*field, right->*field); }

    /** [first of left, first of right, second of left, second of right] */
    Quad get (float ChannelState::*first, float ChannelState::*second) const noexcept
    {
        return quad (left->*first, right->*first, left->*second, right->*second);
    }

    void put (float ChannelState::*field, Quad v) const noexcept
    {
        left->*field = v[0];
        right->*field = v[1];
    }

    void put (float ChannelState::*first, float ChannelState::*second, Quad v) const noexcept
    {
        left->*first = v[0];
        right->*first = v[1];
        left->*second = v[2];
        right->*second = v[3];
    }

    ChannelState* left;
    ChannelState* right;
};

/** Both channels' copies of one of the biquads. */
struct BiquadLanes
{
    using Field = FuzzEngine::Biquad FuzzEngine::ChannelState::*;

    BiquadLanes (const LaneIo& io, Field field) noexcept
        : s1 (pair ((io.left->*field).s1, (io.right->*field).s1)),
          s2 (pair ((io.left->*field).s2, (io.right->*field).s2))
    {
        for (size_t k = 0; k < c.size(); ++k)
            c[k] = pair ((io.left->*field).coefficients[k], (io.right->*field).coefficients[k]);
    }

    void save (const LaneIo& io, Field field) const noexcept
    {
        (io.left->*field).s1 = s1[0];
        (io.right->*field).s1 = s1[1];
        (io.left->*field).s2 = s2[0];
        (io.right->*field).s2 = s2[1];
    }

    Quad process (Quad x) noexcept
    {
        const auto y = c[0] * x + s1;
        s1 = c[1] * x - c[3] * y + s2;
        s2 = c[2] * x - c[4] * y;
        return y;
    }

    std::array<Quad, 5> c;
    Quad s1, s2;
};

/** Germanium stages: a soft clipper biased by its own envelope, harder on negative input. One
    object runs one stage on both channels, or two stages side by side. */
struct GermaniumStages
{
    using ChannelState = FuzzEngine::ChannelState;

    struct Fields
    {
        float ChannelState::*env;
        float ChannelState::*attack;
        float ChannelState::*release;
        float ChannelState::*posGain;
        float ChannelState::*negGain;
        float outputScale;
    };

    GermaniumStages (const LaneIo& io, const Fields& a, const Fields& b, const LoopConstants& constants) noexcept
        : env (io.get (a.env, b.env)),
          coefficient (io.get (a.attack, b.attack), io.get (a.release, b.release)),
          gainSquared (io.get (a.negGain, b.negGain) * io.get (a.negGain, b.negGain),
                       io.get (a.posGain, b.posGain) * io.get (a.posGain, b.posGain)),
          lowest (splat (-FastTanh::limit) / io.get (a.negGain, b.negGain)),
          highest (splat (FastTanh::limit) / io.get (a.posGain, b.posGain)),
          k (constants)
    {
        const auto scale = quad (a.outputScale, a.outputScale, b.outputScale, b.outputScale);
        for (size_t i = 0; i < numerator.size(); ++i)
            numerator[i] = k.tanhNumerator[i] * scale;
    }

    Quad process (Quad in) noexcept
    {
        const auto level = absolute (in);
        env = env + (level - env) * coefficient.pick (greaterThan (level, env));
        return shape (in);
    }

    /** The same, where only the lanes set in `active` take the sample (the envelope of the
        others stays). */
    Quad process (Quad in, QuadMask active) noexcept
    {
        const auto level = absolute (in);
        const Choice update (env + (level - env) * coefficient.pick (greaterThan (level, env)), env);
        env = update.pick (active);
        return shape (in);
    }

    Quad env;

private:
    Quad shape (Quad in) const noexcept
    {
        // The bias: in·(1 + 0.25·b) + 0.35·b with b = -0.3·env, as in + env·(-0.075·in - 0.105).
        const auto u = in + env * (k.inShare * in + k.offsetShare);

        // tanh(g·u) / g × G = G·u · (tanh(x) / x) at x = g·u, with g picked by the sign of u (G sits
        // in the numerator); u is limited to where |g·u| ≤ 9, beyond which tanh is 1 to float
        // precision.
        const auto gain2 = gainSquared.pick (signOf (u));
        const auto limited = clamp (u, lowest, highest);
        return limited * FastTanh::ratio (limited * limited * gain2, numerator, k.tanhDenominator);
    }

    const Choice coefficient, gainSquared;
    const Quad lowest, highest;
    const LoopConstants& k;
    std::array<Quad, 5> numerator;
};

inline Quad cubicClip (Quad v, const LoopConstants& k) noexcept
{
    return v - k.cubicCoefficient * v * v * v;
}

//==============================================================================
/** The five controls at one sample: interpolated across the block as start + m/N × (end - start). */
struct ControlRamp
{
    ControlRamp (const FuzzEngine::Controls& start, const FuzzEngine::Controls& end, int numSamples) noexcept
        : from (start),
          delta { end.drive - start.drive, end.type - start.type, end.wet - start.wet, end.tone - start.tone,
                  end.octave - start.octave },
          length (static_cast<float> (numSamples))
    {
    }

    bool moves() const noexcept
    {
        return delta.drive != 0.0f || delta.type != 0.0f || delta.wet != 0.0f || delta.octave != 0.0f;
    }

    float t (int m) const noexcept { return static_cast<float> (m) / length; }
    float type (int m) const noexcept { return from.type + t (m) * delta.type; }
    float tone (int m) const noexcept { return from.tone + t (m) * delta.tone; }

    FuzzEngine::Controls at (int m) const noexcept
    {
        const auto position = t (m);
        FuzzEngine::Controls c;
        c.drive = from.drive + position * delta.drive;
        c.type = from.type + position * delta.type;
        c.wet = from.wet + position * delta.wet;
        c.tone = from.tone + position * delta.tone;
        c.octave = from.octave + position * delta.octave;
        return c;
    }

    FuzzEngine::Controls from, delta;
    float length;
};

/** The controls as the per-sample code uses them. */
struct SampleControls
{
    explicit SampleControls (const FuzzEngine::Controls& c) noexcept
        : octaveOn (c.octave > 0.0f),
          germaniumGain (splat (germaniumDriveGain * c.drive * c.drive + germaniumBaseGain)),
          siliconGain (splat (siliconDriveGain * c.drive * c.drive + siliconBaseGain)),
          type (splat (c.type)),
          wet (splat (c.wet)),
          octave (splat (c.octave))
    {
    }

    bool octaveOn;
    Quad germaniumGain, siliconGain, type, wet, octave;
};

/** How many samples of the block run the germanium branch (and so draw hiss), per channel. */
std::uint64_t countGermaniumSamples (const ControlRamp& ramp, int numSamples) noexcept
{
    if (ramp.delta.type == 0.0f)
        return ramp.from.type < 1.0f ? static_cast<std::uint64_t> (numSamples) : 0;

    // Mid-crossfade: the same test on the same interpolated value as the processing loop.
    std::uint64_t count = 0;
    for (int m = 0; m < numSamples; ++m)
        if (ramp.type (m) < 1.0f)
            ++count;
    return count;
}

//==============================================================================
/** How the block mixes the characters: moving (some control ramps, everything per sample) or,
    steady, germanium only, silicon only, or both. */
enum class Blend
{
    moving,
    germanium,
    silicon,
    both
};

/** The fuzz over one block, both channels side by side (a mono block runs its channel twice and
    keeps one).

    The germanium stages run as a pipeline: in the step that takes sample m in, stage 1 works on
    sample m and stage 2 on sample m - 1 (sharing one vector), and stage 3, with everything after
    the character mix, on sample m - 2. Every stage still sees its own input in order, so the
    result is that of running the samples one by one, but the long chains of dependent operations
    in a step no longer wait on one another.

    Everything the loop touches lives in local variables, so that the stores into the audio buffer
    cannot be taken to alias it. When no control moves during the block (the usual case), the
    controls are worked out once. */
template <Blend blend>
void runFuzz (const LaneIo io, float* const left, float* const right, int numSamples, const ControlRamp ramp,
              float rate, float octavePole, float toneCeiling, std::uint64_t* laneSeeds,
              const std::array<float, FuzzEngine::numLoopConstants>& constantTable) noexcept
{
    using ChannelState = FuzzEngine::ChannelState;
    const LoopConstants k (constantTable);

    std::array<std::uint64_t, 2> seeds { laneSeeds[0], laneSeeds[1] };

    BiquadLanes inputHighPass (io, &ChannelState::inputHighPass), presence (io, &ChannelState::presence);
    const GermaniumStages::Fields first { &ChannelState::env1,     &ChannelState::attack1,  &ChannelState::release1,
                                          &ChannelState::posGain1, &ChannelState::negGain1, stageOutputScale[0] };
    const GermaniumStages::Fields second { &ChannelState::env2,     &ChannelState::attack2,  &ChannelState::release2,
                                           &ChannelState::posGain2, &ChannelState::negGain2, stageOutputScale[1] };
    const GermaniumStages::Fields third { &ChannelState::env3,     &ChannelState::attack3,  &ChannelState::release3,
                                          &ChannelState::posGain3, &ChannelState::negGain3, stageOutputScale[2] };
    GermaniumStages stages12 (io, first, second, k), stage3 (io, third, third, k);

    const auto hpAlpha = io.get (&ChannelState::hpAlpha), biasIn = io.get (&ChannelState::biasIn);
    const auto biasMid = io.get (&ChannelState::biasMid), dcCoeff = io.get (&ChannelState::dcCoeff);
    auto hpPrevIn = io.get (&ChannelState::hpPrevIn), hpOut = io.get (&ChannelState::hpOut);
    auto dcPrevIn = io.get (&ChannelState::dcPrevIn), dcOut = io.get (&ChannelState::dcOut);
    auto toneS1 = io.get (&ChannelState::toneS1), toneS2 = io.get (&ChannelState::toneS2);
    auto octaveEnv = io.get (&ChannelState::octaveEnv);

    constexpr bool controlsMove = blend == Blend::moving;
    const SampleControls steady (ramp.from);
    const auto controlsAt = [&] (int m) -> decltype (auto)
    {
        if constexpr (controlsMove)
            return SampleControls (ramp.at (m));
        else
            return (steady);
    };
    const auto germaniumAt = [&] (int m)
    {
        if constexpr (controlsMove)
            return ramp.type (m) < 1.0f;
        else
            return blend != Blend::silicon;
    };
    const auto siliconAt = [&] (int m)
    {
        if constexpr (controlsMove)
            return ramp.type (m) > 0.0f;
        else
            return blend != Blend::germanium;
    };

    // The hiss, drawn 64 samples ahead in the order the samples use it and turned into floats four
    // at a time.
    constexpr int hissChunk = 64;
    std::array<std::uint32_t, 2 * hissChunk> draws {};
    std::array<float, 2 * hissChunk> hiss {};
    const auto drawHiss = [&] (int from)
    {
        const auto count = std::min (hissChunk, numSamples - from);
        for (int t = 0; t < count; ++t)
            if (germaniumAt (from + t))
                for (size_t lane = 0; lane < seeds.size(); ++lane)
                {
                    seeds[lane] = (seeds[lane] * lcgMultiplier + lcgIncrement) & lcgMask;
                    draws[static_cast<size_t> (2 * t) + lane] = drawFromSeed (seeds[lane]);
                }

        // 2r - 1 with r = draw / 2^32 is draw × 2^-31 - 1, exactly.
        for (size_t j = 0; j < draws.size(); ++j)
            hiss[j] = (drawToFloat (draws[j]) * 0x1p-31f - 1.0f) * hissDepth * hissLevel;
    };

    // Between the steps of the pipeline: the previous output of stages 1 and 2, and the clean
    // input and silicon result of the two samples before the current one.
    Quad stages12Out = splat (0.0f);
    Quad x1 = splat (0.0f), x2 = splat (0.0f), silicon1 = splat (0.0f), silicon2 = splat (0.0f);
    Quad g = splat (0.0f), h = splat (0.0f), gPlusRoot2 = splat (0.0f);

    // Step m takes sample m in (while there is one) and finishes sample m - 2 (once there is one),
    // which step m - 2 has read long before. The flags are compile-time constants where they can be,
    // so that the steady middle of the block tests nothing.
    const auto step = [&] (int m, auto takesSample, auto finishesSample)
    {
        // Sample m: input high-pass, octave, silicon branch; stage 1 input.
        auto x = splat (0.0f), silicon = splat (0.0f), stage1In = splat (0.0f);
        if (takesSample)
        {
            const auto& c = controlsAt (m);
            x = pair (left[m], right[m]);
            auto s = inputHighPass.process (x);

            // Octave up: the full-wave rectified signal minus its own 40 Hz average.
            const auto a = absolute (s);
            octaveEnv = a + (octaveEnv - a) * splat (octavePole);
            if (c.octaveOn)
                s = s + c.octave * (k.octaveGain * (a - octaveEnv) - s);

            stage1In = s * c.germaniumGain;

            if (siliconAt (m))
            {
                hpOut = hpAlpha * (hpOut + s - hpPrevIn);
                hpPrevIn = s;
                auto v = clamp (hpOut * c.siliconGain + biasIn, -k.clipLimit, k.clipLimit);
                v = clamp (cubicClip (v, k) * k.secondClipperGain + biasMid, -k.clipLimit, k.clipLimit);
                silicon = cubicClip (v, k) * k.siliconOutputGain;
            }
        }

        // Stage 1 on sample m, stage 2 on sample m - 1, both from what the last step left.
        const auto stage3In = highHalf (stages12Out);
        const auto firstRuns = takesSample && germaniumAt (m);
        const auto secondRuns = m >= 1 && m <= numSamples && germaniumAt (m - 1);
        if (firstRuns && secondRuns)
            stages12Out = stages12.process (lowHalves (stage1In, stages12Out));
        else if (firstRuns || secondRuns)
            stages12Out = stages12.process (lowHalves (stage1In, stages12Out),
                                            mask (firstRuns, firstRuns, secondRuns, secondRuns));

        // Sample m - 2: stage 3 and hiss, character mix, DC blocker, presence, tone, crossfade.
        if (finishesSample)
        {
            const auto i = m - 2;
            const auto& c = controlsAt (i);

            if (i % toneUpdateInterval == 0)
            {
                // The tone filter's coefficients follow the tone control every 16 samples.
                const auto fc = juce::jmin (toneCeiling, toneLowestHz * std::pow (toneSpan, ramp.tone (i)));
                const auto gScalar = std::tan (juce::MathConstants<float>::pi * fc / rate);
                g = splat (gScalar);
                h = splat (1.0f / (1.0f + sqrtTwo * gScalar + gScalar * gScalar));
                gPlusRoot2 = splat (gScalar + sqrtTwo);
            }

            // A new stretch of hiss at its first sample, whichever character that sample has.
            const auto slotInChunk = static_cast<size_t> (2 * (i % hissChunk));
            if (blend != Blend::silicon && slotInChunk == 0)
                drawHiss (i);

            auto germanium = splat (0.0f);
            if (germaniumAt (i))
            {
                const auto noise = quad (hiss[slotInChunk], hiss[slotInChunk + 1], 0.0f, 0.0f);
                germanium = stage3.process (stage3In) + noise;
            }

            // Pure germanium or pure silicon needs no mix: g + 0·(0 - g) and 0 + 1·(s - 0) are g and s.
            const auto mixed = ! siliconAt (i)
                                   ? germanium
                                   : (! germaniumAt (i) ? silicon2 : germanium + c.type * (silicon2 - germanium));

            dcOut = mixed - dcPrevIn + dcCoeff * dcOut;
            dcPrevIn = mixed;

            const auto p = presence.process (dcOut);

            // Tone: topology-preserving state-variable low-pass, damping √2.
            const auto hp = (p - gPlusRoot2 * toneS1 - toneS2) * h;
            const auto bp = g * hp + toneS1;
            const auto lp = g * bp + toneS2;
            toneS1 = g * hp + bp;
            toneS2 = g * bp + lp;

            const auto out = x2 + c.wet * (k.wetGain * lp - x2);

            // Right first: for a mono block both pointers are the same channel, and left is kept.
            right[i] = out[1];
            left[i] = out[0];
        }

        x2 = x1;
        x1 = x;
        silicon2 = silicon1;
        silicon1 = silicon;
    };

    constexpr std::true_type yes;
    constexpr std::false_type no;
    if (numSamples >= 2)
    {
        for (int m = 0; m < 2; ++m)
            step (m, yes, no); // fill
        for (int m = 2; m < numSamples; ++m)
            step (m, yes, yes);
        for (int m = numSamples; m < numSamples + 2; ++m)
            step (m, no, yes); // drain
    }
    else
    {
        for (int m = 0; m < numSamples + 2; ++m)
            step (m, m < numSamples, m >= 2);
    }

    inputHighPass.save (io, &ChannelState::inputHighPass);
    presence.save (io, &ChannelState::presence);
    io.put (&ChannelState::env1, &ChannelState::env2, stages12.env);
    io.put (&ChannelState::env3, stage3.env);
    io.put (&ChannelState::hpPrevIn, hpPrevIn);
    io.put (&ChannelState::hpOut, hpOut);
    io.put (&ChannelState::dcPrevIn, dcPrevIn);
    io.put (&ChannelState::dcOut, dcOut);
    io.put (&ChannelState::toneS1, toneS1);
    io.put (&ChannelState::toneS2, toneS2);
    io.put (&ChannelState::octaveEnv, octaveEnv);
    laneSeeds[0] = seeds[0];
    laneSeeds[1] = seeds[1];
}
} // namespace

//==============================================================================
void FuzzEngine::Biquad::setCoefficients (const juce::dsp::IIR::Coefficients<float>& design) noexcept
{
    jassert (design.getFilterOrder() == 2);
    const auto* raw = design.getRawCoefficients();
    std::copy (raw, raw + coefficients.size(), coefficients.begin());
}

double FuzzEngine::Biquad::getMagnitudeForFrequency (double frequency, double sampleRate) const noexcept
{
    const auto& c = coefficients;
    const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    const auto numerator =
        static_cast<double> (c[0]) + static_cast<double> (c[1]) * z1 + static_cast<double> (c[2]) * z2;
    const auto denominator = 1.0 + static_cast<double> (c[3]) * z1 + static_cast<double> (c[4]) * z2;
    return std::abs (numerator / denominator);
}

std::int64_t FuzzEngine::seedAfter (std::int64_t seed, std::uint64_t draws) noexcept
{
    // Jump the generator ahead by composing its affine step with itself (square and multiply).
    std::uint64_t stepMultiplier = lcgMultiplier, stepIncrement = lcgIncrement;
    std::uint64_t totalMultiplier = 1, totalIncrement = 0;
    for (; draws > 0; draws >>= 1)
    {
        if ((draws & 1) != 0)
        {
            totalMultiplier *= stepMultiplier;
            totalIncrement = totalIncrement * stepMultiplier + stepIncrement;
        }
        stepIncrement = stepIncrement * stepMultiplier + stepIncrement;
        stepMultiplier *= stepMultiplier;
    }
    return static_cast<std::int64_t> ((totalMultiplier * static_cast<std::uint64_t> (seed) + totalIncrement) & lcgMask);
}

//==============================================================================
FuzzEngine::FuzzEngine() : loopConstants (LoopConstants::values()) {}

void FuzzEngine::prepare (double newOversampledRate)
{
    oversampledRate = newOversampledRate;
    const auto rate = oversampledRate;

    const auto attack = smoothingStep (envelopeAttackSeconds, rate);
    const auto release = smoothingStep (envelopeReleaseSeconds, rate);
    const auto highPass = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, inputHighPassHz,
                                                                             juce::MathConstants<float>::sqrt2 / 2.0f);
    const auto peak = juce::dsp::IIR::Coefficients<float>::makePeakFilter (rate, presenceHz, presenceQ, presenceGain);

    for (auto& channel : channels)
    {
        channel.attack1 = channel.attack2 = channel.attack3 = attack;
        channel.release1 = channel.release2 = channel.release3 = release;
        channel.hpAlpha = static_cast<float> (bassCutRcSeconds / (bassCutRcSeconds + 1.0 / rate));
        channel.dcCoeff = static_cast<float> (1.0 - dcBlockerRadiansPerSecond / rate);
        channel.inputHighPass.setCoefficients (*highPass);
        channel.presence.setCoefficients (*peak);
    }

    octaveFollowerPole = static_cast<float> (OnePole::poleForAngularFrequency (octaveFollowerRadiansPerSecond, rate));
    toneCeilingHz = FrequencyLimits::highestCorner (static_cast<float> (rate));

    reset();
}

void FuzzEngine::reset()
{
    if (oversampler != nullptr)
        oversampler->reset();

    clearChannelState();
}

void FuzzEngine::clearChannelState() noexcept
{
    for (auto& channel : channels)
    {
        channel.env1 = channel.env2 = channel.env3 = 0.0f;
        channel.hpPrevIn = channel.hpOut = 0.0f;
        channel.dcPrevIn = channel.dcOut = 0.0f;
        channel.toneS1 = channel.toneS2 = 0.0f;
        channel.octaveEnv = 0.0f;
        channel.presence.reset();
        channel.inputHighPass.reset();
    }
    stateDirty = false;
}

//==============================================================================
void FuzzEngine::process (juce::dsp::AudioBlock<float> oversampledBlock, const Controls& start, const Controls& end,
                          juce::Random& noise) noexcept
{
    if (start.wet <= 0.0f && end.wet <= 0.0f)
    {
        // Idle: clear the fuzz once after it was last heard, so that it starts from silence next
        // time. Not the oversampler, though: it is carrying this very block, and the clean signal
        // must pass through without a gap.
        if (stateDirty)
            clearChannelState();
        activeLevel = 0.0f;
        return;
    }

    activeLevel = end.wet;
    stateDirty = true;

    const auto numChannels = juce::jmin (channels.size(), oversampledBlock.getNumChannels());
    const auto numSamples = static_cast<int> (oversampledBlock.getNumSamples());
    if (numChannels == 0 || numSamples == 0)
        return;
    const ControlRamp ramp (start, end, numSamples);

    // Each channel's germanium samples draw the hiss in turn: all of the left channel's block, then
    // all of the right one's. The right channel starts where the left one will have left off.
    const auto drawsPerChannel = countGermaniumSamples (ramp, numSamples);
    const auto seed = noise.getSeed();
    std::uint64_t seeds[] { static_cast<std::uint64_t> (seed),
                            static_cast<std::uint64_t> (seedAfter (seed, drawsPerChannel)) };

    // A mono block runs its channel in both lanes; the second lane works on a scratch copy of the
    // state and its results are dropped.
    auto spare = channels[0];
    const auto stereo = numChannels > 1;
    const LaneIo io { &channels[0], stereo ? &channels[1] : &spare };
    auto* const left = oversampledBlock.getChannelPointer (0);
    auto* const right = stereo ? oversampledBlock.getChannelPointer (1) : left;

    const auto run = [&] (auto blend)
    {
        runFuzz<decltype (blend)::value> (io, left, right, numSamples, ramp, static_cast<float> (oversampledRate),
                                          octaveFollowerPole, toneCeilingHz, seeds, loopConstants);
    };
    if (ramp.moves())
        run (std::integral_constant<Blend, Blend::moving>());
    else if (start.type <= 0.0f)
        run (std::integral_constant<Blend, Blend::germanium>());
    else if (start.type >= 1.0f)
        run (std::integral_constant<Blend, Blend::silicon>());
    else
        run (std::integral_constant<Blend, Blend::both>());

    if (drawsPerChannel > 0)
        noise.setSeed (static_cast<std::int64_t> (stereo ? seeds[1] : seeds[0]));
}
