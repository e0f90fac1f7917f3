#pragma once

// The two state realisations that run the framework's recursive filters: transposed direct
// form II and direct form I. A state block holds only the signal memory of one filter; the
// coefficient arrays (denominator a[0..N] first, then numerator b[0..N], a[0] never read) are
// passed with every call.
//
// Both realisations compute with exactly the same arithmetic per sample in the single-sample
// and in the block forms, so processing a block equals processing its samples one by one.
// A state block is plain data: copying a filter copies its signal memory.

#include "framework/dsp/DoubleLanes.h"

#include <array>
#include <stdexcept>
#include <type_traits>

namespace Ostrum
{

/** The largest order the state blocks hold (that of the bilinear design). Their state lives
    inline, so a filter is plain data that copies, moves and resets without the heap. */
constexpr int maximumFilterStateOrder = 15;

namespace detail
{
/** The order a state block is built for: one above the largest is refused (configuration). */
inline int checkedStateOrder(int order)
{
    if (order > maximumFilterStateOrder)
        throw std::length_error("filter order above the largest state order");
    return order;
}

// Runs kernel (std::integral_constant<int, N>) for the orders 1 to 8 that have a block kernel
// with the state in locals, and returns false for any other order.
template <typename Kernel>
inline bool runBlockKernelForOrder(int order, Kernel&& kernel) noexcept
{
    switch (order)
    {
        case 1: kernel(std::integral_constant<int, 1>{}); return true;
        case 2: kernel(std::integral_constant<int, 2>{}); return true;
        case 3: kernel(std::integral_constant<int, 3>{}); return true;
        case 4: kernel(std::integral_constant<int, 4>{}); return true;
        case 5: kernel(std::integral_constant<int, 5>{}); return true;
        case 6: kernel(std::integral_constant<int, 6>{}); return true;
        case 7: kernel(std::integral_constant<int, 7>{}); return true;
        case 8: kernel(std::integral_constant<int, 8>{}); return true;
        default: return false;
    }
}
} // namespace detail

// The block form of both realisations: orders 1 to 8 run a kernel with the state in locals
// (State::run<N>), any other order sample by sample. in and out may be the same buffer; n of 0
// or less processes nothing.
template <typename State, typename T>
class FilterStateBlock
{
public:
    void process(const T* in, T* out, int n, const T* a, const T* b) noexcept
    {
        if (n < 1)
            return;
        State& state = static_cast<State&>(*this);
        if (detail::runBlockKernelForOrder(state.getOrder(), [&](auto N) { state.template run<decltype(N)::value>(in, out, n, a, b); }))
            return;
        for (int i = 0; i < n; ++i)
            out[i] = state.processSample(in[i], a, b);
    }

