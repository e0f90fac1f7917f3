/*
 * Checks the tonestack filters' analogue coefficients against two separate derivations: a
 * numerical solve of each circuit as a netlist, and ratios of coefficients worked out by hand. For
 * the first, a netlist builder turns knob positions into resistor and capacitor values,
 * solveNetwork finds the complex gain at one frequency, and expectMatchesNodalSolve compares it
 * with the gain from the filter's own numerator and denominator. A filter's circuit variant has to
 * be set before its components are read, since the netlists take their part values from it. The
 * other tests cover the output level, the knob ends, variant switching, the behaviour at direct
 * current and the prepared form of the polynomials.
 */
#include "Source/amp/CircuitTonestacks.h"
#include "Source/amp/generated/CircuitTonestackPolynomials.h"
#include "tests/amp/CircuitFilterKit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace Ostrum;

namespace
{

using Complex = std::complex<double>;

// ---------------------------------------------------------------------------------------------
// An independent check of the generated polynomials: each network written out again as a netlist
// from the class's component values and solved numerically (complex nodal analysis) at one
// frequency.

struct Element
{
    // Node names. "in" is the driven source node and "0" is ground; any other name becomes an
    // unknown voltage the first time it appears.
    std::string a, b;
    bool capacitor;
    // Ohms for a resistor, farads for a capacitor. A resistor must not be zero, since the solver
    // divides by it.
    double value;
};

// V(out) / V(source), the source at node "in", ground "0".
Complex solveNetwork(const std::vector<Element>& elements, const std::string& out, double hz)
{
    // Only the unknown nodes go in here; the source and ground have known voltages and get no row.
    std::vector<std::string> nodes;
    auto indexOf = [&](const std::string& n) {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == n)
                return (int)i;
        // -1 stands for both the source and ground, so the stamping below has to look at the name
        // to tell them apart.
        return -1;
    };
    for (const auto& e : elements)
        for (const auto* n : { &e.a, &e.b })
            if (*n != "in" && *n != "0" && indexOf(*n) < 0)
                nodes.push_back(*n);
    // Row r of the augmented matrix at y[r * width]; the last column holds the source terms.
    const int size = (int)nodes.size(), width = size + 1;
    std::vector<Complex> y((size_t)(size * width), 0.0);
    auto at = [&](int r, int c) -> Complex& { return y[(size_t)(r * width + c)]; };
    // The Laplace variable on the imaginary axis, so that s * C is a capacitor's admittance: at
    // 1000 Hz, 220 pF gives about 1.38e-6 siemens.
    const Complex s(0.0, 2.0 * FilterTestKit::pi * hz);
    for (const auto& e : elements)
    {
        const Complex g = e.capacitor ? s * e.value : Complex(1.0 / e.value);
        const int p = indexOf(e.a), q = indexOf(e.b);
        // Each element is entered twice, once in the current balance of each end. Row i gains +g
        // on its diagonal and -g in the other node's column. For a grounded far end the diagonal
        // term is enough, and for a far end at the source the current g * 1 V moves to the
        // right-hand side.
        for (auto [i, j, other] : { std::tuple(p, q, e.b), std::tuple(q, p, e.a) })
        {
            if (i < 0)
                continue;
            at(i, i) += g;
            if (j >= 0)
                at(i, j) -= g;
            else if (other == "in")
                at(i, size) += g; // the source, 1 V
        }
    }
    // Gauss-Jordan elimination with partial pivoting.
    for (int c = 0; c < size; ++c)
    {
        // The largest remaining entry of the column becomes the pivot. The conductances lie many
        // decades apart, from picofarads at 20 Hz to kilohm resistors, and a small pivot would
        // cost digits that the 1e-9 comparison needs.
        int pivot = c;
        for (int r = c + 1; r < size; ++r)
            if (std::abs(at(r, c)) > std::abs(at(pivot, c)))
                pivot = r;
        for (int k = 0; k < width; ++k)
            std::swap(at(c, k), at(pivot, k));
        for (int r = 0; r < size; ++r)
            if (r != c)
            {
                // Kept as a value because the first pass of the loop below overwrites at(r, c).
                // That loop can start at column c, since row c is already zero to the left of it.
                const Complex f = at(r, c) / at(c, c);
                for (int k = c; k < width; ++k)
                    at(r, k) -= f * at(c, k);
            }
    }
    // The output must be an unknown node of the network; the source, ground or a misspelt name
    // would give index -1 here. Elimination leaves the matrix diagonal but not scaled to one,
    // hence the division by the node's own entry.
    const int o = indexOf(out);
    return at(o, size) / at(o, o);
}

