/*
 * Sets the ring length and ramp times, then per block moves the ramps on and sets currentDelay
 * straight to delayTarget, without touching the audio.
 */
#include "TapeEcho.h"

void TapeEcho::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);
    ringLength = static_cast<int> (2.55 * newSampleRate) + 8;
    feedback.reset (newSampleRate, 0.05);
    mix.reset (newSampleRate, 0.03);
    on.reset (newSampleRate, 0.03);
    pingPong.reset (newSampleRate, 0.08);
    offsetLeft.reset (newSampleRate, 0.15);
    offsetRight.reset (newSampleRate, 0.15);
    hold.reset (newSampleRate, 0.06);
}

void TapeEcho::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // Skipping the block length leaves each ramp where per-sample reads would have.
    for (auto* ramp : { &feedback, &mix, &on, &pingPong, &offsetLeft, &offsetRight, &hold })
        ramp->skip (buffer.getNumSamples());
    currentDelay = delayTarget;
}
