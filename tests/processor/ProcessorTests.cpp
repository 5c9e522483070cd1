/*
 * Runs the processor as a host would, setting parameters through a harness and passing audio in
 * blocks, then compares the output with values worked out from the input. The dry-path tests shift
 * the input by the latency the processor itself reports and demand exact equality, while the level
 * tests allow a tolerance. The order of parameter changes, prepare() and blocks matters: settings
 * made before the first block hold from its start, whereas starting, stopping or bypassing in
 * mid-stream goes through a fade, a spin-up or a brake.
 */
#include "support/ProcessorHarness.h"
#include "support/SignalTools.h"

#include "processor/ParameterIds.h"
#include <gtest/gtest.h>

using namespace SignalTools;

namespace
{
/** Feeds `input` in host blocks; the blocks that start in [bypassStart, bypassEnd) go through the
    host's bypass. */
juce::AudioBuffer<float> renderWithHostBypass (ProcessorHarness& h, const juce::AudioBuffer<float>& input,
                                               int bypassStart, int bypassEnd)
{
    // The blocks are processed in place, so the copy keeps `input` intact for the caller to
    // compare against.
    auto output = input;
    forEachBlock (output, h.blockSize,
                  [&] (juce::AudioBuffer<float>& block, int start)
                  {
                      juce::MidiBuffer midi;
                      // The choice falls on a block's first sample, so a switch can only happen on
                      // a block edge. Callers pass multiples of the block size, which makes the
                      // switch sample exactly the one they name.
                      if (start >= bypassStart && start < bypassEnd)
                          h.processor.processBlockBypassed (block, midi);
                      else
                          h.processBlock (block);
                  });
    return output;
}
} // namespace

TEST (Processor, IdentityBusesAndTail)
{
    SorvaneAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Ambrel");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 8.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getBypassParameter(), nullptr) << "the start/stop key is not the host's bypass";
    EXPECT_EQ (processor.getLatencySamples(), static_cast<int> (HalfBandOversampler (2).getLatencyInSamples()))
        << "known before the first prepare, when a VST3 host asks";

    using Set = juce::AudioChannelSet;
    // Input and output must match and be mono or stereo. The mixed rows use two sets that are each
    // accepted in a matching pair, so they show that the pair is judged and not each side alone.
    const std::tuple<Set, Set, bool> layouts[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };
    for (const auto& [in, out, supported] : layouts)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), supported)
            << in.getDescription() << " -> " << out.getDescription();
    }
}

TEST (Processor, LatencyIsTheOversamplersAndTheDryPathMatchesItExactly)
{
    for (auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        ProcessorHarness h (rate, 256);
        // Two channels and two stages, which is four times oversampling. The last argument asks
        // for a whole number of samples of latency, so the cast below loses nothing and the dry
        // line can match it with a plain delay.
        juce::dsp::Oversampling<float> reference (2, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                  true, true);
        reference.initProcessing (256);
        const auto latency = h.processor.getLatencySamples();
        EXPECT_EQ (latency, static_cast<int> (reference.getLatencyInSamples()));
        EXPECT_GT (latency, 0);

        // Stopped deck: the output is the dry input delayed by exactly the latency.
        h.setParam (ParamId::bypass, 1.0f);
        // Preparing again with the deck already stopped starts the output on the dry side.
        // Otherwise the comparison from sample 0 could meet the end of a crossfade.
        h.prepare();
        auto input = noise (2048);
        const auto output = h.render (input);
        for (int c = 0; c < 2; ++c)
        {
            // The delay line starts empty, so exact zeros come first. After them equality is exact
            // as well: the dry path may delay, but not scale or filter.
            for (int s = 0; s < latency; ++s)
                ASSERT_EQ (output.getSample (c, s), 0.0f);
            for (int s = latency; s < 2048; ++s)
                ASSERT_EQ (output.getSample (c, s), input.getSample (c, s - latency)) << "sample " << s;
        }
    }
}

TEST (Processor, MonoBufferTouchesOnlyOneChannel)
{
    ProcessorHarness h (48000.0, 512, 1);
    EXPECT_EQ (h.processor.getTotalNumOutputChannels(), 1);
    const auto output = h.render (sine (440.0, 48000.0, 4096, 1));
    EXPECT_EQ (output.getNumChannels(), 1);
    EXPECT_TRUE (allFinite (output));
    EXPECT_GT (rms (output, 0), 0.01);
}

TEST (Processor, ZeroSampleBlockRunsTheFrameOnly)
{
    ProcessorHarness h;
    juce::AudioBuffer<float> empty (2, 0);
    h.setParam (ParamId::echoTime, 500.0f);
    // A block without samples still has to hand the parameters on: 500 ms at 48 kHz must arrive as
    // a delay target of 24000 samples.
    h.processBlock (empty);
    EXPECT_FLOAT_EQ (h.processor.getEcho().getDelayTarget(), 0.5f * 48000.0f);
}