// The knob laws, written out again: kind 1 is v / (5.5 - 4.5 v), both kept in [0.005, 0.995].
float linearPot(float v) { return std::min(std::max(v, 0.005f), 0.995f); }
// A knob at 0.5 gives 0.5 / 3.25 = 0.154 of the track. The clamp comes after the curve, so it
// limits the pot fraction and not the knob. Both laws work in float, because rounding to float
// moves a fraction by up to about 6e-8 of its value, more than the 1e-9 the comparison allows.
float audioPot(float v) { return linearPot(v / (5.5f - 4.5f * v)); }

// Knob positions from 0 to 1, before any pot law is applied.
struct Knobs
{
    float bass, mid, treble, volume;
};

// The variant must be the one whose components are passed in: it selects the treble law and the
// wiring of the bass and mid pots, while the part values come from c.
std::vector<Element> fmvNetwork(const FMVComponents& c, int variant, Knobs k)
{
    const double t = (variant == 3 ? audioPot : linearPot)(k.treble);
    const double m = linearPot(k.mid), b = audioPot(k.bass), v = audioPot(k.volume);
    std::vector<Element> e;
    std::string input = "in";
    // With a source resistance, the stack hangs on an extra node loaded by a resistor and
    // capacitor in series to ground. Without one it connects straight to "in", which avoids a
    // zero-ohm element.
    if (c.sourceResistance > 0.0)
    {
        input = "input";
        e = { { "in", "input", false, c.sourceResistance },
              { "input", "shunt", false, c.inputShuntResistance },
              { "shunt", "0", true, c.inputShuntCapacitance } };
    }
    const std::vector<Element> rest = {
        { input, "trebleTop", true, c.trebleCapacitance },     { "trebleTop", "trebleWiper", false, (1.0 - t) * c.treblePot },
        { "trebleWiper", "bassNode", false, t * c.treblePot }, { "trebleWiper", "bassNode", false, c.trebleShuntResistance },
        { input, "slope", false, c.slopeResistance },          { "slope", "bassNode", true, c.bassCapacitance },
        { "slope", "midNode", true, c.midCapacitance },        { "trebleWiper", "volumeWiper", false, (1.0 - v) * c.volumePot },
        { "volumeWiper", "0", false, v * c.volumePot },
    };
    e.insert(e.end(), rest.begin(), rest.end());
    // Here the far end of the bass track continues through the mid pot to ground, in parallel with
    // a fixed 10 k, so turning the bass up moves resistance from the lower leg into the upper one.
    if (variant == 2)
    {
        e.push_back({ "bassNode", "midNode", false, b * c.bassPot });
        e.push_back({ "midNode", "0", false, (1.0 - b) * c.bassPot + m * c.midPot });
        e.push_back({ "midNode", "0", false, 10000.0 });
    }
    else
    {
        // Nothing else connects where the bass pot meets the mid pot's upper part, so the two
        // resistances in series count as one element and no extra node is needed.
        e.push_back({ "bassNode", "midNode", false, b * c.bassPot + (1.0 - m) * c.midPot });
        e.push_back({ "midNode", "0", false, m * c.midPot });
    }
    return e;
}

