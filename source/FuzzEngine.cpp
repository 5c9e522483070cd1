/*
 * Turns one or two channels of audio into fuzz in place, a stereo pair in a single loop where
 * vector types are available. prepare derives the coefficients from the rate and must run before
 * process. For each block, process builds a FuzzKernel from the channel states, seeds it, runs it
 * and stores it, in that order, because the kernel works on its own copy of the state. The hiss
 * comes from the caller's generator, so the number of draws is worked out ahead and the generator
 * is left where the last draw ended.
 */
#include "FuzzEngine.h"

#include <cmath>
#include <complex>
#include <limits>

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

// Tone low-pass: 1500 Hz at tone 0 rising to about 20.17 kHz at tone 1, never above 0.45 × rate.
constexpr float toneLowestHz = 1500.0f;
constexpr float toneSpan = 13.4446669f;
// The ceiling acts only at low rates: at 44.1 kHz it is 19845 Hz, just under the top of the sweep,
// and at 176.4 kHz it is 79380 Hz and out of reach.
constexpr float toneCeilingRatio = 0.45f;
constexpr int toneUpdateInterval = 16;
constexpr float sqrtTwo = 1.41421356f;

// tanh(x) ≈ x·P(x²) / Q(x²), a minimax fit of the relative error on |x| ≤ 9; beyond that tanh is 1
// to float precision.
constexpr float tanhLimit = 9.0f;
constexpr std::array<float, 5> tanhNumerator { 0.99999998f, 0.133811041f, 0.00349567939f, 2.06105054e-05f,
                                               1.33564696e-08f };
constexpr std::array<float, 5> tanhDenominator { 1.0f, 0.467144198f, 0.0258773342f, 0.000328578076f, 7.77733387e-07f };

// juce::Random's generator: seed = (seed × 0x5deece66d + 11) mod 2^48, a draw takes bits 16 … 47.
constexpr std::uint64_t lcgMultiplier = 0x5deece66dULL;
constexpr std::uint64_t lcgIncrement = 11;
constexpr std::uint64_t lcgMask = (std::uint64_t { 1 } << 48) - 1;

/** What Random::nextFloat returns for the draw that left the generator at `seed`. */
inline float uniformFromSeed (std::uint64_t seed) noexcept
{
    const auto value = static_cast<float> (static_cast<std::uint32_t> (seed >> 16)) / 4294967296.0f;
    // A draw near 2^32 rounds up when it becomes a float, so 0xffffffff divides to exactly 1. The
    // result is pulled down to keep the range half-open, 0 up to but not including 1.
    return value == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : value;
}

// Share of the remaining distance a one-pole follower covers per sample. At 176400 Hz, 0.015 s
// gives about 0.000378 and 0.4 s about 0.0000142, so the attack is some 27 times faster than the
// release.
float onePoleCoefficient (double seconds, double rate)
{
    return static_cast<float> (1.0 - std::exp (-1.0 / (seconds * rate)));
}

inline float lerp (float from, float to, float t) noexcept
{
    // With equal ends this returns `from` for every t, which countGermaniumSamples relies on for
    // its shortcut.
    return from + t * (to - from);
}

//==============================================================================
// The per-sample work is written once for a "lane" type: a float for one channel, or a small
// vector that carries both channels side by side, so that the two channels' recursions (filters,
// envelopes) overlap instead of waiting on each other.

struct OneLane
{
    using V = float;
    static constexpr int count = 1;

    static V splat (float v) noexcept { return v; }
    static V gather (const float* values) noexcept { return values[0]; }
    static void scatter (V v, float* values) noexcept { values[0] = v; }
    static V abs (V v) noexcept { return std::abs (v); }
    static V clamp (V v, float lo, float hi) noexcept { return v < lo ? lo : (v > hi ? hi : v); }
    static V choose (bool condition, V a, V b) noexcept { return condition ? a : b; }
};

#if defined(__GNUC__)
// Without this macro, process runs the one-lane kernel once per channel instead.
#define AMBREL_FUZZ_TWO_LANES 1

