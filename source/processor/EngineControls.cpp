/*
 * Converts parameter values into the control structs the engines take. Each function reads
 * ParameterValues through its atomic getters, returns a fresh struct and keeps nothing between
 * calls. The synced tremolo and echo also combine the host's tempo with a note length from the
 * NoteDiv table. Choices arrive as list indices, so the comparisons and casts depend on the item
 * order in Params::createParameterLayout().
 */
#include "processor/EngineControls.h"

#include "dsp/RampTarget.h"
#include "processor/Parameters.h"

#include <cmath>

namespace EngineControls
{
namespace
{
/** The length of a note-value choice in quarter notes. */
double quarterNotes (float noteValue) noexcept
{
    // indexFor() rounds and clamps, so the subscript stays inside the table.
    return NoteDiv::table()[static_cast<size_t> (NoteDiv::indexFor (noteValue))].quarterNotes;
}
} // namespace

FuzzPedal::Controls fuzz (const ParameterValues& values) noexcept
{
    FuzzPedal::Controls controls;
    controls.on = values.isOn<ParamId::fuzzOn>();
    controls.drive = values.get<ParamId::fuzz>();
    controls.silicon = values.choice<ParamId::fuzzType>() == 1;
    controls.blend = values.get<ParamId::fuzzBlend>();
    controls.tone = values.get<ParamId::fuzzTone>();
    controls.octave = values.isOn<ParamId::fuzzOctave>();
    return controls;
}

Tremolo::Controls tremolo (const ParameterValues& values, const HostTempo& tempo, double latencySeconds) noexcept
{
    const auto secondsPerBeat = 60.0 / tempo.bpm;
    const auto beats = quarterNotes (values.get<ParamId::tremDiv>());

    Tremolo::Controls controls;
    controls.synced = values.isOn<ParamId::tremSync>();
    // One cycle per note value: 1/8 at 120 bpm is 0.5 beats of 0.5 s, so 0.25 s a cycle, or 4 Hz.
    controls.rate =
        controls.synced ? static_cast<float> (1.0 / (beats * secondsPerBeat)) : values.get<ParamId::tremRate>();
    controls.depth = values.get<ParamId::tremDepth>();
    controls.shape = RampTarget::of (values.choice<ParamId::tremShape>() == 1);
    controls.on = values.isOn<ParamId::tremOn>();
    controls.stereo = values.get<ParamId::tremStereo>();
    controls.harmonic = RampTarget::of (values.isOn<ParamId::tremHarmonic>());
    // Without a running transport and a known position there is no beat grid to lock to, and
    // beatPhase keeps the struct's default.
    if (controls.synced && tempo.playing && tempo.hasPpq)
    {
        const auto latencyBeats = latencySeconds / secondsPerBeat;
        const auto x = (tempo.ppq - latencyBeats) / beats;
        // floor() rounds towards minus infinity, so the phase does not go negative at the song's
        // start: ppq 0 with 0.1 beats of latency and 1/8 notes gives x = -0.2 and a phase of 0.8.
        controls.beatPhase = static_cast<float> (x - std::floor (x));
    }
    return controls;
}

TapeEcho::Controls echo (const ParameterValues& values, const HostTempo& tempo) noexcept
{
    TapeEcho::Controls controls;
    // A dotted eighth at 120 bpm gives 0.5 s * 0.75 * 1000 = 375 ms. The range of echoTime does
    // not bound the synced time here.
    controls.timeMs = values.isOn<ParamId::echoSync>()
                          ? 60.0 / tempo.bpm * quarterNotes (values.get<ParamId::echoDiv>()) * 1000.0
                          : static_cast<double> (values.get<ParamId::echoTime>());
    controls.repeats = values.get<ParamId::echoRepeats>();
    controls.mix = values.get<ParamId::echoMix>();
    controls.on = values.isOn<ParamId::echoOn>();
    controls.hold = values.isOn<ParamId::echoHold>();
    // The item order of the Echo Stereo choice must match the values of StereoMode.
    controls.stereo = static_cast<TapeEcho::StereoMode> (values.choice<ParamId::echoStereo>());
    return controls;
}

VintageReverb::Controls reverb (const ParameterValues& values) noexcept
{
    VintageReverb::Controls controls;
    controls.decay = values.get<ParamId::verbDecay>();
    controls.mix = values.get<ParamId::verbMix>();
    controls.on = values.isOn<ParamId::verbOn>();
    controls.plate = values.choice<ParamId::verbType>() == 1;
    controls.tone = values.get<ParamId::verbTone>();
    controls.preDelay = values.isOn<ParamId::verbPreDelay>();
    return controls;
}

RecordWear::Controls wear (const ParameterValues& values) noexcept
{
    return { values.get<ParamId::wear>() };
}

RecordDeck::Controls deck (const ParameterValues& values) noexcept
{
    // The speed goes over as its list index, 0 to 2, not in RPM.
    return { ! values.isOn<ParamId::bypass>(), values.choice<ParamId::ttRpm>(), values.get<ParamId::ttPitch>() };
}

ToneStack::Controls tone (const ParameterValues& values) noexcept
{
    return { values.get<ParamId::tone>() };
}

OutputStage::Controls output (const ParameterValues& values, bool deckStopped) noexcept
{
    return { values.get<ParamId::volume>(), values.get<ParamId::lowPass>(), values.get<ParamId::highPass>(),
             deckStopped };
}
} // namespace EngineControls
