#pragma once

// Which unit parameter each host parameter drives, and how pack presets and traces reach the host
// parameters, as binders: the lookups of pack-preset loading, trace loading and the preview relay.
// The binders of host parameters are filled from the rows of the host parameter table (their
// reach, section and trace columns), those of pack presets by name from the pack vocabulary.
// Every table is used forward, from its first numbering to its second.

#include "Source/content/MasterProgramTable.h"
#include "Source/processor/HostParameterTable.h"

#include "framework/application/units/ParameterBinder.h"
#include "framework/core/String.h"

#include <array>

class RigvaleParameterBindings
{
public:
    /** The number of parameters of a pack preset (the pack vocabulary's), and of a trace program. */
    static constexpr int packParameterCount = masterParameterCount;
    static constexpr int traceParameterCount = RigvaleHostParameters::trace::parameterCount;

    /** Fills every table. */
    RigvaleParameterBindings();

    RigvaleParameterBindings(const RigvaleParameterBindings&) = delete;
    RigvaleParameterBindings& operator=(const RigvaleParameterBindings&) = delete;

    /** The name of pack-preset parameter i (0 to packParameterCount - 1), in the order in which a
        pack preset lists its parameters (the pack vocabulary). */
    static const Ostrum::String& packParameterName(int index);

    /** The section of a host index (none for an index outside the table). */
    RigvaleSection sectionOf(int hostIndex) const noexcept;

    // Host index to unit parameter index.
    Ostrum::ParameterBinder rig;
    Ostrum::ParameterBinder delay;       // the three delays
    Ostrum::ParameterBinder reverb;      // the three multi reverbs
    Ostrum::ParameterBinder chorus;      // both choruses
    Ostrum::ParameterBinder flanger;     // both flangers
    Ostrum::ParameterBinder phaser;      // both phasers
    Ostrum::ParameterBinder tremolo;     // both tremolos
    Ostrum::ParameterBinder spaceReverb; // the space reverb
    Ostrum::ParameterBinder doubler;     // the doubler

    // Pack-preset index to host index (and the one metadata key the processor takes), and to the
    // rig's own parameters and model keys, which have no host parameter.
    Ostrum::ParameterBinder pack;
    Ostrum::ParameterBinder packRig;

    // Trace-parameter index to host index: the amplifier slot and the three capture stomps.
    Ostrum::ParameterBinder ampTrace;
    Ostrum::ParameterBinder stomp1Trace;
    Ostrum::ParameterBinder stomp2Trace;
    Ostrum::ParameterBinder stomp3Trace;

    // Trace-parameter index to the preview player's parameter index.
    Ostrum::ParameterBinder preview;

private:
    /** The binder of a unit's host parameters (null for a unit without one: the tuner). */
    Ostrum::ParameterBinder* unitBinder(RigvaleHostParameters::Unit unit) noexcept;
    Ostrum::ParameterBinder* traceBinder(RigvaleHostParameters::TraceSlot slot) noexcept;

    std::array<RigvaleSection, RigvaleHostParameters::count> sections{};
};