struct TwoLanes
{
    // Four floats, of which lanes 0 and 1 carry left and right; lanes 2 and 3 idle at zero.
    using V = float __attribute__ ((vector_size (16)));
    using Mask = std::int32_t __attribute__ ((vector_size (16)));
    static constexpr int count = 2;

    static V splat (float v) noexcept { return V { v, v, v, v }; }
    static V gather (const float* values) noexcept { return V { values[0], values[1], 0.0f, 0.0f }; }
    // Only lanes 0 and 1 are read back, so whatever the idle lanes hold never reaches the samples
    // or the channel state.
    static void scatter (V v, float* values) noexcept
    {
        values[0] = v[0];
        values[1] = v[1];
    }
    // Clears the sign bit of each float, which is its absolute value without a branch.
    static V abs (V v) noexcept { return reinterpret_cast<V> (reinterpret_cast<Mask> (v) & 0x7fffffff); }
    static V clamp (V v, float lo, float hi) noexcept
    {
        const auto low = splat (lo), high = splat (hi);
        // Vector comparisons give a mask per lane, so each channel is limited on its own.
        v = v < low ? low : v;
        return v > high ? high : v;
    }
    static V choose (Mask condition, V a, V b) noexcept { return condition ? a : b; }
};
#endif

template <typename Lanes>
typename Lanes::V rationalTanh (typename Lanes::V x) noexcept
{
    // The fit holds only inside the limit. Larger inputs are evaluated at ±9, so an input of 50
    // gives the same result as 9.
    x = Lanes::clamp (x, -tanhLimit, tanhLimit);
    const auto z = x * x;
    const auto& p = tanhNumerator;
    const auto& q = tanhDenominator;
    // Both polynomials are in x², so they are even, and the leading x in the result makes the
    // curve odd: rationalTanh(−x) = −rationalTanh(x).
    const auto numerator = p[0] + z * (p[1] + z * (p[2] + z * (p[3] + z * p[4])));
    const auto denominator = q[0] + z * (q[1] + z * (q[2] + z * (q[3] + z * q[4])));
    return x * numerator / denominator;
}

template <typename V>
struct BiquadLanes
{
    // Order b0, b1, b2, a1, a2, with a0 already divided out.
    std::array<V, 5> c;
    V s1, s2;

    V process (V x) noexcept
    {
        const auto y = c[0] * x + s1;
        // Transposed direct form II. s1 must be updated first, because it needs the s2 of the
        // previous sample.
        s1 = c[1] * x - c[3] * y + s2;
        s2 = c[2] * x - c[4] * y;
        return y;
    }
};

template <typename Lanes>
class FuzzKernel
{
public:
    using V = typename Lanes::V;
    using ChannelState = FuzzEngine::ChannelState;
    using Controls = FuzzEngine::Controls;

    // Copies coefficients and signal state of each lane's channel into members, so the sample loop
    // needs no access to the channel structs. Nothing goes back until store is called.
    explicit FuzzKernel (ChannelState* const* laneStates) noexcept : states (laneStates)
    {
        env1 = load (&ChannelState::env1);
        env2 = load (&ChannelState::env2);
        env3 = load (&ChannelState::env3);
        attack1 = load (&ChannelState::attack1);
        attack2 = load (&ChannelState::attack2);
        attack3 = load (&ChannelState::attack3);
        release1 = load (&ChannelState::release1);
        release2 = load (&ChannelState::release2);
        release3 = load (&ChannelState::release3);

        // tanh(g·u) / g × G as tanh(g·u) × (G / g): one select and no division per stage.
        posGain1 = load (&ChannelState::posGain1);
        negGain1 = load (&ChannelState::negGain1);
        posGain2 = load (&ChannelState::posGain2);
        negGain2 = load (&ChannelState::negGain2);
        posGain3 = load (&ChannelState::posGain3);
        negGain3 = load (&ChannelState::negGain3);
        // With gains of 1.8 and 2.6, stage 1 gets scales 2.2 / 1.8 = 1.222 and 2.2 / 2.6 = 0.846.
        // These are also the levels at which its positive and negative sides saturate. The gains
        // are divisors here and must not be zero in a used lane.
        posScale1 = stageOutputScale[0] / posGain1;
        negScale1 = stageOutputScale[0] / negGain1;
        posScale2 = stageOutputScale[1] / posGain2;
        negScale2 = stageOutputScale[1] / negGain2;
        posScale3 = stageOutputScale[2] / posGain3;
        negScale3 = stageOutputScale[2] / negGain3;

        hpAlpha = load (&ChannelState::hpAlpha);
        hpPrevIn = load (&ChannelState::hpPrevIn);
        hpOut = load (&ChannelState::hpOut);
        biasIn = load (&ChannelState::biasIn);
        biasMid = load (&ChannelState::biasMid);
        dcCoeff = load (&ChannelState::dcCoeff);
        dcPrevIn = load (&ChannelState::dcPrevIn);
        dcOut = load (&ChannelState::dcOut);
        toneS1 = load (&ChannelState::toneS1);
        toneS2 = load (&ChannelState::toneS2);
        octaveEnv = load (&ChannelState::octaveEnv);
        loadBiquad (presence, &ChannelState::presence);
        loadBiquad (inputHighPass, &ChannelState::inputHighPass);
    }

