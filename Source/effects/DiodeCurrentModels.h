#pragma once

// Diode current laws: the current through a diode arrangement between two node voltages va and
// vb (v = vb - va), with its partial derivatives, which is what an implicit circuit solver needs
// (Newton steps on node equations). The drive pedals of the rig do not solve circuits (their
// clipping is the closed-form RationalClipper); these laws stand beside them as a library with a
// few fixed instances.
//
// For every law d i / d va = -(d i / d vb), and evaluate gives the current and both derivatives
// with a single exponential.

namespace Ostrum
{

/** Is: saturation current (A); k: exponent factor (1/V); g: parallel conductance (S). */
struct DiodeParameters
{
    double Is = 0.0;
    double k = 0.0;
    double g = 0.0;
};

/** The asymmetric antiparallel law adds the factor and conductance of its reverse branch. Its
    three forms agree only when k2 = k / 2 and g2 = 1.5 g, which every record of it holds. */
struct AsymmetricDiodeParameters : DiodeParameters
{
    double k2 = 0.0;
    double g2 = 0.0;
};

class DiodeCurrentModel
{
public:
    virtual ~DiodeCurrentModel() = default;

    virtual const DiodeParameters* parameters() const noexcept = 0;
    virtual double current(double va, double vb) const noexcept = 0;
    virtual double currentDerivativeA(double va, double vb) const noexcept = 0;
    virtual double currentDerivativeB(double va, double vb) const noexcept = 0;
    virtual void evaluate(double va, double vb, double& i, double& didva, double& didvb) const noexcept = 0;
};

/** What the Shockley laws share: their record, and d i / d va = -(d i / d vb). */
template <typename Record>
class ShockleyLaw : public DiodeCurrentModel
{
public:
    constexpr explicit ShockleyLaw(const Record& p) noexcept : record(p) {}

    const DiodeParameters* parameters() const noexcept override { return &record; }
    const Record& getRecord() const noexcept { return record; }
    double currentDerivativeA(double va, double vb) const noexcept override { return -this->currentDerivativeB(va, vb); }

protected:
    Record record;
};

/** i = Is (e^(k v) - 1) + g v. */
class ShockleyDiodeCurrentModel : public ShockleyLaw<DiodeParameters>
{
public:
    using ShockleyLaw::ShockleyLaw;

    double current(double va, double vb) const noexcept override;
    double currentDerivativeB(double va, double vb) const noexcept override;
    void evaluate(double va, double vb, double& i, double& didva, double& didvb) const noexcept override;
};

/** Two identical diodes back to back: i = 2 (Is sinh(k v) + g v), odd in v. */
class ShockleySymmetricAntiparallelDiodesCurrentModel : public ShockleyLaw<DiodeParameters>
{
public:
    using ShockleyLaw::ShockleyLaw;

    double current(double va, double vb) const noexcept override;
    double currentDerivativeB(double va, double vb) const noexcept override;
    void evaluate(double va, double vb, double& i, double& didva, double& didvb) const noexcept override;
};

/** A forward diode against a reverse branch with half the exponent factor:
    i = Is (e^(k v) - e^(-k2 v)) + 1.5 g v. evaluate computes c = e^(k2 v) once and uses
    i = Is (c^2 - 1/c) + g2 v, d i / d vb = Is k (c^2 + 0.5 / c) + g2. */
class ShockleyAsymmetricAntiparallelDiodesCurrentModel : public ShockleyLaw<AsymmetricDiodeParameters>
{
public:
    using ShockleyLaw::ShockleyLaw;

    double current(double va, double vb) const noexcept override;
    double currentDerivativeB(double va, double vb) const noexcept override;
    void evaluate(double va, double vb, double& i, double& didva, double& didvb) const noexcept override;
};

/** A pair of laws evaluated side by side (a symmetric and an asymmetric one in the fixed pairs). */
class AntiparallelDiodesCurrentModel
{
public:
    virtual ~AntiparallelDiodesCurrentModel() = default;

    virtual const DiodeParameters* parameters() const noexcept = 0;
    virtual void evaluateFirst(double va, double vb, double& i, double& didva, double& didvb) const noexcept = 0;
    virtual void evaluateSecond(double va, double vb, double& i, double& didva, double& didvb) const noexcept = 0;
};

class ShockleyAntiparallelDiodesCurrentModel : public AntiparallelDiodesCurrentModel
{
public:
    constexpr ShockleyAntiparallelDiodesCurrentModel(const DiodeParameters& firstLaw, const AsymmetricDiodeParameters& secondLaw) noexcept
        : first(firstLaw), second(secondLaw)
    {
    }

    /** The first member's record. */
    const DiodeParameters* parameters() const noexcept override { return first.parameters(); }
    void evaluateFirst(double va, double vb, double& i, double& didva, double& didvb) const noexcept override
    {
        first.evaluate(va, vb, i, didva, didvb);
    }
    void evaluateSecond(double va, double vb, double& i, double& didva, double& didvb) const noexcept override
    {
        second.evaluate(va, vb, i, didva, didvb);
    }

    const ShockleySymmetricAntiparallelDiodesCurrentModel& firstLaw() const noexcept { return first; }
    const ShockleyAsymmetricAntiparallelDiodesCurrentModel& secondLaw() const noexcept { return second; }

private:
    ShockleySymmetricAntiparallelDiodesCurrentModel first;
    ShockleyAsymmetricAntiparallelDiodesCurrentModel second;
};

// The fixed instances (constant-initialised, so they are ready before any other code runs).
namespace DiodeLaws
{
inline constexpr DiodeParameters singleDiodeParameters{ 2.23e-8, 8.846, 0.0 };
inline constexpr DiodeParameters pairParameters{ 2.02768384e-8, 17.691988579516337, 1.92e-7 };
inline constexpr AsymmetricDiodeParameters asymmetricPairParameters{ { 2.02768384e-8, 17.691988579516337, 1.92e-7 },
                                                                     8.845994289758169,
                                                                     2.88e-7 };

extern const ShockleyDiodeCurrentModel singleDiode;
extern const ShockleyAntiparallelDiodesCurrentModel antiparallelPairA;
extern const ShockleyAntiparallelDiodesCurrentModel antiparallelPairB; // identical to pair A
} // namespace DiodeLaws

} // namespace Ostrum
