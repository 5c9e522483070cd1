#include "dsp/TapeEcho.h"
#include "processor/ParameterIds.h"
#include "support/ProcessorHarness.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <complex>

using namespace SignalTools;

namespace
{
constexpr double rate48k = 48000.0;
constexpr int blockSize = 512;

using Mode = TapeEcho::StereoMode;
constexpr auto classic = Mode::classic, wide = Mode::wide, pingPong = Mode::pingPong;

/** The controls as the tests write them: time, repeats, mix and mode first, the echo on. */
struct EchoSettings
{
    float timeMs = 100.0f;
    float repeats = 0.0f;
    float mix = 1.0f;
    Mode mode = classic;
    bool hold = false;
    bool on = true;
};

void setTargets (TapeEcho& echo, const EchoSettings& s, bool snap = true)
{
    echo.setControls ({ s.timeMs, s.repeats, s.mix, s.on, s.hold, s.mode }, snap);
}

std::unique_ptr<TapeEcho> makeEcho (const EchoSettings& s, double sampleRate = rate48k)
{
    auto echo = std::make_unique<TapeEcho>();
    echo->prepare (sampleRate);
    setTargets (*echo, s);
    return echo;
}

/** Runs the buffer through the echo in host-sized blocks, in place. */
void run (TapeEcho& echo, juce::AudioBuffer<float>& buffer, int block = blockSize)
{
    forEachBlock (buffer, block, [&echo] (juce::AudioBuffer<float>& view, int) { echo.process (view); });
}

/** The echo's contribution: output − input (the dry path is never attenuated). */
juce::AudioBuffer<float> wetOf (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> wet (output);
    for (int c = 0; c < wet.getNumChannels(); ++c)
        wet.addFrom (c, 0, input, c, 0, wet.getNumSamples(), -1.0f);
    return wet;
}

/** Where a click sent at sample 0 is heard again: the delay plus the wow's swing of ±0.9 ms at
    that moment (the wow starts at phase 0), plus the few samples by which the tape filter delays
    the peak. Flutter adds a couple of samples either way. */
double expectedArrival (double delaySamples, double sampleRate = rate48k)
{
    constexpr double filterPeakDelay = 3.0;
    const auto wow =
        0.0009 * sampleRate * std::sin (juce::MathConstants<double>::twoPi * 0.7 * delaySamples / sampleRate);
    return delaySamples + wow + filterPeakDelay;
}

constexpr double arrivalTolerance = 10.0;

/** Magnitude of the DFT of a stretch of one channel at `frequency` (no window: the stretch holds
    a whole impulse response). */
double responseAt (const juce::AudioBuffer<float>& buffer, int channel, int start, int length, double frequency)
{
    std::complex<double> sum;
    const auto w = juce::MathConstants<double>::twoPi * frequency / rate48k;
    for (int n = 0; n < length; ++n)
        sum += static_cast<double> (buffer.getSample (channel, start + n)) * std::polar (1.0, -w * n);
    return std::abs (sum);
}

double energy (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    const auto level = rms (buffer, channel, start, length);
    return level * level * length;
}
} // namespace

TEST (TapeEcho, RingHoldsTheLongestDelayAtEveryRate)
{
    const std::pair<double, int> rateRing[] = { { 44100.0, 112463 }, { 48000.0, 122408 }, { 96000.0, 244808 } };
    for (const auto& [rate, ring] : rateRing)
    {
        TapeEcho echo;
        echo.prepare (rate);
        EXPECT_EQ (echo.getRingLength(), ring) << rate;
    }

    // A 2.5 s delay at 48 kHz with the Wide heads: both repeats arrive whole and on time.
    auto echo = makeEcho ({ 2500.0f, 0.0f, 1.0f, wide });
    const auto input = impulse (125000);
    auto output = input;
    run (*echo, output);
    const auto wet = wetOf (output, input);
    for (const auto& [channel, offset] : { std::pair { 0, -336.0 }, std::pair { 1, 336.0 } })
    {
        const auto arrival = peakIndex (wet, channel, 100000);
        EXPECT_NEAR (arrival, expectedArrival (120000.0 + offset), arrivalTolerance) << "channel " << channel;
        EXPECT_GT (wet.getSample (channel, arrival), 0.05f);
    }
}

TEST (TapeEcho, MixZeroLeavesTheInputExactlyWhileTheTapeRuns)
{
    auto echo = makeEcho ({ 250.0f, 0.6f, 0.0f, pingPong });
    const auto input = noise (48000, 2, 0.8f);
    auto output = input;
    run (*echo, output);

    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < input.getNumSamples(); ++s)
            ASSERT_EQ (output.getSample (c, s), input.getSample (c, s)) << "channel " << c << " sample " << s;
    EXPECT_GT (echo->getTailLevel(), 1e-3f); // the repeats circulate unheard
}