    // Writes back only what run changes. Coefficients, gains and biases are read-only in the
    // kernel, so they are left out.
    void store() noexcept
    {
        save (&ChannelState::env1, env1);
        save (&ChannelState::env2, env2);
        save (&ChannelState::env3, env3);
        save (&ChannelState::hpPrevIn, hpPrevIn);
        save (&ChannelState::hpOut, hpOut);
        save (&ChannelState::dcPrevIn, dcPrevIn);
        save (&ChannelState::dcOut, dcOut);
        save (&ChannelState::toneS1, toneS1);
        save (&ChannelState::toneS2, toneS2);
        save (&ChannelState::octaveEnv, octaveEnv);
        saveBiquad (&ChannelState::presence, presence);
        saveBiquad (&ChannelState::inputHighPass, inputHighPass);
    }

    /** One draw sequence per lane, each exactly as juce::Random would produce it. */
    std::array<std::uint64_t, Lanes::count> seeds {};

    void run (float* const* samples, int numSamples, const Controls& start, const Controls& end, float rate,
              float octavePole, float toneCeiling) noexcept
    {
        // Positions are m / n, so the last sample stops one step short of the end value and a
        // following block that starts there continues the ramp. For 0 to 1 over 4 samples: 0,
        // 0.25, 0.5, 0.75. An empty block never enters the loops, so nothing divides by zero.
        const auto n = static_cast<float> (numSamples);

        for (int first = 0; first < numSamples; first += toneUpdateInterval)
        {
            // The tone filter's coefficients follow the tone control every 16 samples.
            const auto tone = lerp (start.tone, end.tone, static_cast<float> (first) / n);
            const auto fc = juce::jmin (toneCeiling, toneLowestHz * std::pow (toneSpan, tone));
            // Pre-warps the cutoff so that the digital filter's corner lands on fc. The tangent
            // grows without bound towards half the rate; the ceiling of 0.45 × rate holds it to
            // about 6.31.
            const auto gScalar = std::tan (juce::MathConstants<float>::pi * fc / rate);
            const auto g = Lanes::splat (gScalar);
            // Closed-form solution of the filter's delay-free loop, computed here once so that the
            // sample loop has no division for it.
            const auto h = Lanes::splat (1.0f / (1.0f + sqrtTwo * gScalar + gScalar * gScalar));
            const auto gPlusRoot2 = Lanes::splat (gScalar + sqrtTwo);

            // The last group may be shorter: 40 samples run as 16, 16 and 8.
            const auto last = juce::jmin (first + toneUpdateInterval, numSamples);
            for (int m = first; m < last; ++m)
            {
                const auto t = static_cast<float> (m) / n;
                const auto drive = lerp (start.drive, end.drive, t);
                const auto type = lerp (start.type, end.type, t);
                const auto wet = lerp (start.wet, end.wet, t);
                const auto octave = lerp (start.octave, end.octave, t);

                const auto x = read (samples, m);
                const auto out = processSample (x, drive, type, wet, octave, octavePole, g, h, gPlusRoot2);
                write (samples, m, out);
            }
        }
    }

private:
    V processSample (V x, float drive, float type, float wet, float octave, float octavePole, V g, V h,
                     V gPlusRoot2) noexcept
    {
        // x stays untouched as the clean signal for the final mix; from here on only s is shaped.
        auto s = inputHighPass.process (x);

        // Octave up: the full-wave rectified signal minus its own 40 Hz average.
        const auto a = Lanes::abs (s);
        // The average is followed even while the octave is off, so it is current when the control
        // rises. At full octave a unit sine, with an average of about 0.637, comes out between
        // roughly −1.02 and 0.58 at twice the frequency.
        octaveEnv = a + (octaveEnv - a) * octavePole;
        if (octave > 0.0f)
            s = s + octave * (octaveGain * (a - octaveEnv) - s);

        auto germanium = Lanes::splat (0.0f);
        // This test decides whether a sample draws hiss, so it must stay identical to the one in
        // countGermaniumSamples. Otherwise the right channel's seed in the two-lane path would not
        // continue from the left channel's last draw.
        if (type < 1.0f)
        {
            // The square gives finer control at low drive: the gain is 0.3 at drive 0, 1.8 at 0.5
            // and 6.3 at 1.
            auto u = s * (germaniumDriveGain * drive * drive + germaniumBaseGain);
            u = stage (u, env1, attack1, release1, posGain1, negGain1, posScale1, negScale1);
            u = stage (u, env2, attack2, release2, posGain2, negGain2, posScale2, negScale2);
            u = stage (u, env3, attack3, release3, posGain3, negGain3, posScale3, negScale3);
            // Maps the draw from 0 … 1 to −1 … 1 and scales it to about ±0.00045.
            germanium = u + (2.0f * nextUniform() - 1.0f) * hissDepth * hissLevel;
        }

        auto silicon = Lanes::splat (0.0f);
        // At type 0 the branch is skipped, and its high-pass state stays as it was after the last
        // sample that used it.
        if (type > 0.0f)
        {
            // Uses the previous input, so hpPrevIn may be overwritten only afterwards.
            hpOut = hpAlpha * (hpOut + s - hpPrevIn);
            hpPrevIn = s;
            // The limit comes before the cubic, whose slope reaches zero at ±1.5 and turns back
            // beyond it. The pre-gain runs from 0.6 at drive 0 through 4.6 at 0.5 to 16.6 at 1.
            auto v = Lanes::clamp (hpOut * (siliconDriveGain * drive * drive + siliconBaseGain) + biasIn, -clipLimit,
                                   clipLimit);
            // A full-scale first clipper gives 1 × 5 − 0.02 = 4.98, limited to 1.5, which the
            // cubic maps to 1 and the output gain to 0.62.
            v = Lanes::clamp (cubic (v) * secondClipperGain + biasMid, -clipLimit, clipLimit);
            silicon = cubic (v) * siliconOutputGain;
        }

        // A skipped branch contributes zero: at type 1 germanium is 0 and this yields silicon
        // alone, at type 0 it yields germanium alone.
        const auto mixed = germanium + type * (silicon - germanium);

        // Removes the offset that the biased clippers create. With biasIn 0.04 and biasMid −0.02,
        // a silent input leaves the silicon branch at about 0.111 and would otherwise reach the
        // output as a constant. dcPrevIn is replaced only after it has been used.
        dcOut = mixed - dcPrevIn + dcCoeff * dcOut;
        dcPrevIn = mixed;

        const auto p = presence.process (dcOut);

        // Tone: topology-preserving state-variable low-pass, damping √2.
        const auto hp = (p - gPlusRoot2 * toneS1 - toneS2) * h;
        // hp, bp and lp all read the integrator states of the previous sample, so toneS1 and
        // toneS2 are updated only after all three are known.
        const auto bp = g * hp + toneS1;
        const auto lp = g * bp + toneS2;
        // Trapezoidal integrator update. For a constant input, hp and bp settle to 0 and toneS2 to
        // the input, so the low-pass has unity gain at DC.
        toneS1 = g * hp + bp;
        toneS2 = g * bp + lp;

        // wet 0 returns x exactly; wet 1 leaves only the fuzz, scaled by 0.32.
        return x + wet * (wetGain * lp - x);
    }

