#pragma once

#include "dsp/FuzzPedal.h"
#include "dsp/OutputStage.h"
#include "dsp/RecordDeck.h"
#include "dsp/RecordWear.h"
#include "dsp/TapeEcho.h"
#include "dsp/ToneStack.h"
#include "dsp/Tremolo.h"
#include "dsp/VintageReverb.h"
#include "processor/ParameterValues.h"

/** Where the host's transport stands, as the tempo-synced controls need it. */
struct HostTempo
{
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;
    bool hasPpq = false;
};

/** Every engine's controls from the parameters: the one place where a parameter becomes what an
    engine is set to. Audio thread: lock- and allocation-free. */
namespace EngineControls
{
FuzzPedal::Controls fuzz (const ParameterValues& values) noexcept;

/** A synced rate is one cycle per note value, locked to the host's beat grid while the host plays,
    shifted back by the chain's latency so that the audible pulse lands on the beat. */
Tremolo::Controls tremolo (const ParameterValues& values, const HostTempo& tempo, double latencySeconds) noexcept;

TapeEcho::Controls echo (const ParameterValues& values, const HostTempo& tempo) noexcept;
VintageReverb::Controls reverb (const ParameterValues& values) noexcept;
RecordWear::Controls wear (const ParameterValues& values) noexcept;

/** The bypass switch is the deck's start/stop key. */
RecordDeck::Controls deck (const ParameterValues& values) noexcept;

ToneStack::Controls tone (const ParameterValues& values) noexcept;
OutputStage::Controls output (const ParameterValues& values, bool deckStopped) noexcept;
} // namespace EngineControls
