#pragma once

#include "dsp/FastTanh.h"
#include "dsp/FrameworkRandom.h"
#include "dsp/FuzzEngine.h"
#include "dsp/Lanes.h"

#include <array>
#include <cstdint>

/** The fuzz's per-sample building blocks, each working on four lanes: the two channels side by side
    (left and right in lanes 0 and 1, a copy in lanes 2 and 3), or two germanium stages at once
    (the first in lanes 0 and 1, the second in lanes 2 and 3). Each block loads its state from the
    engine's channel states when it is made and writes it back in `save`; in between it lives in
    the block, which lives in the kernel's locals, so that the stores into the audio buffer cannot
    be taken to alias it. Only the fuzz engine includes this. */
namespace FuzzStages
{
using namespace Lanes;
using ChannelState = FuzzEngine::ChannelState;
using GermaniumStage = FuzzEngine::GermaniumStage;

// Germanium: pre-gain 6·d² + 0.3, a bias that follows the envelope, per-stage output scale.
constexpr float germaniumDriveGain = 6.0f;
constexpr float germaniumBaseGain = 0.3f;
constexpr float biasPerEnvelope = -0.3f;
constexpr float biasGainShare = 0.25f;
constexpr float biasOffsetShare = 0.35f;
constexpr std::array<float, 3> stageOutputScale { 2.2f, 2.8f, 1.0f };
constexpr float hissDepth = 0.3f;
constexpr float hissLevel = 0.0015f;

// Octave rectifier: the gain of the rectified difference.
constexpr float octaveGain = 1.6f;

// Silicon: pre-gain 16·d² + 0.6, two cubic clippers v − (4/27)·v³ that reach 1 at v = ±1.5.
constexpr float siliconDriveGain = 16.0f;
constexpr float siliconBaseGain = 0.6f;
constexpr float cubicCoefficient = 0.148148149f; // 4/27
constexpr float clipLimit = 1.5f;
constexpr float secondClipperGain = 5.0f;
constexpr float siliconOutputGain = 0.62f;

constexpr float wetGain = 0.32f;

// Tone low-pass: 1500 Hz at tone 0 rising to about 20.17 kHz at tone 1, never above the chain's
// highest corner; retuned every 16 samples.
constexpr float toneLowestHz = 1500.0f;
constexpr float toneSpan = 13.4446669f;
constexpr int toneUpdateInterval = 16;
constexpr float sqrtTwo = 1.41421356f;

//==============================================================================
/** The fixed numbers of the per-sample loop as lane values. */
struct LoopConstants
{
    static std::array<Float4, 5> splatAll (const std::array<float, 5>& values) noexcept
    {
        std::array<Float4, 5> lanes;
        for (size_t i = 0; i < values.size(); ++i)
            lanes[i] = splat (values[i]);
        return lanes;
    }

    const std::array<Float4, 5> tanhNumerator = splatAll (FastTanh::numerator);
    const std::array<Float4, 5> tanhDenominator = splatAll (FastTanh::denominator);
    // With b = -0.3·env, the bias term in·(1 + 0.25·b) + 0.35·b is in + env·(-0.075·in - 0.105).
    const Float4 inShare = splat (biasPerEnvelope * biasGainShare);
    const Float4 offsetShare = splat (biasPerEnvelope * biasOffsetShare);
    const Float4 octaveGain = splat (FuzzStages::octaveGain);
    const Float4 wetGain = splat (FuzzStages::wetGain);
    const Float4 clipLimit = splat (FuzzStages::clipLimit);
    const Float4 cubicCoefficient = splat (FuzzStages::cubicCoefficient);
    const Float4 secondClipperGain = splat (FuzzStages::secondClipperGain);
    const Float4 siliconOutputGain = splat (FuzzStages::siliconOutputGain);
};

//==============================================================================
/** Moves per-channel state between two channel states and lane values. */
struct LaneIo
{
    /** [left, right, left, right] */
    Float4 get (float ChannelState::*field) const noexcept { return pair (left->*field, right->*field); }

    void put (float ChannelState::*field, Float4 v) const noexcept
    {
        left->*field = v[0];
        right->*field = v[1];
    }

    /** [stage a of left, of right, stage b of left, of right] */
    Float4 get (size_t a, size_t b, float GermaniumStage::*field) const noexcept
    {
        return quad (left->stages[a].*field, right->stages[a].*field, left->stages[b].*field, right->stages[b].*field);
    }

    /** Lanes 0 and 1 into stage a, and lanes 2 and 3 into stage b unless it is the same one. */
    void put (size_t a, size_t b, float GermaniumStage::*field, Float4 v) const noexcept
    {
        left->stages[a].*field = v[0];
        right->stages[a].*field = v[1];
        if (b == a)
            return;
        left->stages[b].*field = v[2];
        right->stages[b].*field = v[3];
    }

