#include "Source/neural/NamActivations.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Ostrum
{

namespace
{

constexpr double pi = 3.14159265358979323846;
constexpr double ln2 = 0.69314718056;

// Single-precision threshold of the first-order forms (and of the first two tests of the vector
// second-order form), widened where it meets doubles.
constexpr float smallStep = 1e-5f;

/*
    Li2 on [0, 1/2] from its series in z = -ln(1 - x): Li2 = sum over n of B_n z^(n + 1) / (n + 1)!
    with the Bernoulli numbers B_n. Only B_0, B_1 and the even ones are non-zero; for z <= ln 2 the
    terms fall by (z / 2 pi)^2 per step, so eleven terms reach double precision. The coefficients
    are computed once from the Bernoulli recurrence.
*/
struct DilogarithmSeries
{
    static constexpr int terms = 11;
    std::array<double, terms> coefficient{}; // coefficient[k] = B_2k / (2k + 1)!, k >= 1

    DilogarithmSeries()
    {
        constexpr int highest = 2 * terms;
        std::array<double, highest + 1> bernoulli{};
        bernoulli[0] = 1.0;
        for (int m = 1; m <= highest; ++m)
        {
            // B_m = -1 / (m + 1) * sum over k < m of C(m + 1, k) B_k
            double sum = 0.0;
            double binomial = 1.0; // C(m + 1, k)
            for (int k = 0; k < m; ++k)
            {
                sum += binomial * bernoulli[static_cast<std::size_t>(k)];
                binomial = binomial * static_cast<double>(m + 1 - k) / static_cast<double>(k + 1);
            }
            bernoulli[static_cast<std::size_t>(m)] = -sum / static_cast<double>(m + 1);
        }
        double factorial = 1.0; // (2k + 1)!
        for (int k = 1; k < terms; ++k)
        {
            factorial *= static_cast<double>(2 * k) * static_cast<double>(2 * k + 1);
            coefficient[static_cast<std::size_t>(k)] = bernoulli[static_cast<std::size_t>(2 * k)] / factorial;
        }
    }

    double operator()(double x) const noexcept
    {
        const double z = -std::log1p(-x);
        const double z2 = z * z;
        double sum = 0.0;
        for (int k = terms - 1; k >= 1; --k)
            sum = sum * z2 + coefficient[static_cast<std::size_t>(k)];
        return z - 0.25 * z2 + z * z2 * sum;
    }
};

const DilogarithmSeries dilogarithmSeries;

/*
    The tables of TableFirstOrder, built at start-up: the mantissa bits of 2^(i / 1024), and
    ln(1 + i / 2048) with the slope that spreads the next 2^-11 over the 4096 steps of the low
    mantissa bits.
*/
struct TableFirstOrderTables
{
    std::array<std::uint32_t, 1024> mantissa{};
    std::array<float, 2048> logValue{};
    std::array<float, 2048> logSlope{};

    TableFirstOrderTables()
    {
        for (int i = 0; i < 1024; ++i)
            mantissa[static_cast<std::size_t>(i)] = std::bit_cast<std::uint32_t>(static_cast<float>(std::exp2(i / 1024.0))) & 0x7fffffu;
        for (int i = 0; i < 2048; ++i)
        {
            const double base = 1.0 + i / 2048.0;
            logValue[static_cast<std::size_t>(i)] = static_cast<float>(std::log(base));
            if (i < 2047)
                logSlope[static_cast<std::size_t>(i)] =
                    static_cast<float>((std::log(base + std::ldexp(1.0, -11) - std::ldexp(1.0, -24)) - std::log(base)) / 4095.5);
            else
                logSlope[static_cast<std::size_t>(i)] = static_cast<float>(1.0 / ((1.0 + 2047.0 / 2048.0) * std::ldexp(1.0, 23)));
        }
    }
};

const TableFirstOrderTables tableFirstOrderTables;

void requireFrameRows(const NamTensor<float>& z, const char* message)
{
    if (!z.hasFrameRows())
        throw std::runtime_error(message);
}

} // namespace

NamActivationKind effectiveActivationKind(std::int32_t kind) noexcept
{
    if (kind < FastTanh || kind > ScalarSecondOrder)
        return XTanhDealiaser0;
    return static_cast<NamActivationKind>(kind);
}

float fastTanh(float x) noexcept
{
    const float a = std::fmin(std::fabs(x), 7.7539053f);
    const float s = std::copysign(a, x);
    const float c = a * a;
    const float numerator = s * (((47.5177116f * c + 12634.8535f) * c + 560564.625f) * c + 4351839.5f);
    const float denominator = (((c + 1009.45343f) * c + 102790.156f) * c + 2011170.0f) * c + 4351839.5f;
    return numerator / denominator;
}

double dilogarithm(double x) noexcept
{
    // Reduction of the argument to [0, 1/2], where the series converges fastest.
    if (x > 1.0 || std::isnan(x))
        return std::numeric_limits<double>::quiet_NaN();
    if (x == 1.0)
        return pi * pi / 6.0;
    if (x > 0.5)
        return pi * pi / 6.0 - std::log(x) * std::log1p(-x) - dilogarithmSeries(1.0 - x);
    if (x >= 0.0)
        return dilogarithmSeries(x);
    if (x >= -1.0)
    {
        // Landen's identity: x / (x - 1) lies in (0, 1/2].
        const double l = std::log1p(-x);
        return -dilogarithmSeries(x / (x - 1.0)) - 0.5 * l * l;
    }
    if (std::isinf(x))
        return -std::numeric_limits<double>::infinity();
    // Inversion: 1 / x lies in (-1, 0).
    const double l = std::log(-x);
    return -pi * pi / 6.0 - 0.5 * l * l - dilogarithm(1.0 / x);
}

double tanhFirstAntiderivative(double x) noexcept
{
    const double a = std::fabs(x);
    return a + std::log1p(std::exp(-2.0 * a)) - ln2;
}

double tanhSecondAntiderivative(double x) noexcept
{
    const double a = std::fabs(x);
    const double f = (dilogarithm(-std::exp(-2.0 * a)) - (1.38629436112 - a) * a) / 2.0 + 0.4112335167120566;
    return std::copysign(f, x);
}

float tableTanhFirstAntiderivative(float x) noexcept
{
    const TableFirstOrderTables& t = tableFirstOrderTables;
    // Beyond -44 the clamp of -2x at 88 would turn ln cosh into x + 88 - ln 2 (and the divided
    // difference into +1 where tanh is -1); ln cosh is even, so those inputs take their
    // magnitude.
    const float v = x < -44.0f ? -x : x;
    const float e = std::fmin(std::fmax(-2.0f * v, -88.0f), 88.0f);
    const auto k = static_cast<std::int32_t>(std::nearbyint(e * (1024.0f / 0.6931472f)));
    const std::uint32_t powerBits = (static_cast<std::uint32_t>((k >> 10) + 127) << 23) | t.mantissa[static_cast<std::size_t>(k & 1023)];
    const float power = std::bit_cast<float>(powerBits);
    const float big = power * (e - static_cast<float>(k) * (0.6931472f / 1024.0f) + 1.0f) + 1.0f;

    const std::uint32_t bits = std::bit_cast<std::uint32_t>(big);
    const auto exponent = static_cast<std::int32_t>((bits >> 23) & 0xffu) - 127;
    const std::uint32_t top = (bits >> 12) & 0x7ffu;
    const std::uint32_t low = bits & 0xfffu;
    const float logBig = static_cast<float>(exponent) * 0.6931472f + t.logValue[top] + static_cast<float>(low) * t.logSlope[top];
    return logBig + v - 0.6931472f;
}

void NamActivationState::prepare(std::uint64_t channels)
{
    first.assign(channels, {});
    second.assign(channels, {});
    scalarSecond.assign(channels, {});
    table.assign(channels, {});
}

void NamActivationState::clear() noexcept
{
    for (auto& s : first)
        s = {};
    for (auto& s : second)
        s = {};
    for (auto& s : scalarSecond)
        s = {};
    for (auto& s : table)
        s = {};
}

void NamActivationState::apply(std::int32_t kind, NamTensor<float>& z)
{
    const std::uint64_t channels = z.getRows(), frames = z.getColumns();
    switch (effectiveActivationKind(kind))
    {
        case FastTanh:
            for (std::uint64_t i = 0; i < channels; ++i)
                for (std::uint64_t t = 0; t < frames; ++t)
                    z.at(i, t) = fastTanh(z.at(i, t));
            return;
        case XTanhDealiaser0:
            requireFrameRows(z, "XTanhDealiaser0: input is not contiguous");
            for (std::uint64_t i = 0; i < channels; ++i)
                for (std::uint64_t t = 0; t < frames; ++t)
                    z.at(i, t) = std::tanh(z.at(i, t));
            return;
        case XTanhDealiaser1:
            requireFrameRows(z, "XTanhDealiaser1: input is not contiguous");
            firstOrder(z);
            return;
        case XTanhDealiaser2:
            requireFrameRows(z, "XTanhDealiaser2: input is not contiguous");
            secondOrder(z, false);
            return;
        case TableFirstOrder: tableFirstOrder(z); return;
        case ScalarSecondOrder: secondOrder(z, true); return;
    }
}

void NamActivationState::firstOrder(NamTensor<float>& z) noexcept
{
    const std::uint64_t frames = z.getColumns();
    for (std::uint64_t i = 0; i < z.getRows() && i < first.size(); ++i)
    {
        FirstOrder& s = first[i];
        float* row = &z.at(i, 0);
        for (std::uint64_t t = 0; t < frames; ++t)
        {
            const float x = row[t];
            const float d = x - s.lastInput;
            const double f1 = tanhFirstAntiderivative(x);
            row[t] = std::fabs(d) < smallStep ? std::tanh(x - d / 2.0f) : static_cast<float>((f1 - s.lastF1) / static_cast<double>(d));
            s.lastInput = x;
            s.lastF1 = f1;
        }
    }
}

void NamActivationState::secondOrder(NamTensor<float>& z, bool scalarForm) noexcept
{
    // The vector form compares its first two differences with the single-precision threshold
    // (widened) and takes F1 of a midpoint from the log1p form; the scalar form uses 1e-5 in
    // double precision throughout and ln(cosh(m)).
    const double stepTest = scalarForm ? 1e-5 : static_cast<double>(smallStep);
    auto f1 = [scalarForm](double m) { return scalarForm ? std::log(std::cosh(m)) : tanhFirstAntiderivative(m); };
    std::vector<SecondOrder>& states = scalarForm ? scalarSecond : second;

    const std::uint64_t frames = z.getColumns();
    for (std::uint64_t j = 0; j < z.getRows() && j < states.size(); ++j)
    {
        SecondOrder& s = states[j];
        for (std::uint64_t t = 0; t < frames; ++t)
        {
            float& element = z.at(j, t);
            const double x = element;
            const double f = tanhSecondAntiderivative(x);
            const double d1 = std::fabs(x - s.x1) < stepTest ? f1((x + s.x1) / 2.0) : (f - s.f2OfX1) / (x - s.x1);
            double y;
            if (std::fabs(x - s.x2) < stepTest)
            {
                const double m = (x + s.x2) / 2.0;
                if (std::fabs(m - s.x1) < 1e-5)
                    y = std::tanh((m + s.x1) / 2.0);
                else
                    y = (f1(m) + (s.f2OfX1 - tanhSecondAntiderivative(m)) / (m - s.x1)) * 2.0 / (m - s.x1);
            }
            else
            {
                y = (d1 - s.previousD1) * 2.0 / (x - s.x2);
            }
            s.previousD1 = d1;
            s.x2 = s.x1;
            s.x1 = x;
            s.f2OfX1 = f;
            element = static_cast<float>(y);
        }
    }
}

void NamActivationState::tableFirstOrder(NamTensor<float>& z) noexcept
{
    const std::uint64_t frames = z.getColumns();
    for (std::uint64_t i = 0; i < z.getRows() && i < table.size(); ++i)
    {
        TableState& s = table[i];
        for (std::uint64_t t = 0; t < frames; ++t)
        {
            float& element = z.at(i, t);
            const float x = element;
            const float f1 = tableTanhFirstAntiderivative(x);
            const float d = x - s.lastInput;
            element = std::fabs(d) < smallStep ? std::tanh((x + s.lastInput) / 2.0f) : (f1 - s.lastF1) / d;
            s.lastInput = x;
            s.lastF1 = f1;
        }
    }
}

} // namespace Ostrum