TEST (TapeEcho, WithoutRepeatsAClickReturnsOnceAtTheDelayOfEachHead)
{
    struct Case
    {
        Mode mode;
        int channels;
    };
    const Case cases[] = { { classic, 2 }, { wide, 2 }, { wide, 1 }, { pingPong, 2 } };
    constexpr double delay = 4800.0; // 100 ms

    for (const auto& [mode, channels] : cases)
    {
        auto echo = makeEcho ({ 100.0f, 0.0f, 1.0f, mode });
        const auto input = impulse (4 * 4800, channels);
        auto output = input;
        run (*echo, output);
        const auto wet = wetOf (output, input);

        const auto [left, right] = TapeEcho::headOffsets (mode, static_cast<float> (rate48k));
        std::array<int, 2> arrival {};
        const auto channelsWithRepeat = mode == pingPong ? 1 : channels;
        for (int c = 0; c < channelsWithRepeat; ++c)
        {
            const auto offset = c == 0 ? left : right;
            arrival[(size_t) c] = peakIndex (wet, c, 1000, 2 * 4800);
            const auto peakLevel = std::abs (wet.getSample (c, arrival[(size_t) c]));
            EXPECT_NEAR (arrival[(size_t) c], expectedArrival (delay + offset), arrivalTolerance)
                << "mode " << static_cast<int> (mode) << " channel " << c;
            EXPECT_GT (peakLevel, 0.05f);

            // One repeat only: nothing comes back after it.
            EXPECT_LT (peak (wet, c, 2 * 4800 - 500), 1e-6f * peakLevel)
                << "mode " << static_cast<int> (mode) << " channel " << c;
        }

        if (channels == 2 && mode != pingPong)
        {
            // Both heads read the same wandering tape, so their distance is the offset alone (Classic: the
            // right channel 2.1 ms later).
            const auto expectedSpread = expectedArrival (delay + right) - expectedArrival (delay + left);
            EXPECT_NEAR (arrival[1] - arrival[0], expectedSpread, 1.5) << "mode " << static_cast<int> (mode);
        }
        if (mode == pingPong)
        {
            // In ping-pong the first repeat is the summed input, on the left only.
            EXPECT_LT (peak (wet, 1, 0, 2 * 4800), 1e-6f);
        }
    }
}

TEST (TapeEcho, TheRepeatIsBandLimitedByTheTape)
{
    auto echo = makeEcho ({ 100.0f, 0.0f, 1.0f, classic });
    const auto input = impulse (12000, 1);
    auto output = input;
    run (*echo, output);
    const auto wet = wetOf (output, input);

    // The repeat's whole response (the 160 Hz high-pass rings out within a few ms).
    const auto start = peakIndex (wet, 0, 1000) - 100;
    const auto at = [&] (double hz) { return toDecibels (responseAt (wet, 0, start, 4800, hz)); };
    const auto reference = at (1000.0);

    EXPECT_NEAR (reference, -0.5, 1.0);   // passband: close to unity gain
    EXPECT_NEAR (at (2800.0), -6.0, 1.0); // two low-pass poles at 2.8 kHz
    EXPECT_NEAR (at (160.0), -3.0, 1.0);  // one high-pass pole at 160 Hz
    EXPECT_LT (at (10000.0) - reference, -18.0);
    EXPECT_LT (at (30.0) - reference, -12.0);
}

TEST (TapeEcho, PingPongRepeatsAlternateBetweenTheSides)
{
    auto echo = makeEcho ({ 200.0f, 0.5f, 1.0f, pingPong });
    juce::AudioBuffer<float> input (2, 6 * 9600);
    input.clear();
    input.setSample (0, 0, 1.0f); // left input only
    auto output = input;
    run (*echo, output);
    const auto wet = wetOf (output, input);

    // Repeat k arrives around k × 200 ms: odd ones on the left, even ones on the right.
    for (int k = 1; k <= 5; ++k)
    {
        const auto start = k * 9600 - 2400;
        const auto leftEnergy = energy (wet, 0, start, 4800);
        const auto rightEnergy = energy (wet, 1, start, 4800);
        const auto louder = k % 2 == 1 ? leftEnergy : rightEnergy;
        const auto quieter = k % 2 == 1 ? rightEnergy : leftEnergy;
        EXPECT_GT (louder, 1e-6) << "repeat " << k;
        EXPECT_LT (quieter, 1e-4 * louder) << "repeat " << k;
    }
}

