#pragma once

#include "Source/neural/NamTensor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ostrum
{

/*
    The tanh of every WaveNet layer, in six ways: a fast rational approximation (what playback
    uses), the exact function, and four antiderivative anti-aliasing forms that replace tanh(x[t])
    by divided differences of its antiderivatives F1 (ln cosh) and F2 (the integral of ln cosh),
    which lowers the aliasing of the nonlinearity. Any other value behaves as XTanhDealiaser0.
*/
enum NamActivationKind : std::int32_t
{
    FastTanh = 0,
    XTanhDealiaser1 = 1,
    XTanhDealiaser2 = 2,
    XTanhDealiaser0 = 3,
    TableFirstOrder = 4,
    ScalarSecondOrder = 5
};

/** The kind a requested value runs as (values outside 0..5 run as XTanhDealiaser0). */
NamActivationKind effectiveActivationKind(std::int32_t kind) noexcept;

/** The rational approximation of tanh in single precision: odd, 0 at 0, saturating at the value
    of 7.7539053 (which is 1 in single precision); the error against tanh stays below 6e-7. */
float fastTanh(float x) noexcept;

/** The real dilogarithm Li2(x) = -integral from 0 to x of ln(1 - t) / t, in double precision,
    for x <= 1 (NaN above 1, where it is not real). */
double dilogarithm(double x) noexcept;

/** F1(x) = ln cosh x in double precision, written x + log1p(exp(-2x)) - ln 2 and evaluated at
    |x| (F1 is even), so that it neither overflows nor loses accuracy for large negative x. */
double tanhFirstAntiderivative(double x) noexcept;

/** F2(x) = the integral of ln cosh from 0 to x in double precision:
    (Li2(-exp(-2x)) - (2 ln 2 - x) x) / 2 + pi^2 / 24, evaluated at |x| with the sign of x (F2 is
    odd), so that exp(-2x) never overflows. */
double tanhSecondAntiderivative(double x) noexcept;

/** F1 through the table exponential and logarithm of TableFirstOrder, in single precision. */
float tableTanhFirstAntiderivative(float x) noexcept;

/*
    The activation of one layer with the states of its anti-aliasing forms: for each channel the
    last input and what the recurrences keep of it. The states are per kind and all start at 0,
    which is consistent because F1(0) = F2(0) = 0; the layer clears them when its weights are
    loaded and whenever its frame count changes.

    apply works on the z block of a layer: channels x frames in the frame-row layout (every
    channel's frames next to each other); kinds that walk frames in order raise
    "<kind name>: input is not contiguous" for another layout. Nothing here allocates after
    prepare.
*/
class NamActivationState
{
public:
    /** Sizes the per-channel states (a configuration call) and clears them. */
    void prepare(std::uint64_t channels);

    /** Every state back to 0. */
    void clear() noexcept;

    /** Applies the requested kind to z in place (kind FastTanh included, element by element). */
    void apply(std::int32_t kind, NamTensor<float>& z);

private:
    void firstOrder(NamTensor<float>& z) noexcept;
    void secondOrder(NamTensor<float>& z, bool scalarForm) noexcept;
    void tableFirstOrder(NamTensor<float>& z) noexcept;

    struct FirstOrder
    {
        float lastInput = 0.0f;
        double lastF1 = 0.0;
    };
    struct SecondOrder
    {
        double x1 = 0.0, x2 = 0.0, f2OfX1 = 0.0, previousD1 = 0.0;
    };
    struct TableState
    {
        float lastInput = 0.0f, lastF1 = 0.0f;
    };

    std::vector<FirstOrder> first;
    std::vector<SecondOrder> second;
    std::vector<SecondOrder> scalarSecond;
    std::vector<TableState> table;
};

} // namespace Ostrum
