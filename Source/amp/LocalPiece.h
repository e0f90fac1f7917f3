#pragma once

// A valve stage's block loop: each output goes to a piece of local memory first and the piece to
// the caller's buffer once it is full. A store straight to the caller's buffer could alias the
// stage's constants and the fields of the curve tables it reads (doubles, as the samples are), so
// the compiler would read all of them again for every sample; a local piece aliases nothing.

#include <algorithm>

namespace Ostrum
{

// out[i] = sample(in[i]) in order, for i below n; in and out may be the same buffer.
template <typename Sample>
[[gnu::always_inline]] inline void runThroughLocalPiece(const double* in, double* out, int n, Sample&& sample) noexcept
{
    constexpr int piece = 64;
    double local[piece];
    for (int done = 0; done < n; done += piece)
    {
        const int m = std::min(piece, n - done);
        for (int i = 0; i < m; ++i)
            local[i] = sample(in[done + i]);
        std::copy(local, local + m, out + done);
    }
}

} // namespace Ostrum
