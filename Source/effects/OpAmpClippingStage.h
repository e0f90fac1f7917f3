#pragma once

// The op-amp gain stage of the OD808 and the BB Preamp. The op-amp's feedback clipping is a
// rational clipper (knees 0.2, saturations +-0.6) between a 716 Hz high-pass and a low-pass that
// the feedback network sets, and the clean input is added back as in a non-inverting amplifier:
//     out = (lowPass(clipper(highPass(x))) + x) * levelCompensation.
// The gain knob sets the feedback resistance (the rational audio taper of a 1 Mohm pot plus a
// series resistor), from which follow the clipper's drive, the low-pass cut-off and the level
// compensation that keeps louder settings in check.

#include "Source/effects/BandLimitedClipper.h"

namespace Ostrum
{

struct OpAmpClippingStage
{
    BandLimitedClipper band{ {}, { 0.2, 0.2, 0.6, -0.6 }, {} };
    double levelCompensation = 0.825;

    /** At the given rate, the low-pass for a feedback resistance of seriesOhms alone. */
    OpAmpClippingStage(float rate, double seriesOhms) noexcept;

    /** Audio thread: gain knob v (0..1); drive = feedback resistance * driveScale / 4700 ohms. */
    void setGain(float v, double seriesOhms, double driveScale) noexcept;

    double process(double x) noexcept { return (band.process(x) + x) * levelCompensation; }

    /** The low-pass cut-off of a feedback resistance (2.5 / (2 pi R 51 pF)), in single precision. */
    static float lowPassCutoff(double feedbackOhms) noexcept;
};

} // namespace Ostrum