    /** One germanium stage: a soft clipper biased by its own envelope, harder on negative input. */
    static V stage (V in, V& env, V attack, V release, V posGain, V negGain, V posScale, V negScale) noexcept
    {
        const auto level = Lanes::abs (in);
        // Rises at the attack rate and falls at the slower release rate. It starts at 0 and moves
        // towards an absolute value, so it never goes negative.
        env = env + (level - env) * Lanes::choose (level > env, attack, release);
        // The bias is therefore zero or negative, and louder playing pushes the signal towards the
        // harder negative side. An envelope of 0.5 gives a bias of −0.15 and u = 0.9625 × in −
        // 0.0525.
        const auto bias = biasPerEnvelope * env;
        const auto u = in * (1.0f + biasGainShare * bias) + biasOffsetShare * bias;
        // Both sides give 0 at u = 0, and gain times scale equals the stage's output scale on
        // both, so the curve passes through zero without a kink.
        const auto negative = u < 0.0f;
        return rationalTanh<Lanes> (Lanes::choose (negative, negGain, posGain) * u)
               * Lanes::choose (negative, negScale, posScale);
    }

    // At the clip limit: 1.5 − (4/27) × 3.375 = 1. Callers limit v to ±1.5 first.
    static V cubic (V v) noexcept { return v - cubicCoefficient * v * v * v; }

