#pragma once

// A valve stage's block loop: each output goes to a piece of local memory first and the piece to
// the caller's buffer once it is full. A store straight to the caller's buffer could alias the
// stage's constants and the fields of the curve tables it reads (doubles, as the samples are), so
// the compiler would read all of them again for every sample; a local piece aliases nothing.
//
// The loop runs one lane (a stage) or several independent lanes (the left and the right stage of a
// stereo chain) sample by sample in one pass: each lane's recurrence waits on its own previous
// sample only, so the processor overlaps the lanes' dependency chains. Two lanes may also be one
// vector step, whose sample computes both at once.

#include "Source/amp/DoubleLanes.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace Ostrum
{

// The samples of a piece.
constexpr int localPieceLength = 64;

// One lane of the loop: out[i] = sample(in[i]) in order, for i below n. in and out may be the same
// buffer; the buffers of different lanes must not overlap.
template <typename Sample>
struct LocalPieceLane
{
    const double* in;
    double* out;
    Sample& sample;
};

template <typename Sample>
LocalPieceLane(const double*, double*, Sample&) -> LocalPieceLane<Sample>;

// The work a loop through local pieces can carry beside its own: beside(i) runs after sample i
// of each piece, after(done, m) once the piece of m samples from done is in the caller's buffers.
// A companion whose steps wait on a recursion of their own (on an earlier piece's samples) so
// overlaps the loop's chain of dependent operations. This one carries nothing.
struct NothingBeside
{
    [[gnu::always_inline]] void beside(int) noexcept {}
    [[gnu::always_inline]] void after(int, int) noexcept {}
};

namespace LocalPieceDetail
{
template <std::size_t... L, typename Companion, typename... Lane>
[[gnu::always_inline]] inline void run(std::index_sequence<L...>, int n, Companion& companion, const Lane&... lane) noexcept
{
    constexpr int piece = localPieceLength;
    double local[sizeof...(Lane)][piece];
    for (int done = 0; done < n; done += piece)
    {
        const int m = std::min(piece, n - done);
        // Lane after lane within each sample, in the order given.
        for (int i = 0; i < m; ++i)
        {
            ((local[L][i] = lane.sample(lane.in[done + i])), ...);
            companion.beside(i);
        }
        (std::copy(local[L], local[L] + m, lane.out + done), ...);
        companion.after(done, m);
    }
}
} // namespace LocalPieceDetail

template <typename... Sample>
[[gnu::always_inline]] inline void runLanesThroughLocalPiece(int n, const LocalPieceLane<Sample>&... lane) noexcept
{
    NothingBeside nothing;
    LocalPieceDetail::run(std::index_sequence_for<Sample...>{}, n, nothing, lane...);
}

// Two lanes whose sample is one vector step over both (DoubleLanes.h): (outA[i], outB[i]) =
// sample((inA[i], inB[i])) in order, for i below n, with the buffer rules of two lanes, and the
// companion's work beside. The loop of its own rather than a form of the one above: that one,
// reshaped to serve both, compiled the single lane's loops differently.
template <typename Sample, typename Companion = NothingBeside>
[[gnu::always_inline]] inline void runLanePairThroughLocalPiece(int n, const double* inA, double* outA, const double* inB, double* outB,
                                                                Sample&& sample, Companion&& companion = Companion{}) noexcept
{
    constexpr int piece = localPieceLength;
    double local[2][piece];
    for (int done = 0; done < n; done += piece)
    {
        const int m = std::min(piece, n - done);
        for (int i = 0; i < m; ++i)
        {
            const DoubleLanes y = sample(DoubleLanes::of(inA[done + i], inB[done + i]));
            local[0][i] = y.lane0();
            local[1][i] = y.lane1();
            companion.beside(i);
        }
        std::copy(local[0], local[0] + m, outA + done);
        std::copy(local[1], local[1] + m, outB + done);
        companion.after(done, m);
    }
}

// out[i] = sample(in[i]) in order, for i below n, with the companion's work beside; in and out
// may be the same buffer.
template <typename Sample, typename Companion = NothingBeside>
[[gnu::always_inline]] inline void runThroughLocalPiece(const double* in, double* out, int n, Sample&& sample,
                                                        Companion&& companion = Companion{}) noexcept
{
    LocalPieceDetail::run(std::index_sequence<0>{}, n, companion, LocalPieceLane{ in, out, sample });
}

} // namespace Ostrum
