#include "Source/effects/OpAmpClippingStage.h"

#include "framework/dsp/PotLaws.h"

#include <numbers>

namespace Ostrum
{

namespace
{
constexpr double highPassCutoff = 716.0;
constexpr double gainPotOhms = 1.0e6;
constexpr double groundLegOhms = 4700.0;
constexpr double feedbackCapacitance = 51.0e-12;
} // namespace

OpAmpClippingStage::OpAmpClippingStage(float rate, double seriesOhms) noexcept
{
    band.highPass.setCutoff(highPassCutoff, rate);
    band.lowPass.setCutoff(lowPassCutoff(seriesOhms), rate);
}

float OpAmpClippingStage::lowPassCutoff(double feedbackOhms) noexcept
{
    return (float)(2.5 / (2.0 * std::numbers::pi * feedbackOhms * feedbackCapacitance));
}

void OpAmpClippingStage::setGain(float v, double seriesOhms, double driveScale) noexcept
{
    const double feedback = potSegment(clampPotFraction(rationalAudioTaper(v)), gainPotOhms) + seriesOhms;
    band.clipper.setShape(RationalClipper::driveShape, feedback * driveScale / groundLegOhms);
    band.lowPass.setCutoff(lowPassCutoff(feedback), band.lowPass.sampleRate);
    levelCompensation = 0.825 - 0.2 * (double)v;
}

} // namespace Ostrum