TEST (Processor, AfterPrepareWithBypassOnTheFirstBlockIsFullyDry)
{
    ProcessorHarness h (48000.0, 512);
    h.setParam (ParamId::bypass, 1.0f);
    h.prepare();
    // Read before any block has run, so prepare() alone must have put the motor at rest instead of
    // leaving a brake to play out.
    EXPECT_FLOAT_EQ (h.processor.getDeck().getMotorLevel(), 0.0f);
    EXPECT_FALSE (h.processor.getDeck().isRunning());

    const auto latency = h.processor.getLatencySamples();
    auto input = sine (1000.0, 48000.0, 512);
    auto output = input;
    h.processBlock (output);
    for (int s = latency; s < 512; ++s)
        ASSERT_EQ (output.getSample (0, s), input.getSample (0, s - latency));
}

TEST (Processor, FirstBlockAfterAPrepareStartsOnTheSettingsMadeSince)
{
    // As an LV2 host loads a project: prepared on the defaults, then the state arrives.
    ProcessorHarness h;
    h.setParam (ParamId::fuzzOn, 0.0f);
    h.setParam (ParamId::verbOn, 0.0f);
    h.setParam (ParamId::volume, -24.0f);

    const auto output = h.render (sine (1000.0, 48000.0, 4800));
    // RMS of a sine of amplitude 0.5 turned down by 24 dB: 0.5 * 0.0631 / 1.414 = 0.0223.
    const auto expected = 0.5 * std::pow (10.0, -24.0 / 20.0) / std::sqrt (2.0);
    // The window starts at sample 200 to leave out the onset and spans 960 samples, 20 whole
    // periods of 1 kHz, so the RMS does not depend on phase. A fade from 0 dB would still raise
    // the level this early.
    EXPECT_NEAR (rms (output, 0, 200, 960), expected, 0.02 * expected) << "no fade from 0 dB";
}

TEST (Processor, StartingTheDeckLeavesTheDryPathAtOnce)
{
    ProcessorHarness h (48000.0, 480);
    h.setParam (ParamId::bypass, 1.0f);
    h.prepare();
    // A tenth of a second of audio makes the changes below live ones. Without it they would count
    // as settings made before the first block and hold at once.
    h.renderSilence (4800);

    h.setParam (ParamId::fuzzOn, 0.0f);
    h.setParam (ParamId::verbOn, 0.0f);
    h.setParam (ParamId::volume, -24.0f);
    h.setParam (ParamId::bypass, 0.0f);

    // The crossfade heads back to the processed signal at once and is done within 30 ms; the
    // record is still spinning up then, so the dry level is gone and the processed one comes later.
    auto output = h.render (sine (1000.0, 48000.0, 48000));
    const auto processedLevel = 0.5 * std::pow (10.0, -24.0 / 20.0) / std::sqrt (2.0);
    // Samples 1920 to 2879 are 40 to 60 ms after the start, just past the crossfade. Dry sound
    // left over would measure about 0.354 against a processed level of 0.0223, so even a small
    // remainder fails here.
    EXPECT_LT (rms (output, 0, 1920, 960), processedLevel);
    // From 0.8 to 0.9 s the record is up to speed, and with fuzz and reverb off the volume alone
    // sets the level.
    EXPECT_NEAR (rms (output, 0, 38400, 4800), processedLevel, processedLevel * 0.2);
}

TEST (Processor, HostBypassIsTheInputDelayedByTheLatencyAfterA20msFade)
{
    for (auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        ProcessorHarness h (rate, 256);
        const auto latency = h.processor.getLatencySamples();
        // 882, 960 and 1920 samples at the three rates.
        const auto fade = static_cast<int> (0.02 * rate);
        const auto switchAt = 40 * h.blockSize;

        // The default sound (fuzz and reverb on) is far from the dry input.
        const auto input = noise (switchAt + 2 * fade);
        const auto output = renderWithHostBypass (h, input, switchAt, input.getNumSamples());

        // A quarter of the way in, for example 240 samples after the switch at 48 kHz. An instant
        // switch would already give the delayed input here.
        EXPECT_GT (
            std::abs (output.getSample (0, switchAt + fade / 4) - input.getSample (0, switchAt + fade / 4 - latency)),
            1e-3f)
            << "the chain is still heard early in the fade";
        // The fade has to end on the dry line itself: a smoother that only approaches its target
        // would fail the exact comparison.
        for (int c = 0; c < 2; ++c)
            for (int s = switchAt + fade; s < input.getNumSamples(); ++s)
                ASSERT_EQ (output.getSample (c, s), input.getSample (c, s - latency)) << "sample " << s;
    }
}