// The bass and treble branches share the lower part of the mid pot as their return to ground; the
// upper part carries no current and is left out. The treble knob follows the audio law here,
// unlike in the PV network and most FMV variants.
std::vector<Element> baxandallNetwork(const BaxandallComponents& c, Knobs k)
{
    const double b = audioPot(k.bass), m = linearPot(k.mid), t = audioPot(k.treble), v = audioPot(k.volume);
    return {
        { "in", "bassTop", false, c.bassInputResistance },
        { "bassTop", "bassWiper", false, (1.0 - b) * c.bassPot },
        { "bassTop", "bassWiper", true, c.bassUpperCapacitance },
        { "bassWiper", "bassLower", false, b * c.bassPot },
        { "bassWiper", "bassLower", true, c.bassLowerCapacitance },
        { "bassLower", "mid", false, c.bassBottomResistance },
        { "mid", "0", false, m * c.midPot },
        { "bassWiper", "out", false, c.bassOutputResistance },
        { "in", "trebleTop", true, c.trebleInputCapacitance },
        { "trebleTop", "out", false, (1.0 - t) * c.treblePot },
        { "out", "trebleBottom", false, t * c.treblePot },
        { "trebleBottom", "mid", true, c.trebleLowerCapacitance },
        { "out", "volumeWiper", false, (1.0 - v) * c.volumePot },
        { "volumeWiper", "0", false, v * c.volumePot },
    };
}

// The PV circuit with its 47 k slope resistor and 220 pF across the divider's lower leg.
std::vector<Element> pvNetwork(Knobs k)
{
    // The part values are written out here and not read from the filter. The junction of bass and
    // mid pots carries a resistor to ground, so it stays a node of its own, and the resistor
    // across the volume pot's lower leg means that pot is no plain divider.
    const double b = audioPot(k.bass), m = linearPot(k.mid), t = linearPot(k.treble), v = audioPot(k.volume);
    return {
        { "in", "input", false, 470e3 },
        { "input", "0", false, 33000.01 },
        { "input", "0", true, 220e-12 },
        { "input", "trebleTop", true, 470e-12 },
        { "trebleTop", "trebleWiper", false, (1.0 - t) * 240e3 },
        { "trebleWiper", "bassNode", false, t * 240e3 },
        { "input", "slope", false, 47e3 },
        { "slope", "bassNode", true, 22e-9 },
        { "slope", "midWiper", true, 22e-9 },
        { "bassNode", "midTop", false, b * 1e6 },
        { "midTop", "midWiper", false, (1.0 - m) * 51e3 },
        { "midWiper", "0", false, m * 51e3 },
        { "midTop", "0", false, 47000.01 },
        { "trebleWiper", "volumeWiper", false, (1.0 - v) * 1e6 },
        { "volumeWiper", "0", false, v * 1e6 },
        { "volumeWiper", "0", false, 2.2e6 },
    };
}

template <typename Filter>
Complex analogResponse(const Filter& f, double hz)
{
    return FilterTestKit::analogResponse(f.analogDenominator, f.analogNumerator, 4, 2.0 * FilterTestKit::pi * hz);
}

// Positions in the array are the parameter indices. The nodal comparison applies no gain of its
// own, so it relies on the default level of 0.5 meaning unity.
template <typename Filter>
void setKnobs(Filter& f, Knobs k, float level = 0.5f)
{
    const float values[5] = { k.bass, k.mid, k.treble, k.volume, level };
    for (int i = 0; i < 5; ++i)
        f.setParameter(i, values[i], true);
}

const std::vector<Knobs> knobSettings = {
    { 0.5f, 0.5f, 0.5f, 0.5f }, { 0.0f, 0.0f, 0.0f, 0.0f },   { 1.0f, 1.0f, 1.0f, 1.0f },
    { 0.1f, 0.9f, 0.3f, 0.7f }, { 0.8f, 0.2f, 0.95f, 0.05f }, { 0.33f, 0.66f, 0.01f, 1.0f },
};
const double checkFrequencies[] = { 20.0, 100.0, 440.0, 1000.0, 3100.0, 10000.0, 20000.0 };