TEST (TapeEcho, HoldKeepsThePhraseRepeatingAndHearsNewPlayingDryOnly)
{
    // A 560 Hz phrase (where the tape filter passes most) is put on tape, then hold is engaged
    // and a new 1.2 kHz part is played over it.
    constexpr int second = 48000;
    EchoSettings settings { 250.0f, 0.5f, 1.0f, classic };
    auto echo = makeEcho (settings);

    auto phrase = sine (560.0, rate48k, 4800, 2, 0.3f);
    auto out = phrase;
    run (*echo, out);
    juce::AudioBuffer<float> rest (2, 7200);
    rest.clear();
    run (*echo, rest);

    // Hold closes the input over 60 ms; the new part starts once it is closed.
    settings.hold = true;
    setTargets (*echo, settings, false);
    juce::AudioBuffer<float> closing (2, 2880);
    closing.clear();
    run (*echo, closing);
    const auto overdub = sine (1200.0, rate48k, 4 * second, 2, 0.3f);
    auto held = overdub;
    run (*echo, held);
    const auto wet = wetOf (held, overdub);

    const auto early = rms (wet, 0, second / 2, second / 2);
    const auto late = rms (wet, 0, 3 * second, second);
    EXPECT_GT (early, 0.02);
    EXPECT_NEAR (late / early, 1.0, 0.25); // no decay to speak of

    // The new part is heard dry only: nothing of it comes back.
    EXPECT_LT (toneAmplitude (wet, 0, 1200.0, rate48k, 2 * second, second), 1e-3);
    EXPECT_GT (toneAmplitude (wet, 0, 560.0, rate48k, 2 * second, second), 0.02);

    // Releasing hold opens the input again: the new part now repeats.
    settings.hold = false;
    setTargets (*echo, settings, false);
    auto released = sine (1200.0, rate48k, second, 2, 0.3f);
    const auto releasedInput = released;
    run (*echo, released);
    const auto wetAfter = wetOf (released, releasedInput);
    EXPECT_GT (toneAmplitude (wetAfter, 0, 1200.0, rate48k, second / 2, second / 2), 0.05);
}

TEST (TapeEcho, FullRepeatsRunAwayButSettleBounded)
{
    auto echo = makeEcho ({ 100.0f, 1.0f, 1.0f, classic });
    auto burst = noise (2400, 2, 0.5f);
    auto out = burst;
    run (*echo, out);

    juce::AudioBuffer<float> silence (2, 10 * 48000);
    silence.clear();
    run (*echo, silence);
    ASSERT_TRUE (allFinite (silence));

    for (int c = 0; c < 2; ++c)
    {
        const auto middle = rms (silence, c, 5 * 48000, 48000);
        const auto end = rms (silence, c, 9 * 48000, 48000);
        EXPECT_GT (end, 0.05) << "channel " << c;                // the repeats do not die away
        EXPECT_NEAR (end / middle, 1.0, 0.2) << "channel " << c; // they hold a steady level
        EXPECT_LT (peak (silence, c), 2.0f) << "channel " << c;  // where the saturator limits them
    }
}

TEST (TapeEcho, SwitchedOffTheRepeatsFadeOutAndThenProcessingStops)
{
    // A 50 ms burst repeating every 100 ms: its repeats leave silent blocks between them.
    EchoSettings settings { 100.0f, 0.5f, 1.0f, classic };
    auto echo = makeEcho (settings);
    auto burst = noise (2400, 2, 0.5f);
    run (*echo, burst);
    juce::AudioBuffer<float> gap (2, 9600);
    gap.clear();
    run (*echo, gap);

    settings.on = false;
    setTargets (*echo, settings, false);
    juce::AudioBuffer<float> after (2, 3 * 48000);
    after.clear();
    run (*echo, after);

    // The repeats go on after the switch, one every 100 ms, each quieter than the one before,
    // across the silent stretches between them.
    double previous = 1e9;
    for (int k = 0; k < 6; ++k)
    {
        const auto start = 2400 + k * 4800; // the repeats sit at 300, 400, … ms
        const auto repeat = rms (after, 0, start, 2400);
        EXPECT_GT (repeat, 1e-4) << "repeat " << k;
        EXPECT_LT (repeat, previous) << "repeat " << k;
        EXPECT_LT (rms (after, 0, start + 2400 + 600, 1200), 0.05 * repeat) << "between repeats " << k;
        previous = repeat;
    }
    EXPECT_LT (peak (after, 0, 2 * 48000), 1e-3f);

    // The tail has stopped: nothing is touched, even while new playing arrives, and a new time is
    // taken at once.
    settings.timeMs = 187.5f; // 9000 samples
    setTargets (*echo, settings, false);
    const auto input = noise (4 * blockSize, 2, 0.5f, 9);
    auto output = input;
    run (*echo, output);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < input.getNumSamples(); ++s)
            ASSERT_EQ (output.getSample (c, s), input.getSample (c, s)) << "channel " << c << " sample " << s;
    EXPECT_EQ (echo->getCurrentDelay(), 9000.0f);
}

