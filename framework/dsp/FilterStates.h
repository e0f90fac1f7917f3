#pragma once

// The two state realisations that run the framework's recursive filters: transposed direct
// form II and direct form I. A state block holds only the signal memory of one filter; the
// coefficient arrays (denominator a[0..N] first, then numerator b[0..N], a[0] never read) are
// passed with every call.
//
// Both realisations compute with exactly the same arithmetic per sample in the single-sample
// and in the block forms, so processing a block equals processing its samples one by one.
// A state block is plain data: copying a filter copies its signal memory.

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
};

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

private:
    friend FilterStateBlock<TDFII, T>;

    // The state and the coefficients live in locals for the whole block.
    template <int N>
    void run(const T* in, T* out, int n, const T* a, const T* b) noexcept
    {
        T s[N];
        T ac[N + 1];
        T bc[N + 1];
        for (int j = 0; j < N; ++j)
            s[j] = state[j];
        for (int j = 0; j <= N; ++j)
        {
            ac[j] = a[j];
            bc[j] = b[j];
        }
        for (int i = 0; i < n; ++i)
        {
            const T x = in[i];
            const T y = bc[0] * x + s[0];
            for (int j = 1; j < N; ++j)
                s[j - 1] = (bc[j] * x + s[j]) - ac[j] * y;
            s[N - 1] = bc[N] * x - ac[N] * y;
            out[i] = y;
        }
        for (int j = 0; j < N; ++j)
            state[j] = s[j];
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
