#pragma once

// The effect-unit pattern: what every pedal, effect and amplifier stage of the rig has in common,
// on top of the unit kit (framework/application/units/Unit.h). The volume pedal
// (Source/effects/VolumePedal.h) is the smallest complete example; copy it.
//
// An effect unit computes in double. A mono unit (the pedals, the equaliser) has one input and
// one output: its stereo entries stay empty and its mono-to-stereo entries copy the mono result
// into both outputs. A unit that also takes two channels (the tuner) is built with two and writes
// its stereo kernel.
//
// Parameter 0 of every unit is "Status" (0..1, default 1): on from 0.5, bypassed below. While
// bypassed the framework copies the input to the output and the kernel does not run, so a
// bypassed unit keeps its filter states as they were and resumes from them.
//
// Construction, in this order:
//   1. the bases (EffectUnit declares "Status");
//   2. the members with their circuit constants, each filter designed once;
//   3. the unit's own parameters, declared in index order;
//   4. applyAllParameters(), which hands every stored normalised value to parameterChanged, so
//      every mapping has run once with the defaults before the first block and a freshly built
//      unit behaves exactly like one whose parameters were all set to their defaults.
//   A unit whose derived state must be visible before its first block (a filter a test reads, a
//   table a display reads) then calls applySettingsNow().
//
// parameterChanged (index, normalised value) maps the value (realValue gives it through the
// parameter's range) and writes the settings record: it runs on any thread, also on the audio
// thread itself, and therefore only stores. Deriving coefficients from the record is the audio
// thread's work at the start of the next block (applySettings); a change takes effect as a step
// at that block unless the unit smooths it.

#include "framework/application/units/Unit.h"

namespace Ostrum
{

template <typename Derived, typename Settings>
class EffectUnit : public Unit<double, Derived, Settings>
{
public:
    using Base = Unit<double, Derived, Settings>;

    /** Index of the "Status" parameter in every effect unit. */
    static constexpr int statusParameter = 0;

protected:
    /** The unit base with `channels` inputs and as many outputs, room for parameterCount
        parameters, and "Status" declared. */
    EffectUnit(const String& name, int parameterCount, float rate, int channels = 1, const Settings& initial = Settings{})
        : Base(name, parameterCount, channels, channels, rate, initial)
    {
        this->declareParameter(statusParameter, String::fromUTF8("Status"), 1.0f, ParameterRange());
    }

    /** The real value of a normalised value of parameter index: start + (end - start) * curve. */
    float realValue(int index, float normalised) const { return this->getParameterInfo(index).mapThroughResponseCurve(normalised); }
};

} // namespace Ostrum