// The netlist callable turns a knob setting into elements, and each network has to name its output
// "volumeWiper". The filter must already have its variant set; its knobs are left at the last
// setting.
template <typename Filter, typename Netlist>
void expectMatchesNodalSolve(Filter& f, Netlist netlist, const std::string& what)
{
    for (const Knobs& k : knobSettings)
    {
        setKnobs(f, k);
        const auto elements = netlist(k);
        for (double hz : checkFrequencies)
        {
            const Complex want = solveNetwork(elements, "volumeWiper", hz);
            const Complex got = analogResponse(f, hz);
            // The complex difference is bounded, so phase errors count as well as level errors.
            // The bound scales with the expected gain because the stacks attenuate heavily: at -36
            // dB the gain is about 0.016 and the allowed error 1.6e-11.
            EXPECT_LT(std::abs(got - want), 1e-9 * std::abs(want))
                << what << " at " << hz << " Hz, knobs " << k.bass << " " << k.mid << " " << k.treble << " " << k.volume;
        }
    }
}

} // namespace

TEST(CircuitTonestacks, PolynomialsMatchANodalSolveOfEachNetwork)
{
    for (int variant = 0; variant < FMVTonestack::variantCount; ++variant)
    {
        FMVTonestack fmv(44100.0f);
        fmv.setCircuitVariant(variant);
        // The lambda holds the filter by reference and fetches the components on each call, so it
        // sees those of the variant just set.
        expectMatchesNodalSolve(
            fmv, [&](Knobs k) { return fmvNetwork(fmv.getComponents(), variant, k); }, "FMV variant " + std::to_string(variant));
    }
    BaxandallTonestack baxandall(44100.0f);
    expectMatchesNodalSolve(
        baxandall, [&](Knobs k) { return baxandallNetwork(baxandall.getComponents(), k); }, "Baxandall");
    PVTonestack pv(44100.0f);
    expectMatchesNodalSolve(pv, pvNetwork, "PV");
}

// No knob is set here, so the figures also depend on the positions the constructors leave. The
// tolerance of 0.01 dB is about 0.12 percent in amplitude.
TEST(CircuitTonestacks, ResponsesWithEveryKnobCentred)
{
    struct Case
    {
        const char* name;
        int fmvVariant; // -1: the Baxandall
        // Expected levels in decibels at 100 Hz, 1 kHz and 10 kHz.
        double at100, at1k, at10k;
    };
    const Case cases[] = {
        { "FMV 0", 0, -21.93, -28.84, -21.43 },
        { "FMV 1", 1, -20.03, -25.24, -20.75 },
        { "FMV 2", 2, -27.57, -35.91, -24.02 },
        { "Baxandall", -1, -36.03, -35.72, -32.25 },
    };
    for (const Case& c : cases)
    {
        FMVTonestack fmv(44100.0f);
        BaxandallTonestack baxandall(44100.0f);
        if (c.fmvVariant >= 0)
            fmv.setCircuitVariant(c.fmvVariant);
        auto db = [&](double hz) {
            return c.fmvVariant >= 0 ? CircuitFilterKit::analogDecibels(fmv, hz) : CircuitFilterKit::analogDecibels(baxandall, hz);
        };
        EXPECT_NEAR(db(100.0), c.at100, 0.01) << c.name;
        EXPECT_NEAR(db(1000.0), c.at1k, 0.01) << c.name;
        EXPECT_NEAR(db(10000.0), c.at10k, 0.01) << c.name;
    }
}

