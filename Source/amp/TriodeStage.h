#pragma once

// The dynamic triode stage of the preamplifier models: a common-cathode valve with grid current,
// a cathode resistor and bypass capacitor, and a plate that works into its load, computed sample
// by sample.
//
// Per sample, with u the input and Vk the cathode voltage of the previous sample:
//   1. the grid law gives the grid current Ig and the effective grid voltage Vg, the grid voltage
//      that the current through the source resistance Rs leaves;
//   2. the plate current Ip = P(Vg - Vk) from the stage's plate-current table;
//   3. the cathode node takes one forward-Euler step: Vk += dt (m (Ip + Ig) - gk Vk) / Ck;
//   4. the plate voltage with the new Vk: on the load line Vth - Rth Ip + Vk, or from the
//      plate-voltage table Q(Vg - Vk) for stages whose load is itself a valve. Here the plate's
//      curve is taken as its mean over the step of d = u - Vk from the previous sample
//      (CurveAntiderivative.h): driven hard, the stage swings from cut-off to saturation within a
//      fraction of a sample, and those edges, sampled plainly, would fold back into the audible
//      band. The table form adds the small move of the cathode within the sample exactly;
//   5. a 10 Hz one-pole DC blocker, whose input memory is the previous plate voltage;
//   6. the output scale.
//
// A stage starts at its operating point (quiescent cathode voltage, plate current and plate
// voltage), so silence in gives silence out from the first sample. The constants of every stage
// are generated data (generated/PreampStages.cpp); the record holds the running state.

