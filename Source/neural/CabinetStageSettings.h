#pragma once

#include "framework/dsp/IRCabinetProcessor.h"

namespace Ostrum
{

/*
    The settings a radial cabinet voice (Zephal::Core, Zephal4::Core) passes on to its cabinet
    stage: speaker resonance, the two sections, the delay, the polarity and the level. The voices'
    settings records extend it with their own fields.
*/
struct CabinetStageSettings
{
    float resonance = 0.0f;
    float highPassHz = 10.0f;
    float lowPassHz = 22050.0f;
    float delayMs = 0.0f;
    float levelGain = 1.0f;
    bool phaseInverted = false;

    /** The linear gain of a level in dB ("Level" and the peaks' gains). */
    static float decibelsToGain(float decibels) noexcept;

    /** Audio thread: sets on the stage what differs from `before` (everything when first). Each
        change of the polarity flag turns the sign of the stage's input gain, which also carries
        the grid's level. */
    void applyTo(IRCabinetProcessor<float, 1>& cabinet, const CabinetStageSettings& before, bool first) const noexcept;
};

} // namespace Ostrum