// 36 dB is a factor of about 63 in amplitude, so the level knob spans 72 dB from end to end.
TEST(CircuitTonestacks, OutputLevelShiftsTheWholeResponseBy36Decibels)
{
    FMVTonestack fmv(176400.0f);
    BaxandallTonestack baxandall(176400.0f);
    PVTonestack pv(176400.0f);
    auto check = [](auto& f, const char* name) {
        for (double hz : checkFrequencies)
        {
            // The centre is measured afresh at each frequency, because the previous pass leaves
            // the level at 0. Taking differences cancels the shape of the response and leaves only
            // the shift.
            f.setParameter(RigvaleTonestackModel::outputLevelKnob, 0.5f, true);
            const double centre = CircuitFilterKit::analogDecibels(f, hz);
            const double digitalCentre = CircuitFilterKit::digitalDecibels(f, hz);
            f.setParameter(RigvaleTonestackModel::outputLevelKnob, 1.0f, true);
            EXPECT_NEAR(CircuitFilterKit::analogDecibels(f, hz) - centre, 36.0, 1e-9) << name << " at " << hz;
            // The digital response gets a looser bound than the analogue one, 1e-6 dB against 1e-9
            // dB.
            EXPECT_NEAR(CircuitFilterKit::digitalDecibels(f, hz) - digitalCentre, 36.0, 1e-6) << name << " at " << hz;
            f.setParameter(RigvaleTonestackModel::outputLevelKnob, 0.0f, true);
            EXPECT_NEAR(CircuitFilterKit::analogDecibels(f, hz) - centre, -36.0, 1e-9) << name << " at " << hz;
        }
    };
    check(fmv, "FMV");
    check(baxandall, "Baxandall");
    check(pv, "PV");
}

TEST(CircuitTonestacks, KnobEndsActAsThePotEnds)
{
    // The nodal solve above already puts the pots at 0.005 and 0.995 for knobs at 0 and 1. Here:
    // values beyond the ends land on the same fractions, and a linear knob at 0 or 1 is the same
    // as one at 0.005 or 0.995 (an audio knob reaches those fractions at other positions).
    auto coefficients = [](const auto& f) {
        // Numerator in the first five places, denominator in the last five, so that one comparison
        // covers the whole transfer function.
        std::array<double, 10> c{};
        for (int k = 0; k <= 4; ++k)
        {
            c[(size_t)k] = f.analogNumerator[k];
            c[(size_t)k + 5] = f.analogDenominator[k];
        }
        return c;
    };
    auto check = [&](auto& f, const char* name, std::array<bool, 4> linear) {
        for (int knob = 0; knob < 4; ++knob)
        {
            // Each tuple holds the knob's end, a value past it, and the position where a linear
            // knob meets the clamp. On the audio law 1.2 gives 1.2 / 0.1 = 12 and -0.3 gives a
            // negative fraction, so both land on a limit.
            for (auto [end, beyond, inside] : { std::tuple(0.0f, -0.3f, 0.005f), std::tuple(1.0f, 1.2f, 0.995f) })
            {
                f.setParameter(knob, end, true);
                const auto atEnd = coefficients(f);
                f.setParameter(knob, beyond, true);
                // Exact equality is the right test: equal clamped fractions feed the same
                // arithmetic and must give identical coefficients.
                EXPECT_EQ(coefficients(f), atEnd) << name << " knob " << knob << " at " << beyond;
                // Audio knobs are skipped because 0.995 on their law is only 0.995 / 1.0225 =
                // 0.973 of the track, short of the limit.
                if (linear[(size_t)knob])
                {
                    f.setParameter(knob, inside, true);
                    EXPECT_EQ(coefficients(f), atEnd) << name << " knob " << knob << " at " << inside;
                }
            }
            // Back to the centre, so that the next knob is not tested with this one at an extreme.
            f.setParameter(knob, 0.5f, true);
        }
    };
    FMVTonestack fmv(44100.0f);
    BaxandallTonestack baxandall(44100.0f);
    PVTonestack pv(44100.0f);
    // Bass, mid, treble, volume: which are linear.
    check(fmv, "FMV", { false, true, true, false });
    // The Baxandall treble is an audio pot, so its entry differs from the other two circuits.
    check(baxandall, "Baxandall", { false, true, false, false });
    check(pv, "PV", { false, true, true, false });
}

