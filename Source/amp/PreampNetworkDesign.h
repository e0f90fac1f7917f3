#pragma once

// The design records of the preamplifiers' interstage networks, as the generated tables in
// generated/PreampNetworkData.cpp hold them (tools/preamp/networks.py writes them).
//
// A fixed network is one analog transfer function. A pot network computes every analog
// coefficient from the two legs of its potentiometer: c = constant + lowerLeg R1 + upperLeg R2 +
// legProduct R1 R2, where R1 is the leg from the wiper to the cold end and R2 the leg to the
// driven end, each with the resistors the circuit puts beside it. That form is exact for any
// passive network in which the pot's resistances appear, so the response moves smoothly with the
// knob between the positions it was fitted at.

#include "framework/application/units/ResponseCurves.h"

#include <cstdint>

namespace Ostrum
{

// Ascending powers of s (rad/s), order + 1 values each.
struct FixedNetworkDesign
{
    int order;
    const double* denominator;
    const double* numerator;
};

struct PotCoefficient
{
    double constant;
    double lowerLeg;
    double upperLeg;
    double legProduct;
};

// The knob law: a ResponseCurveKind of applyResponseCurveClamped and its shape.
struct PotLaw
{
    int32_t curveKind;
    float shape;
};

// The pot and the resistors wired to its legs; 0 stands for no parallel resistor.
struct PotWiring
{
    double resistance;
    double lowerParallel;
    double upperParallel;
    double upperSeries;
    bool hasUpperLeg; // false for a variable resistor, which has the lower leg only
};

// A pot network, fitted for one or two source resistances. With two, the coefficient terms
// are affine in the source resistance (the source only loads the network) and a network built
// for another source blends them.
struct PotNetworkDesign
{
    int order;
    PotLaw law;
    PotWiring pot;
    int sourceCount;
    double sources[2];
    const PotCoefficient* denominators[2];
    const PotCoefficient* numerators[2];
};

// The pot fraction of a knob position: the law in single precision, limited to
// [0.005, 0.995] so that neither leg is ever open or shorted.
inline float potFraction(const PotLaw& law, float control) noexcept
{
    return applyResponseCurveClamped(control, law.curveKind, law.shape, 0.005f, 0.995f);
}

} // namespace Ostrum
