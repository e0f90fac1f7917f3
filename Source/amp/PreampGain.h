#pragma once

// A fixed gain of a preamplifier chain (the doubling and halving around a stage, for instance).

namespace Ostrum
{

struct PreampGain
{
    double factor;

    void process(const double* in, double* out, int n) const noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i] * factor;
    }
};

} // namespace Ostrum