TEST(CircuitTonestacks, VariantChangesSwitchComponentsAndCurveKinds)
{
    FMVTonestack fmv(44100.0f);
    EXPECT_EQ(fmv.trebleCurve, linearCurve);
    // 5 kHz is high enough for the treble parts and the treble law to show in the level.
    const double variant0 = CircuitFilterKit::analogDecibels(fmv, 5000.0);

    fmv.setCircuitVariant(3);
    EXPECT_EQ(fmv.getCircuitVariant(), 3);
    EXPECT_EQ(fmv.trebleCurve, slowStartCurve);
    EXPECT_EQ(fmv.getComponents().trebleShuntResistance, 270e3);
    const double variant3 = CircuitFilterKit::analogDecibels(fmv, 5000.0);
    // No parameter is set between the two readings, so the change shows that setting the variant
    // redesigns the filter by itself.
    EXPECT_GT(std::abs(variant3 - variant0), 1.0);

    // A number without a component set: the default curve kinds, variant 3's parts.
    fmv.setCircuitVariant(9);
    // The requested number is reported unchanged, while getComponentSet tells which parts are in
    // use.
    EXPECT_EQ(fmv.getCircuitVariant(), 9);
    EXPECT_EQ(fmv.bassCurve, slowStartCurve);
    EXPECT_EQ(fmv.midCurve, linearCurve);
    EXPECT_EQ(fmv.trebleCurve, linearCurve);
    EXPECT_EQ(fmv.volumeCurve, slowStartCurve);
    EXPECT_EQ(fmv.getComponentSet(), 3);
    // The parts match those of variant 3, so the level compared next differs only through the
    // treble law: 0.5 of the track against 0.5 / 3.25 = 0.154.
    EXPECT_EQ(fmv.getComponents().trebleShuntResistance, 270e3);
    // With the treble pot linear again, the treble at 0.5 sits higher on the pot than with the
    // audio law.
    EXPECT_GT(CircuitFilterKit::analogDecibels(fmv, 5000.0), variant3);

    BaxandallTonestack baxandall(44100.0f);
    const auto before = CircuitFilterKit::analogDecibels(baxandall, 1000.0);
    baxandall.setCircuitVariant(4);
    EXPECT_EQ(baxandall.getCircuitVariant(), 4);
    // The Baxandall stores the number but its response does not depend on it, so the two readings
    // must be equal to the last bit.
    EXPECT_EQ(CircuitFilterKit::analogDecibels(baxandall, 1000.0), before);
}

