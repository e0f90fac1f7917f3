#include "Source/neural/CabinetStageSettings.h"

#include <cmath>

namespace Ostrum
{

float CabinetStageSettings::decibelsToGain(float decibels) noexcept { return std::pow(10.0f, decibels * 0.05f); }

void CabinetStageSettings::applyTo(IRCabinetProcessor<float, 1>& cabinet, const CabinetStageSettings& before, bool first) const noexcept
{
    if (first || resonance != before.resonance)
        cabinet.setResonanceAmount(resonance);
    if (first || highPassHz != before.highPassHz)
    {
        cabinet.setHighPassFrequency(highPassHz);
        cabinet.setHighPassMix(1.0f);
    }
    if (first || lowPassHz != before.lowPassHz)
    {
        cabinet.setLowPassFrequency(lowPassHz);
        cabinet.setLowPassMix(1.0f);
    }
    if (first || delayMs != before.delayMs)
        cabinet.setDelayTime(delayMs);
    if (phaseInverted != cabinet.isPhaseInverted())
    {
        cabinet.setInputGain(-cabinet.getInputGain());
        cabinet.setPhaseInverted(phaseInverted);
    }
    if (first || levelGain != before.levelGain)
        cabinet.setOutputGain(levelGain);
}

} // namespace Ostrum
