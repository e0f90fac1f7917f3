#include "Source/effects/RationalClipper.h"

namespace Ostrum
{

RationalClipper::RationalClipper(double kneePositive, double kneeNegative, double saturationPositive, double saturationNegative,
                                 double driveGain, double outputGain, double outputOffset) noexcept
    : offset(outputOffset), drive(driveGain), gain(outputGain)
{
    setShape(positiveKnee, kneePositive);
    setShape(negativeKnee, kneeNegative);
    setShape(positiveSaturation, saturationPositive);
    setShape(negativeSaturation, saturationNegative);
}

void RationalClipper::setShape(int type, double x) noexcept
{
    const auto setPositiveKnee = [this](double k) {
        kneePos = k;
        kneePosSquared = k * k;
        oneMinusTwoKneePos = 1.0 - 2.0 * k;
    };
    const auto setNegativeKnee = [this](double k) {
        kneeNeg = k;
        kneeNegSquared = k * k;
        oneMinusTwoKneeNeg = 1.0 - 2.0 * k;
    };

    switch (type)
    {
        case negativeKnee: setNegativeKnee(x); break;
        case positiveKnee: setPositiveKnee(x); break;
        case bothKnees:
            setPositiveKnee(x);
            setNegativeKnee(x);
            break;
        case driveShape: drive = x; break;
        case positiveSaturation:
            satPos = x;
            reciprocalSatPos = 1.0 / x;
            break;
        case negativeSaturation:
            satNeg = x;
            reciprocalSatNeg = 1.0 / x;
            break;
        case symmetricSaturation:
            satPos = x;
            satNeg = -x;
            reciprocalSatPos = 1.0 / x;
            reciprocalSatNeg = -1.0 / x;
            break;
        case offsetShape: offset = x; break;
        case gainShape: gain = x; break;
        default: break;
    }
    thresholdPos = satPos * kneePos;
    thresholdNeg = satNeg * kneeNeg;
}

} // namespace Ostrum