TEST(CircuitTonestacks, ClosedFormsOfScaleAndStructure)
{
    // The coefficients come in a free scale, so each closed form is checked as a ratio of two.
    for (const Knobs& k : knobSettings)
    {
        // Variant 2 is left out because its bass and mid pots are wired differently and the
        // formulas below do not describe it.
        for (int variant : { 0, 1, 3, 4, 5, 6, 7 })
        {
            FMVTonestack fmv(44100.0f);
            fmv.setCircuitVariant(variant);
            setKnobs(fmv, k);
            const FMVComponents& c = fmv.getComponents();
            const double t = (variant == 3 ? audioPot : linearPot)(k.treble) * c.treblePot;
            // a is the mid pot's resistance to ground; cc is the bass resistance in series with
            // the rest of the mid pot, the same lumping as in the netlist.
            const double a = linearPot(k.mid) * c.midPot, cc = audioPot(k.bass) * c.bassPot + (1.0 - linearPot(k.mid)) * c.midPot;
            const double v = audioPot(k.volume) * c.volumePot, Rs = c.trebleShuntResistance, Rv = c.volumePot;
            const double C1 = c.trebleCapacitance, C2 = c.bassCapacitance, C3 = c.midCapacitance;
            // With the capacitors open, the volume pot closes a loop through t parallel to Rs,
            // then cc and a. This is that loop's resistance multiplied by (Rs + t) to clear the
            // fraction.
            const double a0 = (Rs + t) * Rv + Rs * (a + t + cc) + t * (a + cc);
            // As the numerator has no constant term, b1 / a0 is the slope of the response near
            // direct current. Each capacitor feeds its node, and its share at the output follows
            // the resistance from there to ground: a for C3, cc + a for C2, and the treble
            // resistance on top for C1. A source divider affects only higher powers of s.
            const double b1 = v * (Rs * (C1 * t + (C1 + C2 + C3) * a + (C1 + C2) * cc) + t * ((C1 + C2 + C3) * a + (C1 + C2) * cc));
            EXPECT_NEAR(fmv.analogNumerator[1] / fmv.analogDenominator[0], b1 / a0, 1e-12 * b1 / a0) << "FMV variant " << variant;
        }

        BaxandallTonestack baxandall(44100.0f);
        setKnobs(baxandall, k);
        {
            const double b = audioPot(k.bass) * 1e6, m = linearPot(k.mid) * 25e3, v = audioPot(k.volume) * 1e6;
            const double b0 = v * (m + b + 22e3);
            // This is the gain at direct current, where the treble branch is open: a bass divider
            // loaded by the 120 k output resistor and the volume pot in series.
            const double a0 = (1e6 + 120e3) * (220e3 + 1e6 + m + 22e3) + (220e3 + (1e6 - b)) * (b + m + 22e3);
            EXPECT_NEAR(baxandall.analogNumerator[0] / baxandall.analogDenominator[0], b0 / a0, 1e-12 * b0 / a0) << "Baxandall";
        }

        PVTonestack pv(44100.0f);
        setKnobs(pv, k);
        {
            const double T = linearPot(k.treble) * 240e3, B = audioPot(k.bass) * 1e6;
            const double e = (1.0 - linearPot(k.mid)) * 51e3, f = linearPot(k.mid) * 51e3;
            const double lower = audioPot(k.volume) * 1e6, upper = (1.0 - audioPot(k.volume)) * 1e6;
            // Vl is the volume pot's lower leg in parallel with its 2.2 M load; X is the series
            // path from the bass and mid junction through treble and volume to ground.
            const double Vl = lower * 2.2e6 / (lower + 2.2e6), X = T + B + Vl + upper;
            const double C1 = 470e-12, C2 = 22e-9, C3 = 22e-9;
            // 503000.01 is the sum of the input divider's two resistors. The bracket combines
            // three parallel paths to ground: X, the mid pot and the 47000.01 ohm resistor.
            const double a0 = 503000.01 * (X * (e + f) + 47000.01 * (X + e + f));
            const double b1 =
                Vl * 33000.01 * (47000.01 * (C1 * T + (C1 + C2) * (e + B) + (C1 + C2 + C3) * f) + (e + f) * (C1 * T + (C1 + C2) * B));
            EXPECT_EQ(pv.analogNumerator[0], 0.0);
            // Four capacitors make the circuit fourth order, so the top coefficient must not
            // vanish.
            EXPECT_NE(pv.analogDenominator[4], 0.0);
            EXPECT_NEAR(pv.analogNumerator[1] / pv.analogDenominator[0], b1 / a0, 1e-12 * b1 / a0) << "PV";
        }
    }
}

TEST(CircuitTonestacks, EveryFMVSetBlocksDirectCurrentAndTheBaxandallPassesIt)
{
    for (int variant = 0; variant < FMVTonestack::variantCount; ++variant)
    {
        FMVTonestack fmv(44100.0f);
        fmv.setCircuitVariant(variant);
        // Compared with exactly zero: every path from the source to the output runs through a
        // capacitor, so the constant term has to be absent and not merely small.
        EXPECT_EQ(fmv.analogNumerator[0], 0.0) << variant;
        EXPECT_GT(fmv.analogDenominator[0], 0.0) << variant;
    }
    BaxandallTonestack baxandall(44100.0f);
    // The bass branch is resistive from source to output, which leaves a gain at direct current.
    EXPECT_GT(baxandall.analogNumerator[0], 0.0);
}