    // Steps the generator before reading it, so each seed is left at its latest draw and can be
    // handed on directly as the next starting point.
    V nextUniform() noexcept
    {
        std::array<float, Lanes::count> values;
        for (size_t lane = 0; lane < seeds.size(); ++lane)
        {
            seeds[lane] = (seeds[lane] * lcgMultiplier + lcgIncrement) & lcgMask;
            values[lane] = uniformFromSeed (seeds[lane]);
        }
        return Lanes::gather (values.data());
    }

    static V read (float* const* samples, int m) noexcept
    {
        std::array<float, Lanes::count> values;
        for (size_t lane = 0; lane < values.size(); ++lane)
            values[lane] = samples[lane][m];
        return Lanes::gather (values.data());
    }

    static void write (float* const* samples, int m, V v) noexcept
    {
        std::array<float, Lanes::count> values;
        Lanes::scatter (v, values.data());
        for (size_t lane = 0; lane < values.size(); ++lane)
            samples[lane][m] = values[lane];
    }

    // The member pointer picks one field, which is gathered from every lane's channel into a
    // single value.
    V load (float ChannelState::*field) const noexcept
    {
        std::array<float, Lanes::count> values;
        for (size_t lane = 0; lane < values.size(); ++lane)
            values[lane] = states[lane]->*field;
        return Lanes::gather (values.data());
    }

    void save (float ChannelState::*field, V v) noexcept
    {
        std::array<float, Lanes::count> values;
        Lanes::scatter (v, values.data());
        for (size_t lane = 0; lane < values.size(); ++lane)
            states[lane]->*field = values[lane];
    }

    void loadBiquad (BiquadLanes<V>& lanes, FuzzEngine::Biquad ChannelState::*field) const noexcept
    {
        std::array<float, Lanes::count> values;
        for (size_t k = 0; k < lanes.c.size(); ++k)
        {
            for (size_t lane = 0; lane < values.size(); ++lane)
                values[lane] = (states[lane]->*field).coefficients[k];
            lanes.c[k] = Lanes::gather (values.data());
        }
        for (size_t lane = 0; lane < values.size(); ++lane)
            values[lane] = (states[lane]->*field).s1;
        lanes.s1 = Lanes::gather (values.data());
        for (size_t lane = 0; lane < values.size(); ++lane)
            values[lane] = (states[lane]->*field).s2;
        lanes.s2 = Lanes::gather (values.data());
    }

    // Saves only the two delay values; the coefficients are the same as when they were loaded.
    void saveBiquad (FuzzEngine::Biquad ChannelState::*field, const BiquadLanes<V>& lanes) noexcept
    {
        std::array<float, Lanes::count> first, second;
        Lanes::scatter (lanes.s1, first.data());
        Lanes::scatter (lanes.s2, second.data());
        for (size_t lane = 0; lane < first.size(); ++lane)
        {
            (states[lane]->*field).s1 = first[lane];
            (states[lane]->*field).s2 = second[lane];
        }
    }

