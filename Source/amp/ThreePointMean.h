#pragma once

// The mean (x[n] + 2 x[n-1] + x[n-2]) / 4 of a chain's signal: a zero at half the rate, one sample
// of delay, and on the audible band the roll-off of a second-order mean's linear part (at
// 176.4 kHz 0.27 dB at 10 kHz, 1.1 dB at 20 kHz).
//
// A hard clipper fed by a stage that itself clips folds back what that stage aliased close to half
// the rate: the aliases lie above the band, but the clipper's gain, which opens and shuts twice a
// period, mixes them down into it by the tone's harmonics. Taking them out ahead of the clipper
// leaves its input's audible band almost as it was.

namespace Ostrum
{

class ThreePointMean
{
public:
    // The last two inputs and the mean's sample, over a lane type T: a double, or the two means of
    // a stereo pair at once (DoubleLanes), which take the same operations in the same order, so
    // each lane gives its own mean's bits. The block form runs on it, and so does a chain's
    // pipelined loop.
    template <typename T>
    struct Registers
    {
        T x1, x2;

        [[gnu::always_inline]] T step(T x) noexcept
        {
            const T y = 0.25 * (x + 2.0 * x1 + x2);
            x2 = x1;
            x1 = x;
            return y;
        }
    };

    void setSampleRate(float) noexcept {}

    void reset() noexcept { registers = {}; }

    // in and out may be the same buffer.
    void process(const double* in, double* out, int n) noexcept
    {
        Registers<double> local = registers;
        for (int i = 0; i < n; ++i)
            out[i] = local.step(in[i]);
        registers = local;
    }

    Registers<double>& getRegisters() noexcept { return registers; }

private:
    Registers<double> registers{ 0.0, 0.0 };
};

} // namespace Ostrum