    // Two filters' blocks, each with its own state and coefficients: the same as x.process
    // followed by y.process. A realisation with a two-lane kernel (State::runPair<N>) runs both
    // recurrences in one loop when the orders agree; otherwise they run one after the other.
    static void processPair(State& x, State& y, const T* inX, T* outX, const T* inY, T* outY, int n, const T* ax, const T* bx, const T* ay,
                            const T* by) noexcept
    {
        if constexpr (requires { State::template runPair<1>(x, y, inX, outX, inY, outY, n, ax, bx, ay, by); })
        {
            if (n < 1)
                return;
            if (x.getOrder() == y.getOrder() && detail::runBlockKernelForOrder(x.getOrder(), [&](auto N) {
                    State::template runPair<decltype(N)::value>(x, y, inX, outX, inY, outY, n, ax, bx, ay, by);
                }))
                return;
        }
        x.process(inX, outX, n, ax, bx);
        y.process(inY, outY, n, ay, by);
    }
};

namespace detail
{
// Two values of T in one vector register (two doubles fill an SSE2 register on every x86-64).
// Each lane's +, - and * round exactly as the scalar operation does, so a recurrence run in two
// lanes gives each lane the samples it gives alone. Two doubles are the lane type DoubleLanes.
// (The vector attribute is not applied to a dependent type, hence one specialisation per type.)
template <typename T>
struct TwoLanesOf;
template <>
struct TwoLanesOf<double>
{
    using type = DoubleLanes;
};
template <>
struct TwoLanesOf<float>
{
    typedef float type __attribute__((vector_size(8)));
};
template <typename T>
using TwoLanes = typename TwoLanesOf<T>::type;

// Lane l of a value that is either one T or several in a vector; lanes are set and read by value
// (a reference cannot bind to a vector's element).
template <typename T, typename V>
inline void setLane(V& v, int l, T value) noexcept
{
    if constexpr (std::is_same_v<V, T>)
        (void)l, v = value;
    else if constexpr (std::is_same_v<V, DoubleLanes>)
        v.setLane(l, value);
    else
        v[l] = value;
}

template <typename T, typename V>
inline T getLane(const V& v, int l) noexcept
{
    if constexpr (std::is_same_v<V, T>)
        return (void)l, v;
    else if constexpr (std::is_same_v<V, DoubleLanes>)
        return v.lane(l);
    else
        return v[l];
}
} // namespace detail

// Transposed direct form II: `order` state values s0 .. s(order-1); a reset returns them to zero.
template <typename T>
class TDFII : public FilterStateBlock<TDFII<T>, T>
{
public:
    explicit TDFII(int filterOrder) : order(detail::checkedStateOrder(filterOrder)) {}

    int getOrder() const noexcept { return order; }
    T* getState() noexcept { return state.data(); }
    const T* getState() const noexcept { return state.data(); }

    void reset() noexcept { state.fill(T(0)); }

    T processSample(T x, const T* a, const T* b) noexcept
    {
        if (order < 1)
            return b[0] * x;
        const T y = b[0] * x + state[0];
        for (int j = 1; j < order; ++j)
            state[j - 1] = (b[j] * x + state[j]) - a[j] * y;
        state[order - 1] = b[order] * x - a[order] * y;
        return y;
    }

    // The recurrence of L filters of order N (1 filter, or 2 as a pair), lane l being filter l
    // with its own coefficients: the state and the coefficients are taken into locals at
    // construction, stepped sample by sample, and handed back to the filters by finish(). The
    // block kernels run on it, and so can a caller that steps a filter among other work sample by
    // sample; nothing else may touch the filters' state meanwhile.
    template <int N, int L>
    class LaneKernel
    {
    public:
        using V = typename std::conditional_t<L == 1, std::type_identity<T>, detail::TwoLanesOf<T>>::type;
        static_assert(sizeof(V) == L * sizeof(T));

        LaneKernel(TDFII* const* laneFilters, const T* const* a, const T* const* b) noexcept
        {
            for (int l = 0; l < L; ++l)
            {
                filters[l] = laneFilters[l];
                for (int j = 0; j < N; ++j)
                    detail::setLane(s[j], l, filters[l]->state[j]);
                for (int j = 0; j <= N; ++j)
                {
                    detail::setLane(ac[j], l, a[l][j]);
                    detail::setLane(bc[j], l, b[l][j]);
                }
            }
        }

        V step(V x) noexcept { return TDFII::step<N>(x, s, ac, bc); }

        void finish() noexcept
        {
            for (int l = 0; l < L; ++l)
                for (int j = 0; j < N; ++j)
                    filters[l]->state[j] = detail::getLane<T>(s[j], l);
        }

    private:
        TDFII* filters[L];
        // Zeroed first: a lane of a vector is set by keeping the other lanes.
        V s[N]{};
        V ac[N + 1]{};
        V bc[N + 1]{};
    };

private:
    friend FilterStateBlock<TDFII, T>;

    // One sample of the recurrence in V: T for one filter, detail::TwoLanes<T> for two.
    template <int N, typename V>
    static V step(V x, V* s, const V* ac, const V* bc) noexcept
    {
        const V y = bc[0] * x + s[0];
        for (int j = 1; j < N; ++j)
            s[j - 1] = (bc[j] * x + s[j]) - ac[j] * y;
        s[N - 1] = bc[N] * x - ac[N] * y;
        return y;
    }