    // Not owned: the pointer array and the channel states must outlive the kernel, since store
    // writes through them.
    ChannelState* const* states;
    V env1, env2, env3, attack1, attack2, attack3, release1, release2, release3;
    V posGain1, negGain1, posGain2, negGain2, posGain3, negGain3;
    V posScale1, negScale1, posScale2, negScale2, posScale3, negScale3;
    V hpAlpha, hpPrevIn, hpOut, biasIn, biasMid, dcCoeff, dcPrevIn, dcOut, toneS1, toneS2, octaveEnv;
    BiquadLanes<V> presence, inputHighPass;
};

/** How many samples of the block run the germanium branch (and so draw hiss), per channel. */
std::uint64_t countGermaniumSamples (const FuzzEngine::Controls& start, const FuzzEngine::Controls& end,
                                     int numSamples) noexcept
{
    // A steady type gives all samples or none, without a loop.
    if (start.type == end.type)
        return start.type < 1.0f ? static_cast<std::uint64_t> (numSamples) : 0;

    // Mid-crossfade: the same test on the same interpolated value as the processing loop.
    const auto n = static_cast<float> (numSamples);
    // From type 1 to 0 over 4 samples the values are 1, 0.75, 0.5 and 0.25, so 3 samples draw.
    // From 0 to 1 they are 0, 0.25, 0.5 and 0.75, and all 4 draw.
    std::uint64_t count = 0;
    for (int m = 0; m < numSamples; ++m)
        if (lerp (start.type, end.type, static_cast<float> (m) / n) < 1.0f)
            ++count;
    return count;
}
} // namespace

//==============================================================================
void FuzzEngine::Biquad::setCoefficients (const juce::dsp::IIR::Coefficients<float>& design) noexcept
{
    // A second-order design holds exactly the five values copied below.
    jassert (design.getFilterOrder() == 2);
    const auto* raw = design.getRawCoefficients();
    std::copy (raw, raw + coefficients.size(), coefficients.begin());
}

double FuzzEngine::Biquad::getMagnitudeForFrequency (double frequency, double sampleRate) const noexcept
{
    const auto& c = coefficients;
    const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    // Evaluates the transfer function on the unit circle, where z1 is a delay of one sample. At
    // frequency 0 both delays are 1 and the result is (b0 + b1 + b2) / (1 + a1 + a2).
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    const auto numerator =
        static_cast<double> (c[0]) + static_cast<double> (c[1]) * z1 + static_cast<double> (c[2]) * z2;
    const auto denominator = 1.0 + static_cast<double> (c[3]) * z1 + static_cast<double> (c[4]) * z2;
    return std::abs (numerator / denominator);
}

float FuzzEngine::fastTanh (float x) noexcept
{
    return rationalTanh<OneLane> (x);
}

std::int64_t FuzzEngine::seedAfter (std::int64_t seed, std::uint64_t draws) noexcept
{
    // Jump the generator ahead by composing its affine step with itself (square and multiply).
    std::uint64_t stepMultiplier = lcgMultiplier, stepIncrement = lcgIncrement;
    std::uint64_t totalMultiplier = 1, totalIncrement = 0;
    // At each pass the step stands for 1, 2, 4, 8 … draws, and the set bits of `draws` choose
    // which to apply. For 5 draws (binary 101) these are the steps of 1 and 4. Zero draws leave
    // the identity, and the loop takes at most 64 passes.
    for (; draws > 0; draws >>= 1)
    {
        if ((draws & 1) != 0)
        {
            totalMultiplier *= stepMultiplier;
            totalIncrement = totalIncrement * stepMultiplier + stepIncrement;
        }
        // Doubles the step: a(ax + c) + c = a²x + (ac + c). The increment needs the old
        // multiplier, so it must be updated before the squaring.
        stepIncrement = stepIncrement * stepMultiplier + stepIncrement;
        stepMultiplier *= stepMultiplier;
    }
    // Unsigned arithmetic wraps at 2^64, a multiple of 2^48, so a single mask at the end gives the
    // same result as masking every step.
    return static_cast<std::int64_t> ((totalMultiplier * static_cast<std::uint64_t> (seed) + totalIncrement) & lcgMask);
}