TEST (Processor, HostBypassSwitchesBothWaysWithoutAStep)
{
    // The chain is the input 12 dB down, in time with the dry line: switching without a fade would
    // jump by up to three quarters of the amplitude.
    ProcessorHarness h (48000.0, 512);
    h.setParam (ParamId::fuzzOn, 0.0f);
    h.setParam (ParamId::verbOn, 0.0f);
    h.setParam (ParamId::volume, -12.0f);
    h.prepare();

    const auto input = sine (100.0, 48000.0, 96000, 2, 0.8f);
    const auto bypassStart = 40 * h.blockSize, bypassEnd = 120 * h.blockSize;
    const auto output = renderWithHostBypass (h, input, bypassStart, bypassEnd);

    // The sine's own steepest step is about 0.8 * 2 * pi * 100 / 48000 = 0.0105, while a hard
    // switch could jump by about 0.6. The 10 % margin leaves room for the slope the fade adds.
    const auto natural = largestStep (input, 0);
    // Each window opens 100 samples before the switch and runs 2400 samples, well past the 960 of
    // the fade.
    for (const auto switchAt : { bypassStart, bypassEnd })
        EXPECT_LT (largestStep (output, 0, switchAt - 100, 2400), 1.1f * natural) << "switch at " << switchAt;
}

TEST (Processor, ResetSilencesEveryTailAndKeepsTheSettings)
{
    SorvaneAudioProcessor unprepared;
    unprepared.reset(); // a host may stop processing before it ever started

    ProcessorHarness h;
    for (const auto& [id, value] :
         std::initializer_list<std::pair<const char*, float>> { { ParamId::fuzzOn, 0.0f },
                                                                { ParamId::echoOn, 1.0f },
                                                                { ParamId::echoRepeats, 0.9f },
                                                                { ParamId::echoMix, 0.8f },
                                                                { ParamId::verbOn, 1.0f },
                                                                { ParamId::verbDecay, 1.0f },
                                                                { ParamId::verbMix, 0.8f },
                                                                { ParamId::tremOn, 1.0f },
                                                                { ParamId::tremSync, 1.0f },
                                                                { ParamId::ttRpm, 1.0f } })
        h.setParam (id, value);
    // The play head must be running before the render, since the tempo and the synced tremolo
    // phase checked below are picked up while blocks are processed.
    h.playHead.playing = true;
    h.playHead.bpm = 97.0;
    h.render (noise (24000));

    // Taken after the render and before reset(), so any difference found later comes from reset()
    // alone.
    std::vector<float> values;
    for (auto* parameter : h.processor.getParameters())
        values.push_back (parameter->getValue());
    const auto presetName = h.processor.presetManager.displayName();
    const auto modified = h.processor.presetManager.isModified();
    const auto tremoloPhase = h.processor.getTremolo().getPhase();

    h.processor.reset();

    EXPECT_EQ (h.processor.getTremolo().getPhase(), tremoloPhase) << "the tempo lock stays";
    EXPECT_EQ (h.processor.getHostBpm(), 97.0);
    EXPECT_EQ (h.processor.presetManager.displayName(), presetName);
    EXPECT_EQ (h.processor.presetManager.isModified(), modified);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ (h.processor.getParameters()[static_cast<int> (i)]->getValue(), values[i]) << i;

    // With repeats at 0.9 and the longest decay, a second of silence would still carry a clear
    // tail. Exact zero from the first sample means that the delay lines, the latency's included,
    // were emptied and not faded.
    const auto after = h.renderSilence (48000);
    EXPECT_EQ (peak (after, 0), 0.0f);
    EXPECT_EQ (peak (after, 1), 0.0f);
}

TEST (Processor, ResetLeavesTheDeckRunningOrStoppedAtRest)
{
    for (const bool stopped : { false, true })
    {
        SCOPED_TRACE (stopped);
        ProcessorHarness h;
        h.render (noise (4800));
        h.setParam (ParamId::bypass, stopped ? 1.0f : 0.0f);
        h.render (noise (12000)); // a brake is under way when the deck was stopped
        // Makes sure the case is the intended one: the motor must be strictly between 0 and 1
        // after a stop, 12000 samples or a quarter of a second into the brake, and at an end of
        // its range when the deck was left running.
        ASSERT_EQ (h.processor.getDeck().getMotorLevel() > 0.0f && h.processor.getDeck().getMotorLevel() < 1.0f,
                   stopped);

        h.processor.reset();
        // One block lets the processor act on the reset. The brake must not resume in it: the
        // motor is expected at exactly 0 or 1, with no lag left.
        h.renderSilence (h.blockSize);

        EXPECT_EQ (h.processor.getDeck().isRunning(), ! stopped);
        EXPECT_EQ (h.processor.getDeck().getMotorLevel(), stopped ? 0.0f : 1.0f);
        EXPECT_EQ (h.processor.getDeck().getLag(), 0.0);
    }
}
