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

#include "framework/dsp/DoubleLanes.h"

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

// The work a loop through local pieces can carry beside its own: for each piece the loop takes
// the companion's steps() into its locals, runs steps(i) after sample i, and once the piece of m
// samples from done is in the caller's buffers hands them back with after(done, m, steps). A
// companion whose steps wait on a recursion of their own (on an earlier piece's samples) so
// overlaps the loop's chain of dependent operations, with its recursion's state in the loop's
// locals, where the loop's stores cannot reach it. This one carries nothing.
struct NothingBeside
{
    struct Steps
    {
        [[gnu::always_inline]] void operator()(int) noexcept {}
    };

    [[gnu::always_inline]] Steps steps() noexcept { return {}; }
    [[gnu::always_inline]] void after(int, int, const Steps&) noexcept {}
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
        auto steps = companion.steps();
        // Lane after lane within each sample, in the order given.
        for (int i = 0; i < m; ++i)
        {
            ((local[L][i] = lane.sample(lane.in[done + i])), ...);
            steps(i);
        }
        (std::copy(local[L], local[L] + m, lane.out + done), ...);
        companion.after(done, m, steps);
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
        auto steps = companion.steps();
        for (int i = 0; i < m; ++i)
        {
            const DoubleLanes y = sample(DoubleLanes::of(inA[done + i], inB[done + i]));
            local[0][i] = y.lane0();
            local[1][i] = y.lane1();
            steps(i);
        }
        std::copy(local[0], local[0] + m, outA + done);
        std::copy(local[1], local[1] + m, outB + done);
        companion.after(done, m, steps);
    }
}

// L lanes whose step also comes as a group of G successive samples at once (a vector step across
// the samples of a part without memory, whose recursion then runs through the group's results):
// group(in, local) gives G samples of every lane, lane l reading in[l] and writing local[l], and
// single(in, local) one, for the rest of a piece. The two must give each sample the same bits,
// so that where a block's pieces split into groups does not show. The buffer rules and the
// companion's work are those of the loops above; the companion's steps beside a group run after
// it, one per sample.
template <int G, int L, typename Group, typename Single, typename Companion>
[[gnu::always_inline]] inline void runGroupsThroughLocalPiece(int n, const double* const (&in)[L], double* const (&out)[L], Group&& group,
                                                              Single&& single, Companion& companion) noexcept
{
    constexpr int piece = localPieceLength;
    static_assert(piece % G == 0, "a whole piece is whole groups");
    alignas(32) double local[L][piece];
    const double* at[L];
    double* to[L];
    for (int done = 0; done < n; done += piece)
    {
        const int m = std::min(piece, n - done);
        auto steps = companion.steps();
        int i = 0;
        for (; i + G <= m; i += G)
        {
            for (int l = 0; l < L; ++l)
            {
                at[l] = in[l] + done + i;
                to[l] = local[l] + i;
            }
            group(at, to);
            for (int g = 0; g < G; ++g)
                steps(i + g);
        }
        for (; i < m; ++i)
        {
            for (int l = 0; l < L; ++l)
            {
                at[l] = in[l] + done + i;
                to[l] = local[l] + i;
            }
            single(at, to);
            steps(i);
        }
        for (int l = 0; l < L; ++l)
            std::copy(local[l], local[l] + m, out[l] + done);
        companion.after(done, m, steps);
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