    ChannelState* left;
    ChannelState* right;
};

/** Both channels' copies of one of the biquads, side by side. */
struct BiquadLanes : Biquad<Float4>
{
    using Field = Biquad<float> ChannelState::*;

    BiquadLanes (const LaneIo& io, Field field) noexcept
    {
        const auto& left = io.left->*field;
        const auto& right = io.right->*field;
        const auto& l = left.coefficients;
        const auto& r = right.coefficients;
        coefficients = { pair (l.b0, r.b0), pair (l.b1, r.b1), pair (l.b2, r.b2), pair (l.a1, r.a1),
                         pair (l.a2, r.a2) };
        s1 = pair (left.s1, right.s1);
        s2 = pair (left.s2, right.s2);
    }

    void save (const LaneIo& io, Field field) const noexcept
    {
        (io.left->*field).s1 = s1[0];
        (io.right->*field).s1 = s1[1];
        (io.left->*field).s2 = s2[0];
        (io.right->*field).s2 = s2[1];
    }
};

//==============================================================================
/** Germanium stages: a soft clipper biased by its own envelope, harder on negative input. One
    object runs one stage on both channels (a = b), or stages a and b side by side. */
class GermaniumStages
{
public:
    GermaniumStages (const LaneIo& io, size_t a, size_t b, const LoopConstants& constants) noexcept
        : env (io.get (a, b, &GermaniumStage::env)),
          first (a),
          second (b),
          coefficient (io.get (a, b, &GermaniumStage::attack), io.get (a, b, &GermaniumStage::release)),
          gainSquared (io.get (a, b, &GermaniumStage::negGain) * io.get (a, b, &GermaniumStage::negGain),
                       io.get (a, b, &GermaniumStage::posGain) * io.get (a, b, &GermaniumStage::posGain)),
          lowest (splat (-FastTanh::limit) / io.get (a, b, &GermaniumStage::negGain)),
          highest (splat (FastTanh::limit) / io.get (a, b, &GermaniumStage::posGain)),
          k (constants)
    {
        const auto scale = quad (stageOutputScale[a], stageOutputScale[a], stageOutputScale[b], stageOutputScale[b]);
        for (size_t i = 0; i < numerator.size(); ++i)
            numerator[i] = k.tanhNumerator[i] * scale;
    }

    void save (const LaneIo& io) const noexcept { io.put (first, second, &GermaniumStage::env, env); }

    Float4 process (Float4 in) noexcept
    {
        const auto level = absolute (in);
        env = env + (level - env) * coefficient.pick (greaterThan (level, env));
        return shape (in);
    }

    /** The same, where only the lanes set in `active` take the sample (the envelope of the
        others stays). */
    Float4 process (Float4 in, Mask4 active) noexcept
    {
        const auto level = absolute (in);
        const Choice update (env + (level - env) * coefficient.pick (greaterThan (level, env)), env);
        env = update.pick (active);
        return shape (in);
    }

    Float4 env;

private:
    Float4 shape (Float4 in) const noexcept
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

    const size_t first, second;
    const Choice coefficient, gainSquared;
    const Float4 lowest, highest;
    const LoopConstants& k;
    std::array<Float4, 5> numerator;
};

/** The hiss of the germanium transistors, from the framework's generator: one draw per germanium
    sample and channel, all of the left channel's block first, then all of the right one's (each
    lane has its own seed, the right one starting where the left one will leave off). Drawn a chunk
    ahead, in the order the samples use it, and turned into floats four at a time. */
class Hiss
{
public:
    static constexpr int chunk = 64;

    explicit Hiss (const std::uint64_t* laneSeeds) noexcept : seeds { laneSeeds[0], laneSeeds[1] } {}

    void save (std::uint64_t* laneSeeds) const noexcept
    {
        laneSeeds[0] = seeds[0];
        laneSeeds[1] = seeds[1];
    }

    /** Draws for the `count` samples from `from` on for which `runsGermanium (sample)` holds. */
    template <typename RunsGermanium>
    void refill (int from, int count, RunsGermanium runsGermanium) noexcept
    {
        for (int t = 0; t < count; ++t)
            if (runsGermanium (from + t))
                for (size_t lane = 0; lane < seeds.size(); ++lane)
                {
                    seeds[lane] = FrameworkRandom::next (seeds[lane]);
                    draws[static_cast<size_t> (2 * t) + lane] = FrameworkRandom::drawFromSeed (seeds[lane]);
                }

        // 2r - 1 with r = draw / 2^32 is draw × 2^-31 - 1, exactly.
        for (size_t j = 0; j < draws.size(); ++j)
            values[j] = (FrameworkRandom::drawToFloat (draws[j]) * 0x1p-31f - 1.0f) * hissDepth * hissLevel;
    }