#include "Source/amp/CurveAntiderivative.h"
#include "Source/amp/CurveTable.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace Ostrum
{

enum class GridLaw : int32_t
{
    // Ig = k d^2 up to 5 V and the tangent line beyond, with k = 2.152147111422227e-4 A/V^2.
    quadratic = 1,
    // Ig(x) = 7.693e-6 x^2 + 3.88e-4 x, solved through the source resistance.
    polynomial = 2
};

struct TriodeStageConstants
{
    GridLaw gridLaw;
    double sourceConductance; // gs = 1 / Rs of what drives the grid
    const CurveTable* plateCurrent;
    const CurveTable* plateVoltage; // null on the load line
    double loadLineVoltage;         // Vth
    double loadLineResistance;      // Rth
    double cathodeMultiplier;       // m
    double cathodeConductance;      // gk = 1 / Rk
    double inverseCathodeCapacitance;
    double dcBlockerDivisor; // r = fs / divisor; 62.831853 for 10 Hz
    double outputScale;
    double quiescentCathodeVoltage; // Vk0
    double quiescentPlateCurrent;   // Ip0
    double quiescentPlateVoltage;   // the plate voltage at the operating point
    double outputResistance;        // Rout, the source of the next network
};

// The running state, in the order of the stage record.
struct TriodeStageRecord
{
    double fs;
    double dt;
    double Vprev; // plate voltage of the previous sample
    double y;     // DC blocker output
    double c;     // DC blocker coefficient
    double Rout;
    double Ip;
    double Ig;
    double Vg;
    double Vk;
};

// r / (r + 1) with r = fs / divisor: the one-pole DC blocker coefficient of the stages.
double dcBlockerCoefficient(double sampleRate, double divisor) noexcept;

// The constants of the two grid laws.
inline constexpr double quadraticGridK = 2.152147111422227e-4; // A/V^2
inline constexpr double gridKneeVolts = 5.0;
inline constexpr double polynomialGridA = 7.693e-6; // A/V^2
inline constexpr double polynomialGridB = 3.88e-4;  // A/V

struct GridSolution
{
    double Ig; // the grid current that enters the cathode node
    double Vg; // the effective grid voltage
};

// The same for the input d = u - Vk, with the effective grid voltage against the cathode,
// h = Vg - Vk, which is what the plate curves take: the stage's loop needs no detour through Vg.
// Over a lane type T: a double, or the two stages of a stereo pair at once (DoubleLanes).
template <typename T>
struct RelativeGridSolutionOf
{
    T Ig;
    T h;
};

using RelativeGridSolution = RelativeGridSolutionOf<double>;

// The quadratic law. The grid current that enters the cathode node is taken at d = u - Vk itself;
// the effective grid voltage solves Vg = u - Ig(Vg - Vk) / gs. Ig switches to its tangent line at
// d = 5 V; the solution switches where the solved Vg - Vk reaches 5 V, which is further out, so
// both are continuous in value and slope. Everything that depends on gs alone is worked out once,
// so a sample costs one square root and no division.
//
// Over lanes (DoubleLanes) every lane takes the same operations in the same order as one double
// does, so each lane's solution is that of the law of its own gs to the last bit; at each choice
// the lanes form takes the side all lanes take, or computes both and keeps each lane's own.
template <typename T>
struct QuadraticGridLawOf
{
    explicit QuadraticGridLawOf(T gs) noexcept;
    RelativeGridSolutionOf<T> relative(T d) const noexcept;
    GridSolution operator()(double u, double Vk) const noexcept;

    // The grid current below and above d = 5 V.
    static T currentBelowKnee(T d) noexcept { return quadraticGridK * d * d; }
    static T currentAboveKnee(T d) noexcept { return 10.0 * quadraticGridK * (d - gridKneeVolts) + 25.0 * quadraticGridK; }

    // The solution below the knee as sqrt(rootOffset + rootSlope d) - rootShift, the square root
    // of (gs^2 + 4 k gs d) / (2 k)^2 less gs / (2 k): one operation fewer between d and h, which the
    // stage's cathode loop waits on. Above it the tangent line: Vg = ((Vk + 5) 10 k + u gs - 25 k) /
    // (10 k + gs), which is Vk + d gs / (10 k + gs) + (50 k - 25 k) / (10 k + gs).
    T solutionBelowKnee(T d) const noexcept
    {
        using std::sqrt;
        return sqrt(rootOffset + rootSlope * d) - rootShift;
    }
    T solutionAboveKnee(T d) const noexcept { return d * lineWeight + lineOffset; }

    T gs, rootOffset, rootSlope, rootShift, solutionKnee, lineWeight, lineOffset;
};

// The polynomial law: Vg = u - Rs Ig(Vg - Vk), and the grid current of that solution.
template <typename T>
struct PolynomialGridLawOf
{
    explicit PolynomialGridLawOf(T gs) noexcept;
    RelativeGridSolutionOf<T> relative(T d) const noexcept;
    GridSolution operator()(double u, double Vk) const noexcept;

    // h for d of at least 0, and the grid current that leaves it.
    T solution(T d) const noexcept
    {
        using std::sqrt;
        return (sqrt(pSquared + fourRsA * d) - p) * inverseTwoRsA;
    }
    T current(T d, T h) const noexcept { return (d - h) * gs; }

    T gs, pSquared, p, fourRsA, inverseTwoRsA;
};

using QuadraticGridLaw = QuadraticGridLawOf<double>;
using PolynomialGridLaw = PolynomialGridLawOf<double>;

// Inline, so that a kernel holding a law stays in registers: a constructor out of line would
// take the kernel's address, and every output store could then alias its state.
template <typename T>
inline QuadraticGridLawOf<T>::QuadraticGridLawOf(T sourceConductance) noexcept
    : gs(sourceConductance)
    , rootOffset(gs * gs / (4.0 * quadraticGridK * quadraticGridK))
    , rootSlope(gs / quadraticGridK)
    , rootShift(gs / (2.0 * quadraticGridK))
    , solutionKnee(gridKneeVolts + 25.0 * quadraticGridK / gs)
    , lineWeight(gs / (10.0 * quadraticGridK + gs))
    , lineOffset((gridKneeVolts * 10.0 * quadraticGridK - 25.0 * quadraticGridK) / (10.0 * quadraticGridK + gs))
{
}

template <typename T>
inline PolynomialGridLawOf<T>::PolynomialGridLawOf(T sourceConductance) noexcept
    : gs(sourceConductance)
    , pSquared((1.0 + polynomialGridB / gs) * (1.0 + polynomialGridB / gs))
    , p(1.0 + polynomialGridB / gs)
    , fourRsA(4.0 * polynomialGridA / gs)
    , inverseTwoRsA(gs / (2.0 * polynomialGridA))
{
}

template <typename T>
inline RelativeGridSolutionOf<T> QuadraticGridLawOf<T>::relative(T d) const noexcept
{
    if constexpr (std::is_same_v<T, double>)
    {
        if (!(d > 0.0))
            return { 0.0, d };
        const double Ig = d < gridKneeVolts ? currentBelowKnee(d) : currentAboveKnee(d);
        // Below the knee of the solved grid voltage (Vg - Vk = 5 V, reached at d = 5 + 25 k / gs)
        // the quadratic law holds, above it the tangent line.
        if (d < solutionKnee)
            return { Ig, solutionBelowKnee(d) };
        return { Ig, solutionAboveKnee(d) };
    }
    else
    {
        // Where all lanes take the same side, as they mostly do, only that side is computed: the
        // square root and the choices would otherwise lie on the cathode loop for every sample, as
        // they do not for one stage that predicts its branches. A lane that does not conduct takes
        // a square root of a negative number: a NaN the choice drops.
        const auto conducting = d > 0.0;
        if (!conducting.any())
            return { 0.0, d };
        const T Ig = select(d < gridKneeVolts, currentBelowKnee(d), currentAboveKnee(d));
        const auto belowKnee = d < solutionKnee;
        const T h = belowKnee.all() ? solutionBelowKnee(d) : select(belowKnee, solutionBelowKnee(d), solutionAboveKnee(d));
        if (conducting.all())
            return { Ig, h };
        return { select(conducting, Ig, 0.0), select(conducting, h, d) };
    }
}

template <typename T>
inline GridSolution QuadraticGridLawOf<T>::operator()(double u, double Vk) const noexcept
{
    const double d = u - Vk;
    const RelativeGridSolution r = relative(d);
    return { r.Ig, d > 0.0 ? Vk + r.h : u };
}

template <typename T>
inline RelativeGridSolutionOf<T> PolynomialGridLawOf<T>::relative(T d) const noexcept
{
    if constexpr (std::is_same_v<T, double>)
    {
        if (d < 0.0)
            return { 0.0, d };
        const double x = solution(d);
        return { current(d, x), x };
    }
    else
    {
        // As for the quadratic law: the square root only where a lane conducts.
        const auto blocked = d < 0.0;
        if (blocked.all())
            return { 0.0, d };
        const T x = solution(d);
        if (!blocked.any())
            return { current(d, x), x };
        return { select(blocked, 0.0, current(d, x)), select(blocked, d, x) };
    }
}

template <typename T>
inline GridSolution PolynomialGridLawOf<T>::operator()(double u, double Vk) const noexcept
{
    if (u < Vk)
        return { 0.0, u };
    const double Vg = Vk + relative(u - Vk).h;
    return { (u - Vg) * gs, Vg };
}

// How fast the stage's input d = u - Vk moves against the effective grid voltage h = Vg - Vk the
// law solves, as a function of h: 1 while no grid current flows; for the quadratic law 1 + 2 k h / gs
// and, past the tangent point h = 5 V, 1 + 10 k / gs; for the polynomial law 1 + Rs (2 A h + B).
// The plate current's antiderivative over d is that of P(h) times this weight over h.
CurveWeight gridLawWeight(GridLaw law, double gs) noexcept;

// How a stage takes its plate curve: the first-order mean over the last step of its input, or the
// second-order mean over the last two (TriodeSecondOrderMean.h), for the stages that clip hard
// enough that the first order still folds audibly back.
enum class TriodeCurveMean : int32_t
{
    firstOrder = 1,
    secondOrder = 2
};

inline GridSolution solveQuadraticGridLaw(double u, double Vk, double gs) noexcept { return QuadraticGridLaw(gs)(u, Vk); }
inline GridSolution solvePolynomialGridLaw(double u, double Vk, double gs) noexcept { return PolynomialGridLaw(gs)(u, Vk); }

struct TriodeSecondOrderState; // TriodeSecondOrderKernel.h

class TriodeStage
{
public:
    // Allocates the antiderivatives of the stage's curves.
    TriodeStage(const TriodeStageConstants& stageConstants, float sampleRate, TriodeCurveMean mean = TriodeCurveMean::firstOrder);
    ~TriodeStage();

    // dt and the DC blocker follow the rate; the signal state stays.
    void setSampleRate(float sampleRate) noexcept;

    // Back to the operating point; the rate stays.
    void reset() noexcept;

    // in and out may be the same buffer; n of 0 or less changes nothing.
    void process(const double* in, double* out, int n) noexcept;

    // a.process(inA, outA, n) and then b.process(inB, outB, n), to the last bit of output and
    // state, for two stages (the left and the right of a stereo chain) of one grid law and plate
    // form: the first-order stages run as one two-lane vector recurrence (TriodePairKernel.h),
    // which does both stages' arithmetic in one chain of operations. Stages whose kernels differ,
    // and stages with the second-order mean, run one after the other. a and b are two stages (the
    // product pairs only the left and the right channel's); each side may work in place, and the
    // two sides' buffers must not overlap.
    static void processPair(TriodeStage& a, TriodeStage& b, const double* inA, double* outA, const double* inB, double* outB,
                            int n) noexcept;

    // True where processPair (a, b, ...) runs the two stages as PairKernel<TableForm> with this
    // grid law, so that a caller stepping the pair sample by sample among other work may run that
    // kernel in its place (with a Kernel of each stage under it, finished after it).
    template <GridLaw Law, bool TableForm>
    static bool pairsWithKernel(const TriodeStage& a, const TriodeStage& b) noexcept
    {
        return a.takesKernelOf(b) && runsKernel<Law, TableForm>(a);
    }

    // True where process runs the stage with this grid law, plate form and mean (as Kernel for the
    // first-order mean, as SecondOrderKernel for the second), so that a caller stepping the stage
    // sample by sample among other work may run that kernel in its place.
    template <GridLaw Law, bool TableForm, TriodeCurveMean Mean = TriodeCurveMean::firstOrder>
    static bool runsKernel(const TriodeStage& stage) noexcept
    {
        return (stage.secondOrder != nullptr) == (Mean == TriodeCurveMean::secondOrder) && stage.constants.gridLaw == Law
               && (stage.constants.plateVoltage != nullptr) == TableForm;
    }

    const TriodeStageRecord& getRecord() const noexcept { return record; }
    const TriodeStageConstants& getConstants() const noexcept { return constants; }
    double getOutputResistance() const noexcept { return record.Rout; }

    template <typename T>
    struct KernelRegisters;
    class KernelCore;
    class Kernel;
    class SecondOrderKernel;
    template <bool TableForm>
    class PairKernel;

private:
    // Calls run.template operator()<K, Law, TableForm>() with the kernel K, the grid law and the
    // plate form this stage takes, so that a block loop picks them once and their tests leave the
    // sample's work.
    template <typename Run>
    void withKernel(Run&& run) const noexcept;

    bool takesKernelOf(const TriodeStage& other) const noexcept
    {
        return (secondOrder != nullptr) == (other.secondOrder != nullptr) && constants.gridLaw == other.constants.gridLaw
               && (constants.plateVoltage != nullptr) == (other.constants.plateVoltage != nullptr);
    }

    // One sample of a kernel with the grid law and plate form its block picked.
    template <GridLaw Law, bool TableForm, typename K>
    [[gnu::always_inline]] static auto sampleStep(K& kernel) noexcept
    {
        return [&kernel](double x) { return kernel.template processSampleOf<Law, TableForm>(x); };
    }

    // The block loops of one stage with the kernel K, grid law and plate form given, and of a pair
    // of first-order stages with the grid law and plate form given.
    template <typename K, GridLaw Law, bool TableForm>
    static void runKernel(TriodeStage& stage, const double* in, double* out, int n) noexcept;
    template <GridLaw Law, bool TableForm>
    static void runKernelPair(TriodeStage& a, TriodeStage& b, const double* inA, double* outA, const double* inB, double* outB,
                              int n) noexcept;

    // The previous sample's input to the curves: d = u - Vk, the effective grid voltage h it gave,
    // the antiderivatives there and, in the table form, the plate-voltage curve at h. Over a lane
    // type T, as KernelRegisters.
    template <typename T>
    struct AntialiasingOf
    {
        T d;
        T h;
        T plateCurrent;
        T plateVoltage;
        T plateVoltageValue;
    };
    using Antialiasing = AntialiasingOf<double>;

    // One sample of the first-order kernel with this grid law and plate form, over a lane type T:
    // the registers and the previous sample's curve values of one stage (doubles) or of two
    // (DoubleLanes, TriodePairKernel.h), and the plate form's curves of that stage or those two
    // (TriodeCurvesOf). The one formula of the stage's sample, so that every lane gives the bits of
    // its stage alone.
    template <GridLaw Law, bool TableForm, typename T, typename Curves>
    [[gnu::always_inline]] static T firstOrderSample(KernelRegisters<T>& r, AntialiasingOf<T>& last, const Curves& curves,
                                                     T input) noexcept;

    const TriodeStageConstants& constants;
    TriodeStageRecord record;
    CurveAntiderivative plateCurrentIntegral;
    std::unique_ptr<CurveAntiderivative> plateVoltageIntegral; // the table form only
    Antialiasing previous{};
    std::unique_ptr<TriodeSecondOrderState> secondOrder; // the second-order mean only
};

// The per-sample constants and the running state of the grid law, the cathode and the DC blocker,
// over a lane type T: a double for one stage, or DoubleLanes for two stages at once (the two of a
// stereo pair, or two of one channel's chain; TriodePairKernel.h), each lane with its own.
template <typename T>
struct TriodeStage::KernelRegisters
{
    template <GridLaw Law>
    [[gnu::always_inline]] RelativeGridSolutionOf<T> law(T d) const noexcept
    {
        if constexpr (Law == GridLaw::polynomial)
            return polynomial.relative(d);
        else
            return quadratic.relative(d);
    }

    // The cathode's forward-Euler step as ((Vk - leak Vk) + drive Ig) + drive Ip: everything but
    // the plate current's term is ready before the plate current, so only a multiply and an add
    // lie between the plate current and the next sample's grid law.
    [[gnu::always_inline]] static T cathodeStep(T Vk, T leak, T drive, T Ig, T Ip) noexcept
    {
        return ((Vk - leak * Vk) + drive * Ig) + drive * Ip;
    }

    // The plate voltage on the load line for a plate current (its mean over the step) and a
    // cathode voltage.
    [[gnu::always_inline]] static T loadLinePlate(T Vth, T Rth, T current, T Vk) noexcept { return Vth - Rth * current + Vk; }

    // The table form's shift of the plate voltage for a move of the cathode within the sample,
    // through the curve's mean slope over the step dh of its argument.
    [[gnu::always_inline]] static T cathodeShift(T move, T value, T previousValue, T dh) noexcept
    {
        return -move * (value - previousValue) / dh;
    }

    // The DC blocker's next output from its last, the plate voltage and the one before.
    [[gnu::always_inline]] static T dcBlocked(T c, T y, T Vp, T Vprev) noexcept { return c * (y + Vp - Vprev); }

    QuadraticGridLawOf<T> quadratic;
    PolynomialGridLawOf<T> polynomial;
    // The cathode step Vk + dt (m (Ip + Ig) - gk Vk) / Ck takes leak = dt gk / Ck and drive = dt m / Ck.
    T leak, drive, Vth, Rth, c, scale;
    // The running state: the pair form's constructor loads it lane by lane.
    T Vk{}, Vprev{}, y{}, Ip{};
    RelativeGridSolutionOf<T> grid{};
    T u{}, VkBefore{};
};

// The curves a first-order kernel looks up, by plate form: on the load line the plate current's
// antiderivative, in the table form the plate-current curve and the plate voltage's antiderivative;
// of one stage (a CurveTable and CurveAntiderivative by reference) or of two (their lane forms,
// CurveLanes.h).
template <typename Table, typename Integral, bool TableForm>
struct TriodeCurvesOf
{
    Integral current;
};

template <typename Table, typename Integral>
struct TriodeCurvesOf<Table, Integral, true>
{
    Table current;
    Integral voltage;
};

template <bool TableForm>
using TriodeCurves = TriodeCurvesOf<const CurveTable&, const CurveAntiderivative&, TableForm>;

template <GridLaw Law, bool TableForm, typename T, typename Curves>
[[gnu::always_inline]] inline T TriodeStage::firstOrderSample(KernelRegisters<T>& r, AntialiasingOf<T>& last, const Curves& curves,
                                                              T input) noexcept
{
    using R = KernelRegisters<T>;
    r.u = input;
    r.VkBefore = r.Vk;
    const T d = r.u - r.Vk;
    r.grid = r.template law<Law>(d);
    const T h = r.grid.h;
    const AntialiasingOf<T> before = last;
    // The cathode node integrates the plate current of the sample itself: it is the only state
    // carried from sample to sample, so the mean over the step stays off that chain (and what
    // aliasing the plain current leaves in the cathode voltage is integrated away, some 70 dB
    // below the plate swing). The load line needs the plate current's antiderivative at h too: one
    // lookup serves both.
    const T dd = d - before.d;
    T Vp, plateCurrentArea = 0.0, plateVoltageArea = 0.0, plateVoltageValue = 0.0;
    if constexpr (TableForm)
    {
        r.Ip = curves.current(h);
        r.Vk = R::cathodeStep(r.Vk, r.leak, r.drive, r.grid.Ig, r.Ip);
        const auto voltage = curves.voltage.withCurve(h);
        plateVoltageArea = voltage.antiderivative;
        plateVoltageValue = voltage.curve;
        // The mean over the step is taken against the cathode voltage the grid law saw. The
        // cathode's move within this sample shifts the curve's argument to h - move; that shift
        // enters through the curve's mean slope over the step of h, not its slope at h: driven
        // hard, h crosses the steep working range within a fraction of a sample, and the slope
        // sampled there is a gate that folds back like the curve itself. A step too short for the
        // quotient takes the shift's exact difference.
        const auto& curve = curves.voltage.curve();
        const T move = r.Vk - r.VkBefore;
        const T dh = h - before.h;
        const T shift =
            inLanesElse(quotientSteps(dh), R::cathodeShift(move, plateVoltageValue, before.plateVoltageValue, dh), [&](int lane) {
                return laneOf(curve, lane)(laneOf(h, lane) - laneOf(move, lane)) - laneOf(plateVoltageValue, lane);
            });
        Vp = antialiasedValue(dd, plateVoltageArea, before.plateVoltage,
                              [&](int lane) { return laneOf(curve, lane)(0.5 * (laneOf(h, lane) + laneOf(before.h, lane))); })
             + shift;
    }
    else
    {
        const auto current = curves.current.withCurve(h);
        r.Ip = current.curve;
        r.Vk = R::cathodeStep(r.Vk, r.leak, r.drive, r.grid.Ig, r.Ip);
        plateCurrentArea = current.antiderivative;
        const auto& curve = curves.current.curve();
        const T mean = antialiasedValue(dd, plateCurrentArea, before.plateCurrent,
                                        [&](int lane) { return laneOf(curve, lane)(0.5 * (laneOf(h, lane) + laneOf(before.h, lane))); });
        Vp = R::loadLinePlate(r.Vth, r.Rth, mean, r.Vk);
    }
    r.y = R::dcBlocked(r.c, r.y, Vp, r.Vprev);
    r.Vprev = Vp;
    last = { d, h, plateCurrentArea, plateVoltageArea, plateVoltageValue };
    return r.y * r.scale;
}

// What both kernels of a stage hold over a run of samples: the registers of one stage, copied out
// of the stage so that they live in registers (not behind the stage's memory, which any output
// store might alias).
class TriodeStage::KernelCore : protected TriodeStage::KernelRegisters<double>
{
protected:
    // Always inline, as the kernels' own constructors and finish(): a call that takes a kernel's
    // address keeps its whole state in memory, behind every store of the loop.
    [[gnu::always_inline]] explicit KernelCore(TriodeStage& owner) noexcept
        : KernelRegisters<double>{ QuadraticGridLaw(owner.constants.sourceConductance),
                                   PolynomialGridLaw(owner.constants.sourceConductance),
                                   owner.record.dt * owner.constants.inverseCathodeCapacitance * owner.constants.cathodeConductance,
                                   owner.record.dt * owner.constants.inverseCathodeCapacitance * owner.constants.cathodeMultiplier,
                                   owner.constants.loadLineVoltage,
                                   owner.constants.loadLineResistance,
                                   owner.record.c,
                                   owner.constants.outputScale,
                                   owner.record.Vk,
                                   owner.record.Vprev,
                                   owner.record.y,
                                   owner.record.Ip,
                                   { owner.record.Ig, owner.record.Vg - owner.record.Vk },
                                   0.0,
                                   0.0 }
        , stage(owner)
        , plateCurrent(*owner.constants.plateCurrent)
        , plateVoltage(owner.constants.plateVoltage)
    {
    }

    // The running state back into the stage's record; d is the last sample's input u - Vk.
    [[gnu::always_inline]] void storeRecord(double d) const noexcept
    {
        TriodeStageRecord& record = stage.record;
        record.Vk = Vk;
        record.Vprev = Vprev;
        record.y = y;
        record.Ip = Ip;
        record.Ig = grid.Ig;
        record.Vg = d > 0.0 ? VkBefore + grid.h : u;
    }

    TriodeStage& stage;
    const CurveTable& plateCurrent;
    const CurveTable* plateVoltage;
};

// The stage sample by sample, for a run of samples: the running state and the per-sample
// constants live in the kernel (so in registers, not behind the stage's memory, which any output
// store might alias), and finish() writes the state back. Callers that interleave elements sample
// by sample use it; the block form runs on it too, so the stage's arithmetic exists once.
//
// A kernel takes at least one sample before finish(); nothing else may touch the stage meanwhile.
class TriodeStage::Kernel : private TriodeStage::KernelCore
{
public:
    [[gnu::always_inline]] explicit Kernel(TriodeStage& owner) noexcept;

    [[gnu::always_inline]] double processSample(double input) noexcept
    {
        if (polynomialLaw)
            return plateVoltage != nullptr ? processSampleOf<GridLaw::polynomial, true>(input)
                                           : processSampleOf<GridLaw::polynomial, false>(input);
        return plateVoltage != nullptr ? processSampleOf<GridLaw::quadratic, true>(input)
                                       : processSampleOf<GridLaw::quadratic, false>(input);
    }

    // The same for a stage known to have this grid law and plate form, which a loop over a block
    // picks once, so the law's and the form's tests leave the sample's work.
    template <GridLaw Law, bool TableForm>
    [[gnu::always_inline]] double processSampleOf(double input) noexcept
    {
        if constexpr (TableForm)
            return firstOrderSample<Law, true>(registers(), last, TriodeCurves<true>{ plateCurrent, *stage.plateVoltageIntegral }, input);
        else
            return firstOrderSample<Law, false>(registers(), last, TriodeCurves<false>{ stage.plateCurrentIntegral }, input);
    }

    [[gnu::always_inline]] void finish() noexcept;

private:
    template <bool>
    friend class TriodeStage::PairKernel;

    [[gnu::always_inline]] KernelRegisters<double>& registers() noexcept { return *this; }

    bool polynomialLaw;
    Antialiasing last;
};

[[gnu::always_inline]] inline TriodeStage::Kernel::Kernel(TriodeStage& owner) noexcept
    : KernelCore(owner), polynomialLaw(owner.constants.gridLaw == GridLaw::polynomial), last(owner.previous)
{
}

[[gnu::always_inline]] inline void TriodeStage::Kernel::finish() noexcept
{
    stage.previous = last;
    storeRecord(last.d);
}

// The kernel types are complete only where a caller includes TriodeSecondOrderKernel.h as well.
template <typename Run>
inline void TriodeStage::withKernel(Run&& run) const noexcept
{
    const auto withLawAndForm = [&]<typename K>() {
        const bool tableForm = constants.plateVoltage != nullptr;
        if (constants.gridLaw == GridLaw::polynomial)
            tableForm ? run.template operator()<K, GridLaw::polynomial, true>() : run.template operator()<K, GridLaw::polynomial, false>();
        else
            tableForm ? run.template operator()<K, GridLaw::quadratic, true>() : run.template operator()<K, GridLaw::quadratic, false>();
    };
    if (secondOrder)
        withLawAndForm.template operator()<SecondOrderKernel>();
    else
        withLawAndForm.template operator()<Kernel>();
}

} // namespace Ostrum
