#pragma once

// The plain pedal faces of the effects rack: the chorus, flanger, phaser, tremolo, space reverb
// ("zuzederuv") and doubler. Each is a PedalView of its own description and nothing more; the
// delay and reverb faces add controls of their own (PedalDelayComponent.h,
// PedalReverbComponent.h).
//
// The rate knobs of the chorus, flanger and phaser follow the framework's shaped curve (the first
// half of the travel covers the lowest tenth of the range); the tremolo's rate is linear. The
// flanger's delay parameter has no control on its face. The space reverb's shimmer-mode knob is a
// two-step knob on its host parameter, flipped by a short drag, with no value label.

#include "Source/ui/rig/juce_ext/PedalView.h"

enum class EffectPedal
{
    chorus,
    flanger,
    phaser,
    tremolo,
    zuzederuv,
    doubler
};

/** The face of an effect pedal as data. */
PedalDescription describeEffectPedal(EffectPedal pedal);

/** The delay's and reverb's horizontal metal toggle switch on a parameter, at scale 0.35. */
PedalControlSpec metalToggle(int parameter, PedalDesignPoint centre);

template <EffectPedal pedal>
using EffectPedalView = DescribedPedalView<pedal, &describeEffectPedal>;

using PedalChorusComponent = EffectPedalView<EffectPedal::chorus>;
using PedalFlangerComponent = EffectPedalView<EffectPedal::flanger>;
using PedalPhaserComponent = EffectPedalView<EffectPedal::phaser>;
using PedalTremoloComponent = EffectPedalView<EffectPedal::tremolo>;
using PedalZuzederuvComponent = EffectPedalView<EffectPedal::zuzederuv>;
using PedalDoublerComponent = EffectPedalView<EffectPedal::doubler>;
