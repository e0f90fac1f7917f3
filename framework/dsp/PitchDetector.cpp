#include "framework/dsp/PitchDetector.h"

#include <cfloat>
#include <cmath>

namespace Ostrum
{

template <typename T>
PitchDetector<T>::PitchDetector(int frameLength_, float sampleRate_)
    : sampleRate(sampleRate_)
    , frameLength(frameLength_)
    , buffer(static_cast<std::size_t>(2 * frameLength_ + 2), T(0))
    , energyHead(static_cast<std::size_t>(frameLength_ / 2 + 1), T(0))
    , energyTail(static_cast<std::size_t>(frameLength_ / 2 + 1), T(0))
    , weighted(static_cast<std::size_t>(frameLength_ / 2 + 1), T(0))
    , normalised(static_cast<std::size_t>(frameLength_ / 2 + 1), T(0))
{
    fft.setSize(static_cast<std::uint64_t>(2 * frameLength_));
}

template <typename T>
typename PitchDetector<T>::Result PitchDetector<T>::detect(const T* x, int method)
{
    const int W = frameLength;
    const int H = W / 2; // lags 0 .. H - 1 are searched
    T* acf = buffer.data();

    // 1. Autocorrelation through the zero-padded transform.
    for (int i = 0; i < W; ++i)
        acf[i] = x[i];
    for (int i = W; i < 2 * W + 2; ++i)
        acf[i] = T(0);
    fft.forwardInPlace(acf);
    for (int k = 0; k <= W; ++k)
    {
        const T re = acf[2 * k], im = acf[2 * k + 1];
        acf[2 * k] = re * re + im * im;
        acf[2 * k + 1] = T(0);
    }
    fft.inverseInPlace(acf);

    // 2. Energies of the frame's head and tail for lags 0 .. H, from running sums that only add.
    {
        T sum = T(0);
        for (int n = W - 1; n >= 0; --n)
        {
            sum += x[n] * x[n];
            if (n <= H)
                energyTail[static_cast<std::size_t>(n)] = sum;
        }
        sum = T(0);
        for (int n = 0; n < W; ++n)
        {
            sum += x[n] * x[n];
            const int lag = W - 1 - n;
            if (lag <= H)
                energyHead[static_cast<std::size_t>(lag)] = sum;
        }
    }
    auto head = [&](int t) { return energyHead[static_cast<std::size_t>(t)]; };
    auto tail = [&](int t) { return energyTail[static_cast<std::size_t>(t)]; };

    // 3. Start lag.
    int start = 1;
    if (method != 3)
    {
        start = H;
        for (int t = 1; t < H; ++t)
            if (acf[t] < T(0))
            {
                start = t;
                break;
            }
    }

    auto isPeak = [&](int t) { return acf[t] > T(0) && acf[t] > acf[t - 1] && acf[t] >= acf[t + 1]; };
    auto peakValue = [&](int t) {
        const T k = (acf[t + 1] - acf[t - 1]) / T(4);
        return acf[t] - k * k / ((acf[t + 1] + acf[t - 1]) / T(2) - acf[t]);
    };

    int chosen = start;
    T clarity = T(0);
    bool clarityKnown = false;
    bool useWeighted = false;

    if (method == 0 || method == 1)
    {
        T best = T(0);
        bool found = false;
        for (int t = start; t < H;)
        {
            if (!isPeak(t))
            {
                ++t;
                continue;
            }
            const T p = peakValue(t);
            const T q = method == 0 ? p / (head(t) + tail(t)) : p * p / (head(t) * tail(t));
            if (!found || q > best)
            {
                best = q;
                chosen = t;
                found = true;
            }
            t += 2;
        }
    }
    else if (method == 2)
    {
        T best = T(0);
        int u = start;
        bool passed = false;
        int t = start;
        for (; t < H;)
        {
            if (!isPeak(t))
            {
                ++t;
                continue;
            }
            const T p = peakValue(t);
            const T q = p * p / (head(t) * tail(t));
            if (q > best)
            {
                best = q;
                u = t;
                if (q > T(0.25))
                {
                    passed = true;
                    break;
                }
            }
            t += 2;
        }
        chosen = u;
        if (passed)
        {
            // Up to five periods further a peak may fit better (the first one can be a partial's
            // period). Its weight falls by 0.1 / u per lag beyond u, i.e. by 0.1 per period, so
            // that only a clearly better fit replaces the shorter lag: the fits of one tone's
            // periods differ by a few parts in 10^4 (the frame's edges), and a smaller penalty
            // would pick an octave below on pure tones.
            const int end = u + 2 + 5 * u < H ? u + 2 + 5 * u : H;
            for (t = u + 2; t < end;)
            {
                if (!isPeak(t))
                {
                    ++t;
                    continue;
                }
                const T weight = T(1) - T(0.1) * static_cast<T>(t - u) / static_cast<T>(u);
                const T wp = weight * peakValue(t);
                const T q = wp * wp / (head(t) * tail(t));
                if (q > best)
                {
                    best = q;
                    chosen = t;
                }
                t += 2;
            }
        }
    }
    else if (method == 3)
    {
        // Cumulative mean normalised difference of the weighted difference function.
        const T a1 = static_cast<T>(0.5528f), a2 = static_cast<T>(-0.0152f), a3 = static_cast<T>(0.4624f);
        weighted[0] = difference(0);
        normalised[0] = T(1);
        T running = T(0);
        for (int tau = 1; tau < H; ++tau)
        {
            const T s = static_cast<T>(tau) / static_cast<T>(H);
            const T d = difference(tau) * (T(1) + a1 * s + a2 * s * s + a3 * s * s * s);
            weighted[static_cast<std::size_t>(tau)] = d;
            running += d;
            normalised[static_cast<std::size_t>(tau)] = running > T(0) ? d * static_cast<T>(tau) / running : T(1);
        }
        const T* c = normalised.data();
        T smallest = T(1);
        bool found = false;
        int end = H - 1;
        for (int t = 1; t < end; ++t)
        {
            if (!(c[t] < c[t - 1] && c[t] <= c[t + 1]))
                continue;
            const T k = (c[t + 1] - c[t - 1]) / T(4);
            const T den = (c[t + 1] + c[t - 1]) / T(2) - c[t];
            const T v = den != T(0) ? c[t] - k * k / den : c[t];
            if (v < smallest)
            {
                smallest = v;
                chosen = t;
                found = true;
                if (v < static_cast<T>(0.1f))
                {
                    const int stop = t + t / 5 + 1;
                    if (stop < end)
                        end = stop;
                }
            }
        }
        if (!found)
            return { T(0), T(0) };
        clarity = T(1) - smallest;
        clarityKnown = true;
        useWeighted = true;
    }
    else
    {
        return { T(0), T(0) };
    }

    // No lag below W/2 where the autocorrelation turns negative: no period in this frame.
    if (chosen >= H || chosen < 1)
        return { T(0), T(0) };

    // 6. Parabolic refinement of the lag on the difference function.
    auto dAt = [&](int t) { return useWeighted ? weighted[static_cast<std::size_t>(t)] : difference(t); };
    // The autocorrelation of a finite frame falls off with the lag, so its peak sits before the
    // period (by about P^2 / (4 pi^2 (W - P)) samples: ten samples for a 41 Hz sine in a 4096-
    // sample frame at 44.1 kHz), too far for a parabola through three neighbouring lags. The lag
    // is first moved to the nearest minimum of the difference function, which sits on the period.
    const int last = useWeighted ? H - 2 : H - 1; // chosen + 1 stays within the arrays
    const int reach = chosen / 4 + 2;
    if (chosen > last)
        chosen = last;
    for (int steps = 0; steps < reach && chosen < last && dAt(chosen + 1) < dAt(chosen); ++steps)
        ++chosen;
    for (int steps = 0; steps < reach && chosen > 1 && dAt(chosen - 1) < dAt(chosen); ++steps)
        --chosen;
    const T dMinus = dAt(chosen - 1), d0 = dAt(chosen), dPlus = dAt(chosen + 1);
    const T c1 = (dPlus - dMinus) / T(4);
    const T c2 = (dMinus + dPlus) / T(2) - d0;
    const T offset = std::abs(c1) < std::abs(c2) ? -c1 / c2 : T(0);
    if (!clarityKnown)
    {
        const T energy = head(chosen) + tail(chosen);
        clarity = energy < static_cast<T>(FLT_MIN) ? T(0) : T(1) - (d0 + c1 * offset) / energy;
    }

    // 7. Result.
    if (clarity > T(1))
        clarity = T(1);
    if (!(clarity > T(0)))
        clarity = T(0);
    return { T(1) / (static_cast<T>(chosen) + offset), clarity };
}

template class PitchDetector<double>;

} // namespace Ostrum
