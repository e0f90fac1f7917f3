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
    void setSampleRate(float) noexcept {}

    void reset() noexcept { x1 = x2 = 0.0; }

    // in and out may be the same buffer.
    void process(const double* in, double* out, int n) noexcept
    {
        double a = x1, b = x2;
        for (int i = 0; i < n; ++i)
        {
            const double x = in[i];
            out[i] = 0.25 * (x + 2.0 * a + b);
            b = a;
            a = x;
        }
        x1 = a;
        x2 = b;
    }

private:
    double x1 = 0.0, x2 = 0.0;
};

} // namespace Ostrum