    // The block of L filters (1 or 2), lane l being filter l with its own buffers and
    // coefficients. The state and the coefficients live in locals for the whole block.
    template <int N, int L>
    static void runLanes(TDFII* const* filters, const T* const* in, T* const* out, int n, const T* const* a, const T* const* b) noexcept
    {
        using V = typename LaneKernel<N, L>::V;
        LaneKernel<N, L> kernel(filters, a, b);
        for (int i = 0; i < n; ++i)
        {
            V x{};
            for (int l = 0; l < L; ++l)
                detail::setLane(x, l, in[l][i]);
            V y = kernel.step(x);
            for (int l = 0; l < L; ++l)
                out[l][i] = detail::getLane<T>(y, l);
        }
        kernel.finish();
    }

    template <int N>
    void run(const T* in, T* out, int n, const T* a, const T* b) noexcept
    {
        TDFII* self = this;
        runLanes<N, 1>(&self, &in, &out, n, &a, &b);
    }

    template <int N>
    static void runPair(TDFII& x, TDFII& y, const T* inX, T* outX, const T* inY, T* outY, int n, const T* ax, const T* bx, const T* ay,
                        const T* by) noexcept
    {
        TDFII* const filters[2] = { &x, &y };
        const T* const in[2] = { inX, inY };
        T* const out[2] = { outX, outY };
        const T* const a[2] = { ax, ay };
        const T* const b[2] = { bx, by };
        runLanes<N, 2>(filters, in, out, n, a, b);
    }

    int order;
    std::array<T, maximumFilterStateOrder> state{};
};

// Direct form I: input history x[0 .. order] and output history y[0 .. order], index 0 the
// newest value.
template <typename T>
class DFI : public FilterStateBlock<DFI<T>, T>
{
public:
    explicit DFI(int filterOrder) : order(detail::checkedStateOrder(filterOrder)) {}

    int getOrder() const noexcept { return order; }
    const T* getInputHistory() const noexcept { return inputHistory.data(); }
    const T* getOutputHistory() const noexcept { return outputHistory.data(); }

    // Zeroes both histories.
    void reset() noexcept
    {
        inputHistory.fill(T(0));
        outputHistory.fill(T(0));
    }

    T processSample(T v, const T* a, const T* b) noexcept
    {
        if (order < 0)
            return T(0);
        T* x = inputHistory.data();
        T* y = outputHistory.data();
        x[0] = v;
        y[0] = b[0] * x[0];
        for (int j = 1; j <= order; ++j)
            y[0] = (b[j] * x[j] - a[j] * y[j]) + y[0];
        for (int k = order; k >= 1; --k)
        {
            y[k] = y[k - 1];
            x[k] = x[k - 1];
        }
        return y[0];
    }

private:
    friend FilterStateBlock<DFI, T>;

    template <int N>
    void run(const T* in, T* out, int n, const T* a, const T* b) noexcept
    {
        T x[N + 1];
        T y[N + 1];
        T ac[N + 1];
        T bc[N + 1];
        for (int j = 0; j <= N; ++j)
        {
            x[j] = inputHistory[j];
            y[j] = outputHistory[j];
            ac[j] = a[j];
            bc[j] = b[j];
        }
        for (int i = 0; i < n; ++i)
        {
            x[0] = in[i];
            y[0] = bc[0] * x[0];
            for (int j = 1; j <= N; ++j)
                y[0] = (bc[j] * x[j] - ac[j] * y[j]) + y[0];
            for (int k = N; k >= 1; --k)
            {
                y[k] = y[k - 1];
                x[k] = x[k - 1];
            }
            out[i] = y[0];
        }
        for (int j = 0; j <= N; ++j)
        {
            inputHistory[j] = x[j];
            outputHistory[j] = y[j];
        }
    }

    int order;
    std::array<T, maximumFilterStateOrder + 1> inputHistory{};
    std::array<T, maximumFilterStateOrder + 1> outputHistory{};
};

} // namespace Ostrum