// The prepared form that a glide's redesigns use gives the plain evaluation's coefficients to
// rounding for every set of the three circuits, over pot segments across their whole range; a set
// with a squared variable is not multilinear and is evaluated the plain way, exactly.
TEST(CircuitTonestacks, PreparedPolynomialsGiveThePlainCoefficients)
{
    // Listed by hand, so a new component set has to be added here to be covered.
    const CircuitPolynomialSet* sets[] = {
        &generated::fmvVariant0Polynomials, &generated::fmvVariant1Polynomials, &generated::fmvVariant2Polynomials,
        &generated::fmvVariant3Polynomials, &generated::fmvVariant4Polynomials, &generated::fmvVariant5Polynomials,
        &generated::fmvVariant6Polynomials, &generated::fmvVariant7Polynomials, &generated::baxandallPolynomials,
        &generated::pvPolynomials,
    };
    // A fixed seed makes every run draw the same values, so a reported trial number can be
    // reproduced.
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> exponent(1.0, 6.3);
    for (const CircuitPolynomialSet* set : sets)
    {
        const PreparedCircuitPolynomialSet prepared(*set);
        EXPECT_TRUE(prepared.isMultilinear());
        for (int trial = 0; trial < 50; ++trial)
        {
            double x[maximumPolynomialVariables] = {};
            // Drawn evenly in the exponent, so small and large resistances are equally common. The
            // variables are independent, so legs of one pot need not add up to its track.
            for (int v = 0; v < set->variableCount; ++v)
                x[v] = std::pow(10.0, exponent(rng)); // 10 ohms to 2 M
            double b[5] = {}, a[5] = {}, pb[5] = {}, pa[5] = {};
            evaluateTransferFunction(*set, x, b, a);
            prepared.evaluate(x, pb, pa);
            for (int k = 0; k <= set->order; ++k)
            {
                // The tolerance is relative, so a coefficient that is zero in the plain form must
                // be exactly zero in the prepared one.
                ASSERT_NEAR(pb[k], b[k], 1e-13 * std::abs(b[k])) << "numerator " << k << ", trial " << trial;
                ASSERT_NEAR(pa[k], a[k], 1e-13 * std::abs(a[k])) << "denominator " << k << ", trial " << trial;
            }
        }
    }

    // 2 + 3 x0 x1^2 over 1 + x0.
    const PolynomialTerm terms[] = { { 2.0, { 0, 0 } }, { 3.0, { 1, 2 } }, { 1.0, { 0, 0 } }, { 1.0, { 1, 0 } } };
    // Numerator and denominator share one term array, each pointing at its own two terms. A
    // polynomial with no terms stands for a zero coefficient of s.
    const CircuitPolynomial numerator[] = { { terms, 2 }, { terms, 0 } };
    const CircuitPolynomial denominator[] = { { terms + 2, 2 }, { terms, 0 } };
    // Order 1 with two variables, hence two polynomials in each list.
    const CircuitPolynomialSet squared = { 1, 2, numerator, denominator };
    const PreparedCircuitPolynomialSet prepared(squared);
    EXPECT_FALSE(prepared.isMultilinear());
    const double x[] = { 0.5, 3.0 };
    double b[2] = {}, a[2] = {};
    prepared.evaluate(x, b, a);
    // 2 + 3 * 0.5 * 9 = 15.5. These numbers are exact in binary, so no tolerance is needed.
    EXPECT_EQ(b[0], 2.0 + 3.0 * 0.5 * 9.0);
    EXPECT_EQ(a[0], 1.5);
}
