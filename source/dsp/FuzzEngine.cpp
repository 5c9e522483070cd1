#include "dsp/FuzzEngine.h"

#include "dsp/FrequencyLimits.h"
#include "dsp/FuzzStages.h"
#include "dsp/OnePole.h"

#include <cmath>
#include <type_traits>

namespace
{
using namespace FuzzStages;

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

// Octave rectifier's follower at 40 Hz (2π × 40).
constexpr double octaveFollowerRadiansPerSecond = 251.327423;

float smoothingStep (double seconds, double rate)
{
    return static_cast<float> (OnePole::stepForTimeConstant (seconds, rate));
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
    Float4 germaniumGain, siliconGain, type, wet, octave;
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

/** The per-block numbers of the engine the kernel needs besides the channel states. */
struct KernelSettings
{
    float rate, octavePole, toneCeiling;
};

/** Which character runs at each sample of the block, and the controls there. With steady controls
    (the usual case) all of it is known before the block and worked out once. */
template <Blend blend>
struct BlockControls
{
    explicit BlockControls (const ControlRamp& controlRamp) noexcept : ramp (controlRamp), steady (controlRamp.from) {}

    decltype (auto) at (int m) const noexcept
    {
        if constexpr (moving)
            return SampleControls (ramp.at (m));
        else
            return (steady);
    }

    bool germaniumAt (int m) const noexcept
    {
        if constexpr (moving)
            return ramp.type (m) < 1.0f;
        else
            return blend != Blend::silicon;
    }

    bool siliconAt (int m) const noexcept
    {
        if constexpr (moving)
            return ramp.type (m) > 0.0f;
        else
            return blend != Blend::germanium;
    }

    static constexpr bool moving = blend == Blend::moving;
    const ControlRamp ramp;
    const SampleControls steady;
};

/** Step m of the block takes sample m in (while there is one) and finishes sample m - 2 (once
    there is one). The flags are compile-time constants where they can be, so that the steady middle
    of the block tests nothing. */
template <typename Step>
void runSteps (int numSamples, Step&& step) noexcept
{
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
}

/** The fuzz over one block, both channels side by side (a mono block runs its channel twice and
    keeps one).

    The germanium stages run as a pipeline: in the step that takes sample m in, stage 1 works on
    sample m and stage 2 on sample m - 1 (sharing one vector), and stage 3, with everything after
    the character mix, on sample m - 2. Every stage still sees its own input in order, so the
    result is that of running the samples one by one, but the long chains of dependent operations
    in a step no longer wait on one another.

    Every block of the chain and every value between the steps is a local object of this function,
    each small enough for the compiler to keep in registers, and none can be taken to alias the
    audio buffer (gathered into one object, they stay in memory and the loop slows down). For that
    the kernel is one piece of code, everything it calls inlined (`flatten`): left to the inliner's
    budget, the steps became a function of their own, the blocks went to memory, and the kernel ran
    5 % slower with steady controls and up to 17 % slower with moving ones. */
template <Blend blend>
[[gnu::flatten]] void runFuzz (const LaneIo& io, float* const left, float* const right, int numSamples,
                               const ControlRamp& ramp, const KernelSettings& settings,
                               std::uint64_t* laneSeeds) noexcept
{
    const LoopConstants k;
    const BlockControls<blend> controls (ramp);
    BiquadLanes inputHighPass (io, &ChannelState::inputHighPass), presence (io, &ChannelState::presence);
    GermaniumStages stages12 (io, 0, 1, k), stage3 (io, 2, 2, k);
    OctaveRectifier octave (io, settings.octavePole);
    SiliconBranch silicon (io);
    DcBlocker dcBlocker (io);
    ToneFilter tone (io);
    Hiss hiss (laneSeeds);

    // Between the steps: the previous output of stages 1 and 2, and the clean input and silicon
    // result of the two samples before the current one.
    Float4 stages12Out = splat (0.0f);
    Float4 x1 = splat (0.0f), x2 = splat (0.0f), silicon1 = splat (0.0f), silicon2 = splat (0.0f);

    // Sample m: input high-pass, octave and the silicon branch; the input of stage 1.
    const auto takeSample = [&] (int m, Float4 x, Float4& stage1In, Float4& siliconOut)
    {
        const auto& c = controls.at (m);
        const auto s = octave.process (inputHighPass.process (x), c.octaveOn, c.octave, k);
        stage1In = s * c.germaniumGain;
        if (controls.siliconAt (m))
            siliconOut = silicon.process (s, c.siliconGain, k);
    };

    // Sample i: stage 3 and hiss, character mix, DC blocker, presence, tone, crossfade with the input.
    const auto finishSample = [&] (int i, Float4 stage3In)
    {
        const auto& c = controls.at (i);
        if (i % toneUpdateInterval == 0)
            tone.retune (ramp.tone (i), settings.toneCeiling, settings.rate);

        // A new stretch of hiss at its first sample, whichever character that sample has.
        const auto slotInChunk = static_cast<size_t> (2 * (i % Hiss::chunk));
        if (blend != Blend::silicon && slotInChunk == 0)
            hiss.refill (i, std::min (Hiss::chunk, numSamples - i), [&] (int n) { return controls.germaniumAt (n); });

        auto germanium = splat (0.0f);
        if (controls.germaniumAt (i))
            germanium = stage3.process (stage3In) + hiss.at (slotInChunk);

        // Pure germanium or pure silicon needs no mix: g + 0·(0 - g) and 0 + 1·(s - 0) are g and s.
        const auto mixed = ! controls.siliconAt (i)     ? germanium
                           : ! controls.germaniumAt (i) ? silicon2
                                                        : germanium + c.type * (silicon2 - germanium);
        const auto lp = tone.process (presence.process (dcBlocker.process (mixed)));
        return x2 + c.wet * (k.wetGain * lp - x2);
    };

    runSteps (numSamples,
              [&] (int m, auto takesSample, auto finishesSample)
              {
                  auto x = splat (0.0f), siliconOut = splat (0.0f), stage1In = splat (0.0f);
                  if (takesSample)
                  {
                      x = pair (left[m], right[m]);
                      takeSample (m, x, stage1In, siliconOut);
                  }

                  // Stage 1 on sample m, stage 2 on sample m - 1, both from what the last step left.
                  const auto stage3In = highHalf (stages12Out);
                  const auto firstRuns = takesSample && controls.germaniumAt (m);
                  const auto secondRuns = m >= 1 && m <= numSamples && controls.germaniumAt (m - 1);
                  if (firstRuns && secondRuns)
                      stages12Out = stages12.process (lowHalves (stage1In, stages12Out));
                  else if (firstRuns || secondRuns)
                      stages12Out = stages12.process (lowHalves (stage1In, stages12Out),
                                                      mask (firstRuns, firstRuns, secondRuns, secondRuns));

                  if (finishesSample)
                  {
                      // Right first: for a mono block both pointers are the same channel, and left is kept.
                      const auto out = finishSample (m - 2, stage3In);
                      right[m - 2] = out[1];
                      left[m - 2] = out[0];
                  }

                  x2 = x1;
                  x1 = x;
                  silicon2 = silicon1;
                  silicon1 = siliconOut;
              });

    inputHighPass.save (io, &ChannelState::inputHighPass);
    presence.save (io, &ChannelState::presence);
    stages12.save (io);
    stage3.save (io);
    octave.save (io);
    silicon.save (io);
    dcBlocker.save (io);
    tone.save (io);
    hiss.save (laneSeeds);
}

/** Runs the block through the kernel that fits it: moving controls, or steady germanium, silicon or
    a blend of the two. */
void runBlock (const LaneIo& io, float* const left, float* const right, int numSamples, const ControlRamp& ramp,
               const KernelSettings& settings, std::uint64_t* laneSeeds) noexcept
{
    const auto run = [&] (auto blend)
    { runFuzz<decltype (blend)::value> (io, left, right, numSamples, ramp, settings, laneSeeds); };
    if (ramp.moves())
        run (std::integral_constant<Blend, Blend::moving>());
    else if (ramp.from.type <= 0.0f)
        run (std::integral_constant<Blend, Blend::germanium>());
    else if (ramp.from.type >= 1.0f)
        run (std::integral_constant<Blend, Blend::silicon>());
    else
        run (std::integral_constant<Blend, Blend::both>());
}
} // namespace

//==============================================================================
void FuzzEngine::prepare (double newOversampledRate)
{
    oversampledRate = newOversampledRate;
    const auto rate = oversampledRate;

    const auto attack = smoothingStep (envelopeAttackSeconds, rate);
    const auto release = smoothingStep (envelopeReleaseSeconds, rate);
    using Designs = juce::dsp::IIR::ArrayCoefficients<float>;
    const auto highPass = Designs::makeHighPass (rate, inputHighPassHz, juce::MathConstants<float>::sqrt2 / 2.0f);
    const auto peak = Designs::makePeakFilter (rate, presenceHz, presenceQ, presenceGain);

    for (auto& channel : channels)
    {
        for (auto& stage : channel.stages)
        {
            stage.attack = attack;
            stage.release = release;
        }
        channel.hpAlpha = static_cast<float> (bassCutRcSeconds / (bassCutRcSeconds + 1.0 / rate));
        channel.dcCoeff = static_cast<float> (1.0 - dcBlockerRadiansPerSecond / rate);
        channel.inputHighPass.setCoefficients (highPass);
        channel.presence.setCoefficients (peak);
    }

    octaveFollowerPole = static_cast<float> (OnePole::poleForAngularFrequency (octaveFollowerRadiansPerSecond, rate));
    toneCeilingHz = FrequencyLimits::highestCorner (static_cast<float> (rate));

    reset();
}

void FuzzEngine::reset() noexcept
{
    for (auto& channel : channels)
    {
        for (auto& stage : channel.stages)
            stage.env = 0.0f;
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
        // time. Not the oversampler around it, though: that is carrying this very block, and the
        // clean signal must pass through without a gap.
        if (stateDirty)
            reset();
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
                            static_cast<std::uint64_t> (FrameworkRandom::seedAfter (seed, drawsPerChannel)) };

    // A mono block runs its channel in both lanes; the second lane works on a scratch copy of the
    // state and its results are dropped.
    auto spare = channels[0];
    const auto stereo = numChannels > 1;
    const LaneIo io { &channels[0], stereo ? &channels[1] : &spare };
    auto* const left = oversampledBlock.getChannelPointer (0);
    auto* const right = stereo ? oversampledBlock.getChannelPointer (1) : left;
    const KernelSettings settings { static_cast<float> (oversampledRate), octaveFollowerPole, toneCeilingHz };

    runBlock (io, left, right, numSamples, ramp, settings, seeds);

    if (drawsPerChannel > 0)
        noise.setSeed (static_cast<std::int64_t> (stereo ? seeds[1] : seeds[0]));
}