//==============================================================================
void FuzzEngine::prepare (double newOversampledRate)
{
    oversampledRate = newOversampledRate;
    const auto rate = oversampledRate;

    const auto attack = onePoleCoefficient (envelopeAttackSeconds, rate);
    const auto release = onePoleCoefficient (envelopeReleaseSeconds, rate);
    const auto highPass = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, inputHighPassHz,
                                                                             juce::MathConstants<float>::sqrt2 / 2.0f);
    const auto peak = juce::dsp::IIR::Coefficients<float>::makePeakFilter (rate, presenceHz, presenceQ, presenceGain);

    for (auto& channel : channels)
    {
        channel.attack1 = channel.attack2 = channel.attack3 = attack;
        channel.release1 = channel.release2 = channel.release3 = release;
        // At 176400 Hz the bass cut's alpha is about 0.9842, and the DC blocker's pole below about
        // 0.99972.
        channel.hpAlpha = static_cast<float> (bassCutRcSeconds / (bassCutRcSeconds + 1.0 / rate));
        channel.dcCoeff = static_cast<float> (1.0 - dcBlockerRadiansPerSecond / rate);
        channel.inputHighPass.setCoefficients (*highPass);
        channel.presence.setCoefficients (*peak);
    }

    octaveFollowerPole = static_cast<float> (std::exp (-octaveFollowerRadiansPerSecond / rate));
    toneCeilingHz = toneCeilingRatio * static_cast<float> (rate);

    // Clears signal state built up under the previous coefficients.
    reset();
}

void FuzzEngine::reset()
{
    // The engine also works without an oversampler, so the pointer may be null.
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
    // Both ends must be zero. A fade from 1 to 0 still runs through the kernel, and only a
    // following silent block counts as idle.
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

    // Channels beyond the second are left as they are.
    const auto numChannels = juce::jmin (channels.size(), oversampledBlock.getNumChannels());
    const auto numSamples = static_cast<int> (oversampledBlock.getNumSamples());
    const auto rate = static_cast<float> (oversampledRate);

    // Each channel's germanium samples draw the hiss in turn: all of the left channel's block,
    // then all of the right one's.
    const auto drawsPerChannel = countGermaniumSamples (start, end, numSamples);
    auto seed = noise.getSeed();

#if AMBREL_FUZZ_TWO_LANES
    if (numChannels == 2)
    {
        ChannelState* const states[] { &channels[0], &channels[1] };
        float* const samples[] { oversampledBlock.getChannelPointer (0), oversampledBlock.getChannelPointer (1) };

        FuzzKernel<TwoLanes> kernel (states);
        // Both channels run at once, yet draw as if in turn. With 64 germanium samples the left
        // lane takes draws 1 to 64 and the right lane starts from the seed after draw 64.
        kernel.seeds = { static_cast<std::uint64_t> (seed),
                         static_cast<std::uint64_t> (seedAfter (seed, drawsPerChannel)) };
        kernel.run (samples, numSamples, start, end, rate, octaveFollowerPole, toneCeilingHz);
        kernel.store();

        // The right lane ends where the block's last draw ends. A block without hiss leaves the
        // generator untouched.
        if (drawsPerChannel > 0)
            noise.setSeed (static_cast<std::int64_t> (kernel.seeds[1]));
        return;
    }
#endif

    for (size_t c = 0; c < numChannels; ++c)
    {
        ChannelState* const states[] { &channels[c] };
        float* const samples[] { oversampledBlock.getChannelPointer (c) };

        FuzzKernel<OneLane> kernel (states);
        kernel.seeds = { static_cast<std::uint64_t> (seed) };
        kernel.run (samples, numSamples, start, end, rate, octaveFollowerPole, toneCeilingHz);
        kernel.store();
        // Passes the sequence on, so the next channel draws exactly what the right lane would in
        // the two-lane path.
        seed = static_cast<std::int64_t> (kernel.seeds[0]);
    }

    if (drawsPerChannel > 0)
        noise.setSeed (seed);
}
