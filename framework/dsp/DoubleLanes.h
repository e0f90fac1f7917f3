#pragma once

// Two doubles in one SSE2 register, for running the left and the right channel's recurrences as
// one: the same operation on both lanes costs what one scalar operation costs. The one lane type
// of the double-precision code: the filters' lane kernels (FilterStates.h), the compressor's
// gains and the amplifier's stages all step on it.
//
// Packed addition, subtraction, multiplication, division and square root round exactly as their
// scalar forms, so a formula written once over a lane type gives, in each lane, the bits of the
// scalar formula on that lane's values, as long as the operation order stays the same. The build
// targets any x86-64 processor, and SSE2 is part of every one of them; nothing here fuses a
// multiply and an add.

#include <emmintrin.h>

namespace Ostrum
{

// A lane-wise condition: all ones in the lanes where it holds, zero elsewhere.
struct LaneMask
{
    __m128d bits;

    friend LaneMask operator&(LaneMask a, LaneMask b) noexcept { return { _mm_and_pd(a.bits, b.bits) }; }
    friend LaneMask operator|(LaneMask a, LaneMask b) noexcept { return { _mm_or_pd(a.bits, b.bits) }; }
    LaneMask operator~() const noexcept { return { _mm_xor_pd(bits, _mm_castsi128_pd(_mm_set1_epi32(-1))) }; }

    // Bit 0 for lane 0, bit 1 for lane 1.
    int lanes() const noexcept { return _mm_movemask_pd(bits); }
    bool all() const noexcept { return lanes() == 3; }
    bool any() const noexcept { return lanes() != 0; }
};

struct DoubleLanes
{
    __m128d v;

    DoubleLanes() noexcept = default;
    constexpr DoubleLanes(__m128d value) noexcept : v(value) {}
    // Both lanes the same: what lets a scalar constant stand in a formula over lanes.
    DoubleLanes(double both) noexcept : v(_mm_set1_pd(both)) {}

    static DoubleLanes of(double lane0, double lane1) noexcept { return { _mm_set_pd(lane1, lane0) }; }

    double lane0() const noexcept { return _mm_cvtsd_f64(v); }
    double lane1() const noexcept { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
    double lane(int i) const noexcept { return i == 0 ? lane0() : lane1(); }
    void setLane(int i, double x) noexcept { v = i == 0 ? _mm_move_sd(v, _mm_set_sd(x)) : _mm_unpacklo_pd(v, _mm_set_sd(x)); }

    friend DoubleLanes operator+(DoubleLanes a, DoubleLanes b) noexcept { return _mm_add_pd(a.v, b.v); }
    friend DoubleLanes operator-(DoubleLanes a, DoubleLanes b) noexcept { return _mm_sub_pd(a.v, b.v); }
    friend DoubleLanes operator*(DoubleLanes a, DoubleLanes b) noexcept { return _mm_mul_pd(a.v, b.v); }
    friend DoubleLanes operator/(DoubleLanes a, DoubleLanes b) noexcept { return _mm_div_pd(a.v, b.v); }
    // The sign flipped, as the scalar negation does (a NaN's sign included).
    DoubleLanes operator-() const noexcept { return _mm_xor_pd(v, _mm_set1_pd(-0.0)); }
    DoubleLanes& operator+=(DoubleLanes b) noexcept { return *this = *this + b; }
    DoubleLanes& operator-=(DoubleLanes b) noexcept { return *this = *this - b; }
    DoubleLanes& operator*=(DoubleLanes b) noexcept { return *this = *this * b; }

    // Ordered comparisons: false in a lane where either side is not a number, as in scalar code.
    friend LaneMask operator<(DoubleLanes a, DoubleLanes b) noexcept { return { _mm_cmplt_pd(a.v, b.v) }; }
    friend LaneMask operator<=(DoubleLanes a, DoubleLanes b) noexcept { return { _mm_cmple_pd(a.v, b.v) }; }
    friend LaneMask operator>(DoubleLanes a, DoubleLanes b) noexcept { return { _mm_cmpgt_pd(a.v, b.v) }; }
    friend LaneMask operator>=(DoubleLanes a, DoubleLanes b) noexcept { return { _mm_cmpge_pd(a.v, b.v) }; }

    friend DoubleLanes sqrt(DoubleLanes a) noexcept { return _mm_sqrt_pd(a.v); }
    // The sign cleared, as std::fabs does: |v| > m holds where v > m || v < -m does, NaNs aside
    // (false either way), in one comparison.
    friend DoubleLanes abs(DoubleLanes a) noexcept { return _mm_andnot_pd(_mm_set1_pd(-0.0), a.v); }

    // `whereTrue` in the lanes of the mask, `otherwise` elsewhere. Both are computed whatever the
    // mask: a lane's value that is not taken may be anything, a NaN included.
    friend DoubleLanes select(LaneMask mask, DoubleLanes whereTrue, DoubleLanes otherwise) noexcept
    {
        return _mm_or_pd(_mm_and_pd(mask.bits, whereTrue.v), _mm_andnot_pd(mask.bits, otherwise.v));
    }
};

// value in the lanes of the mask, otherwise(lane) in the others: a lane's own scalar form for what
// the packed one does not serve.
template <typename Otherwise>
inline DoubleLanes inLanesElse(LaneMask mask, DoubleLanes value, Otherwise&& otherwise) noexcept
{
    if (mask.all())
        return value;
    const int kept = mask.lanes();
    for (int lane = 0; lane < 2; ++lane)
        if ((kept & (1 << lane)) == 0)
            value.setLane(lane, otherwise(lane));
    return value;
}

inline double laneOf(DoubleLanes x, int lane) noexcept { return x.lane(lane); }

// select, inLanesElse and laneOf for one lane, so that a formula written once over the lane type
// compiles for a double.
inline double select(bool condition, double whereTrue, double otherwise) noexcept { return condition ? whereTrue : otherwise; }

template <typename Otherwise>
inline double inLanesElse(bool condition, double value, Otherwise&& otherwise) noexcept
{
    return condition ? value : otherwise(0);
}

inline double laneOf(double x, int) noexcept { return x; }

} // namespace Ostrum
