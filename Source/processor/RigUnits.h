#pragma once

#include "framework/application/units/AudioProcessor.h"
#include "framework/application/units/ProgrammableComponent.h"

/** A unit of the rig as the router and the signal path reach it: its parameters, and its
    processing (statuses, configuration, blocks). A unit that is not there (both null) is passed
    over by the router and passes its input through in the signal path. */
struct RigvaleUnit
{
    Ostrum::ProgrammableComponent* parameters = nullptr;
    Ostrum::AudioProcessor* processing = nullptr;

    template <typename U>
    static RigvaleUnit of(U& unit) noexcept
    {
        return { &unit, &unit };
    }
};

/** Every unit the host parameters reach and the blocks run through. */
struct RigvaleUnits
{
    RigvaleUnit tuner, noiseGateLeft, noiseGateRight, rig;
    RigvaleUnit preDelayLeft, preDelayRight, postDelay;
    RigvaleUnit preReverbLeft, preReverbRight, postReverb, spaceReverb;
    RigvaleUnit chorusLeft, chorusRight, flangerLeft, flangerRight, phaserLeft, phaserRight, tremoloLeft, tremoloRight;
    RigvaleUnit doubler, previewPlayer;

    /** A unit's place by name. */
    struct Role
    {
        const char* name;
        RigvaleUnit RigvaleUnits::*member;
    };

    /** Every place in the order in which the units are configured (rate, block size, reset), the
        preview player last. */
    static constexpr Role roles[] = {
        { "tuner", &RigvaleUnits::tuner },
        { "noiseGateLeft", &RigvaleUnits::noiseGateLeft },
        { "noiseGateRight", &RigvaleUnits::noiseGateRight },
        { "rig", &RigvaleUnits::rig },
        { "preDelayLeft", &RigvaleUnits::preDelayLeft },
        { "preDelayRight", &RigvaleUnits::preDelayRight },
        { "postDelay", &RigvaleUnits::postDelay },
        { "preReverbLeft", &RigvaleUnits::preReverbLeft },
        { "preReverbRight", &RigvaleUnits::preReverbRight },
        { "postReverb", &RigvaleUnits::postReverb },
        { "spaceReverb", &RigvaleUnits::spaceReverb },
        { "chorusLeft", &RigvaleUnits::chorusLeft },
        { "chorusRight", &RigvaleUnits::chorusRight },
        { "flangerLeft", &RigvaleUnits::flangerLeft },
        { "flangerRight", &RigvaleUnits::flangerRight },
        { "phaserLeft", &RigvaleUnits::phaserLeft },
        { "phaserRight", &RigvaleUnits::phaserRight },
        { "tremoloLeft", &RigvaleUnits::tremoloLeft },
        { "tremoloRight", &RigvaleUnits::tremoloRight },
        { "doubler", &RigvaleUnits::doubler },
        { "previewPlayer", &RigvaleUnits::previewPlayer },
    };
};