TEST (TapeEcho, ANewTimeGlidesAndBendsThePitchOfTheRepeats)
{
    EchoSettings settings { 100.0f, 0.0f, 1.0f, classic };
    auto echo = makeEcho (settings);
    constexpr int block = 480;
    auto lead = sine (1000.0, rate48k, 48000, 2, 0.3f);
    run (*echo, lead, block);

    // 100 ms → 600 ms: a one-pole glide with a 220 ms time constant, no jump.
    settings.timeMs = 600.0f; // 28800 samples
    setTargets (*echo, settings, false);
    const auto start = sine (1000.0, rate48k, 48000, 2, 0.3f);
    auto output = start;
    std::vector<float> delays;
    for (int offset = 0; offset < output.getNumSamples(); offset += block)
    {
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, offset, block);
        const auto before = echo->getCurrentDelay();
        echo->process (view);
        delays.push_back (echo->getCurrentDelay());
        ASSERT_GE (echo->getCurrentDelay(), before);
        ASSERT_LT (echo->getCurrentDelay() - before, 24000.0f * (1.0f - std::exp (-block / (0.22f * 48000.0f))) + 1.0f);
    }
    const auto after220ms = delays[10560 / block - 1];
    EXPECT_NEAR (after220ms, 28800.0f - 24000.0f * std::exp (-1.0f), 30.0f);

    // The head moving away lowers the pitch by the rate at which the delay grows: 660 ms after
    // the change that is 24000 × e^(−3) / (0.22 × 48000) ≈ 11 %, about 887 Hz.
    const auto wet = wetOf (output, start);
    const auto slope = 24000.0 * std::exp (-3.0) / (0.22 * 48000.0);
    EXPECT_NEAR (dominantFrequency (wet, 0, rate48k, 700.0, 1100.0, 30240, 2880), 1000.0 * (1.0 - slope), 20.0);
}

TEST (TapeEcho, SaturatorMatchesThePlainTanhFormula)
{
    // The saturator's rational tanh stands in for the library call; it must give the same samples
    // within a relative error of 1e-6.
    double worst = 0.0;
    for (int i = -400000; i <= 400000; ++i)
    {
        const auto v = static_cast<float> (i) * 5e-5f;
        const auto plain = std::tanh (1.1f * v + 0.05f * v * v) / 1.1f;
        if (plain != 0.0f)
            worst = std::max (worst, std::abs (static_cast<double> (TapeEcho::saturate (v)) / plain - 1.0));
        else
            ASSERT_EQ (TapeEcho::saturate (v), 0.0f);
    }
    EXPECT_LT (worst, 1e-6);

    // Unity gain for small signals; bounded with a lift toward positive values for large ones.
    EXPECT_NEAR (TapeEcho::saturate (1e-4f), 1e-4f, 1e-9f);
    EXPECT_NEAR (TapeEcho::saturate (50.0f), 1.0f / 1.1f, 1e-6f);
    EXPECT_GT (TapeEcho::saturate (0.5f), -TapeEcho::saturate (-0.5f));
}

TEST (TapeEcho, SyncedToTheHostTempoTheRepeatFollowsTheNoteValue)
{
    ProcessorHarness h (rate48k, 512);
    const std::pair<const char*, float> settings[] = {
        { ParamId::fuzzOn, 0.0f },      { ParamId::verbOn, 0.0f },  { ParamId::wear, 0.0f }, { ParamId::echoOn, 1.0f },
        { ParamId::echoSync, 1.0f },    { ParamId::echoDiv, 7.0f }, // "1/8D": 375 ms at 120 bpm
        { ParamId::echoRepeats, 0.0f }, { ParamId::echoMix, 1.0f },
    };
    for (const auto& [id, value] : settings)
        h.setParam (id, value);
    h.playHead.bpm = 120.0;
    h.prepare();

    const auto output = h.render (impulse (24000));
    const auto latency = h.processor.getLatencySamples();
    EXPECT_NEAR (peakIndex (output, 0, latency + 1000), latency + expectedArrival (18000.0), arrivalTolerance);

    // At 90 bpm the same note value is 500 ms (the wow has moved on: allow its whole swing).
    h.playHead.bpm = 90.0;
    h.prepare();
    const auto slower = h.render (impulse (30000));
    EXPECT_NEAR (h.processor.getEcho().getDelayTarget(), 24000.0f, 1e-3f);
    EXPECT_NEAR (peakIndex (slower, 0, latency + 1000), latency + 24000, 43 + arrivalTolerance);
}
