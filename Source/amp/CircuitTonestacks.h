#pragma once

// The three tonestacks of the amplifier channel: the passive bass, middle and treble network
// between two preamplifier stages, followed by the volume pot and an output level.
//
//   - FMVTonestack: the classic three-knob network with a slope resistor, extended by a source
//     resistance, an input shunt, a resistor across the lower treble segment and the volume pot,
//     in eight component sets (circuit variants);
//   - BaxandallTonestack: a Baxandall bass and treble network with a middle resistance and the
//     volume pot;
//   - PVTonestack: a three-knob network behind a resistive input divider, with the volume pot
//     loaded by 2.2 M.
//
// Each is an order-4 filter with five knobs (0 bass, 1 mid, 2 treble, 3 volume, 4 output level
// -36 .. +36 dB). A knob becomes a pot fraction through its law and is kept in [0.005, 0.995],
// so no segment is ever 0 ohms or the whole pot; the coefficients of H(s) are polynomials in the
// segment resistances, derived from each network by tools/tonestacks/derive_circuit_tonestacks.py
// (the component values of the fixed parts are multiplied into their constants, so each FMV
// component set has a polynomial set of its own). A knob or variant change re-evaluates them and
// designs by the bilinear transform; nothing is computed per sample. A knob glide redesigns every
// few samples, so the polynomial sets are prepared once for quick evaluation.
//
// The channel runs each inside a FilterParameterChangeSmoother, all three on the same knobs.

#include "Source/amp/AmplifierTonestacks.h"
#include "framework/application/units/ResponseCurves.h"

#include <cstdint>

namespace Ostrum
{

// What the channel's tonestacks share besides their filter: the knob order and the output level
// law.
class RigvaleTonestackModel
{
public:
    enum Knob
    {
        bassKnob = 0,
        midKnob = 1,
        trebleKnob = 2,
        volumeKnob = 3,
        outputLevelKnob = 4,
        knobCount = 5
    };

    // The output level in dB: -36 + 72 x.
    PotTaper levelTaper{ -36.0, 36.0, linearCurve, 0.0f, 0.0f, true, true };

    // The factor of the numerator at an output level knob position.
    double outputGain(float knob) const noexcept;
};

// The filter type every tonestack slot of the channel holds.
using RigvaleTonestackFilter = ParametricIIRFilter<double, 4, RigvaleTonestackModel::knobCount, TDFII, 0>;

class CircuitTonestack : public AmplifierTonestack<4, RigvaleTonestackModel::knobCount>, public RigvaleTonestackModel
{
protected:
    explicit CircuitTonestack(float rate) : AmplifierTonestack(rate) {}

    // A knob position through a curve kind of shape 5.5, kept off the pot's ends.
    float fraction(int knob, std::int32_t curveKind) const noexcept;

    // The polynomials at these segment resistances, scaled by the output level knob, designed.
    void designWithLevel(const PreparedCircuitPolynomialSet& set, const double* variables) noexcept;
};

struct FMVComponents
{
    double sourceResistance;
    double inputShuntResistance;
    double slopeResistance;
    double treblePot;
    double bassPot;
    double midPot;
    double trebleShuntResistance;
    double volumePot;
    double inputShuntCapacitance;
    double trebleCapacitance;
    double bassCapacitance;
    double midCapacitance;
};

class FMVTonestack : public CircuitTonestack
{
public:
    static constexpr int variantCount = 8;

    // Variant 0, every knob at 0.5, designed once.
    explicit FMVTonestack(float rate);

    // Loads the component set of variant 0 .. 7 and recomputes at once. The curve kinds are reset
    // first (bass and volume audio, mid and treble linear; variant 3's treble pot is audio too).
    // Another number is stored and recomputed with the component set last loaded.
    void setCircuitVariant(int variant);
    int getCircuitVariant() const noexcept { return circuitVariant; }

    void updateCoefficients() override;

    const FMVComponents& getComponents() const noexcept { return components; }

    // The component set in use: variant 2's has its own middle leg (the bass segment alone into
    // the middle node, the rest of the bass pot with the middle segment to ground across 10 k).
    int getComponentSet() const noexcept { return componentSet; }

    std::int32_t bassCurve = slowStartCurve;
    std::int32_t midCurve = linearCurve;
    std::int32_t trebleCurve = linearCurve;
    std::int32_t volumeCurve = slowStartCurve;

private:
    // The polynomial sets of the component sets, by variant.
    const PreparedCircuitPolynomialSet* polynomials;
    FMVComponents components{};
    int componentSet = 0;
    int circuitVariant = 0;
};

struct BaxandallComponents
{
    double sourceResistance;
    double bassInputResistance;
    double bassOutputResistance;
    double bassBottomResistance;
    double bassPot;
    double midPot;
    double treblePot;
    double volumePot;
    double trebleInputCapacitance;
    double bassUpperCapacitance;
    double bassLowerCapacitance;
    double trebleLowerCapacitance;
};

// Bass, treble and volume pots audio, the middle a linear variable resistance. The only network
// of the three that passes DC.
class BaxandallTonestack : public CircuitTonestack
{
public:
    explicit BaxandallTonestack(float rate);

    // Variant 0 loads the one component set; another number is stored and recomputed with it.
    void setCircuitVariant(int variant);
    int getCircuitVariant() const noexcept { return circuitVariant; }

    void updateCoefficients() override;

    const BaxandallComponents& getComponents() const noexcept { return components; }

private:
    const PreparedCircuitPolynomialSet* polynomials;
    BaxandallComponents components{};
    int circuitVariant = 0;
};

// Its parts are constants of its circuit: a 470 k / 33 k input divider (220 pF across the lower
// leg), the three-knob network with 470 pF, 22 nF and 22 nF and a 47 k slope resistor, a bass
// variable resistance of 1 M (audio), a 51 k middle pot (linear) with 47 k across it, a 240 k
// treble pot (linear) and the 1 M volume pot (audio) with 2.2 M across its lower segment.
class PVTonestack : public CircuitTonestack
{
public:
    explicit PVTonestack(float rate);

    void updateCoefficients() override;

private:
    const PreparedCircuitPolynomialSet* polynomials;
};

} // namespace Ostrum
