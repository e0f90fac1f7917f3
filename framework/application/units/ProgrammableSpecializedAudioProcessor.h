#pragma once

#include "framework/application/units/ProgrammableComponent.h"
#include "framework/application/units/SpecializedAudioProcessor.h"

namespace Ostrum
{

/** A unit computing in T (float or double) with named parameters and programs: the unit base of
    nearly every unit. Its constructor builds the processing part, then the parameter part with
    the component name and parameter count (a current and a "Default" program of that many
    placeholder parameters); the unit's own constructor then declares its parameters and
    metadata and builds its signal objects. Units are built at the nominal rate 44100 and
    re-rated by their owner.

    Destruction runs the other way: the parameter part first, then the scratch buffers, then the
    processing base. */
template <typename T>
class ProgrammableSpecializedAudioProcessor : public SpecializedAudioProcessor<T>, public ProgrammableComponent
{
public:
    ProgrammableSpecializedAudioProcessor(const String& componentName, int parameterCount, int numInputs, int numOutputs,
                                          float sampleRateToUse)
        : SpecializedAudioProcessor<T>(numInputs, numOutputs, sampleRateToUse), ProgrammableComponent(componentName, parameterCount)
    {
    }

    ~ProgrammableSpecializedAudioProcessor() override = default;
};

extern template class ProgrammableSpecializedAudioProcessor<float>;
extern template class ProgrammableSpecializedAudioProcessor<double>;

} // namespace Ostrum