    /** The hiss of the sample in `slot` (twice its place in the chunk) for both channels. */
    Float4 at (size_t slot) const noexcept { return quad (values[slot], values[slot + 1], 0.0f, 0.0f); }

private:
    std::array<std::uint64_t, 2> seeds;
    std::array<std::uint32_t, 2 * chunk> draws {};
    std::array<float, 2 * chunk> values {};
};

//==============================================================================
/** Octave up: the full-wave rectified signal minus its own 40 Hz average. */
struct OctaveRectifier
{
    OctaveRectifier (const LaneIo& io, float followerPole) noexcept
        : env (io.get (&ChannelState::octaveEnv)), pole (splat (followerPole))
    {
    }

    void save (const LaneIo& io) const noexcept { io.put (&ChannelState::octaveEnv, env); }

    /** The signal with `amount` of the octave mixed in; the follower runs whether or not. */
    Float4 process (Float4 s, bool on, Float4 amount, const LoopConstants& k) noexcept
    {
        const auto a = absolute (s);
        env = a + (env - a) * pole;
        if (on)
            s = s + amount * (k.octaveGain * (a - env) - s);
        return s;
    }

    Float4 env;
    const Float4 pole;
};

inline Float4 cubicClip (Float4 v, const LoopConstants& k) noexcept
{
    return v - k.cubicCoefficient * v * v * v;
}

/** The silicon character: a first-order bass cut, then two biased cubic clippers. */
struct SiliconBranch
{
    explicit SiliconBranch (const LaneIo& io) noexcept
        : hpAlpha (io.get (&ChannelState::hpAlpha)),
          biasIn (io.get (&ChannelState::biasIn)),
          biasMid (io.get (&ChannelState::biasMid)),
          hpPrevIn (io.get (&ChannelState::hpPrevIn)),
          hpOut (io.get (&ChannelState::hpOut))
    {
    }

    void save (const LaneIo& io) const noexcept
    {
        io.put (&ChannelState::hpPrevIn, hpPrevIn);
        io.put (&ChannelState::hpOut, hpOut);
    }

    Float4 process (Float4 s, Float4 gain, const LoopConstants& k) noexcept
    {
        hpOut = hpAlpha * (hpOut + s - hpPrevIn);
        hpPrevIn = s;
        auto v = clamp (hpOut * gain + biasIn, -k.clipLimit, k.clipLimit);
        v = clamp (cubicClip (v, k) * k.secondClipperGain + biasMid, -k.clipLimit, k.clipLimit);
        return cubicClip (v, k) * k.siliconOutputGain;
    }

    const Float4 hpAlpha, biasIn, biasMid;
    Float4 hpPrevIn, hpOut;
};

//==============================================================================
/** The DC blocker after the character mix. */
struct DcBlocker
{
    explicit DcBlocker (const LaneIo& io) noexcept
        : coefficient (io.get (&ChannelState::dcCoeff)),
          previousIn (io.get (&ChannelState::dcPrevIn)),
          out (io.get (&ChannelState::dcOut))
    {
    }

    void save (const LaneIo& io) const noexcept
    {
        io.put (&ChannelState::dcPrevIn, previousIn);
        io.put (&ChannelState::dcOut, out);
    }

    Float4 process (Float4 in) noexcept
    {
        out = in - previousIn + coefficient * out;
        previousIn = in;
        return out;
    }

    const Float4 coefficient;
    Float4 previousIn, out;
};

/** The tone control: a topology-preserving state-variable low-pass, damping √2. */
struct ToneFilter
{
    explicit ToneFilter (const LaneIo& io) noexcept
        : s1 (io.get (&ChannelState::toneS1)), s2 (io.get (&ChannelState::toneS2))
    {
    }

    void save (const LaneIo& io) const noexcept
    {
        io.put (&ChannelState::toneS1, s1);
        io.put (&ChannelState::toneS2, s2);
    }

    /** Designs the filter for a tone setting 0 … 1, its corner limited to `ceiling`. */
    void retune (float tone, float ceiling, float rate) noexcept
    {
        const auto fc = juce::jmin (ceiling, toneLowestHz * std::pow (toneSpan, tone));
        const auto gScalar = std::tan (juce::MathConstants<float>::pi * fc / rate);
        g = splat (gScalar);
        h = splat (1.0f / (1.0f + sqrtTwo * gScalar + gScalar * gScalar));
        gPlusRoot2 = splat (gScalar + sqrtTwo);
    }

    Float4 process (Float4 in) noexcept
    {
        const auto hp = (in - gPlusRoot2 * s1 - s2) * h;
        const auto bp = g * hp + s1;
        const auto lp = g * bp + s2;
        s1 = g * hp + bp;
        s2 = g * bp + lp;
        return lp;
    }

    Float4 s1, s2;
    Float4 g = splat (0.0f), h = splat (0.0f), gPlusRoot2 = splat (0.0f);
};
} // namespace FuzzStages
