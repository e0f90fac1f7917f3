#pragma once

#include <cstddef>
#include <cstdint>

namespace Ostrum
{

/*
    The vector kernels of the WaveNet layers, for the signal layout of the layer buffers: a signal
    of r rows is r rows of frames, row i starting `stride` floats after row i - 1, so that one
    vector register holds consecutive frames of one channel. The input side of a layer (its
    dilated taps, bias and input mixin), its tanh and the head sum run in one pass that keeps a
    group of channels by a few registers of frames in registers; the output product follows in a
    second pass.

    A kernel computes whole vectors: it reads and writes frames up to the block length rounded up
    to paddedFrames (16) and the signals it touches must have room for them. What it writes there
    is never read as a result: a history buffer's padding frames are the next block's frames,
    which are written before anything reads them.

    Three builds of the same code, chosen once by the processor: AVX-512, AVX2 with FMA, and a
    baseline (SSE2, which every x86-64 processor has). Their results agree within rounding of the
    plain order of operations (fused multiply-adds and a different summation order). Nothing here
    allocates, locks or throws.
*/
namespace WaveNetKernels
{

/** Frames the kernels may compute beyond a block's end. */
constexpr int paddedFrames = 16;

/** n rounded up to whole padding units. */
constexpr std::int64_t paddedLength(std::int64_t n) noexcept { return (n + paddedFrames - 1) / paddedFrames * paddedFrames; }

/** Rows of a signal: element (row i, frame t) at data[i * stride + t]. */
struct Rows
{
    float* data = nullptr;
    std::ptrdiff_t stride = 0;
};

struct ConstRows
{
    const float* data = nullptr;
    std::ptrdiff_t stride = 0;
};

/** What a layer pass applies to z before it adds z to the head: nothing (the activations with
    state run apart, on z), the rational tanh of playback, or tanh itself (the render mode). */
enum class Activation : std::uint8_t
{
    None,
    FastTanh,
    ExactTanh
};

/** The input side of one layer: z = bias + mixin * condition + the dilated convolution of the
    input, tap k reading (kernelSize - 1 - k) * dilation frames back. Weight tensors are
    column-major: convolution weight (o, i, k) at o + i * channels + k * channels^2. */
struct LayerInput
{
    int channels = 0;
    int kernelSize = 0;
    int dilation = 0;
    const float* convolutionWeight = nullptr;
    const float* convolutionBias = nullptr;
    const float* mixinWeight = nullptr; // channels x 1 (the condition is one row)
    ConstRows input;                    // at the block's first frame, with the history before it
    const float* condition = nullptr;   // one row, at the block's first frame
    Rows z;                             // channels rows of activations out
    Rows head;                          // channels rows the activations are added to (not with None)
    bool headStarts = false;            // the model's first layer: the head takes z (no sum yet)
    std::int64_t frames = 0;
};

/** A one-by-one product: out = weight x in (+ bias) (+ residual), weight outputs x inputs
    column-major (o, i) at o + i * outputs. bias and residual may be null. */
struct Pointwise
{
    int outputs = 0;
    int inputs = 0;
    const float* weight = nullptr;
    const float* bias = nullptr;
    ConstRows residual; // outputs rows added to the product, or data null
    ConstRows in;
    Rows out;
    std::int64_t frames = 0;
};

/** One residual layer: the input side, its activation (with the head sum), and, where
    output.data is set, output = outputWeight x z + outputBias + input (channels x channels). */
struct Layer
{
    LayerInput input;
    Activation activation = Activation::None;
    const float* outputWeight = nullptr;
    const float* outputBias = nullptr;
    Rows output;
};

struct Table
{
    const char* name;
    /** z = the layer input; with an activation also z = act(z) and head += z (head = z when
        step.input.headStarts); then the output product where step.output.data is set. */
    void (*layer)(const Layer& step) noexcept;
    void (*pointwise)(const Pointwise& step) noexcept;
    /** rows of a += rows of b (a = b with replace). */
    void (*addRows)(Rows a, ConstRows b, int rows, std::int64_t frames, bool replace) noexcept;
};

/** The fastest build this processor runs (chosen once, from the processor's features). */
const Table& best() noexcept;

/** Every build this processor can run, fastest first, for tests and benchmarks; count is set to
    their number. */
const Table* const* available(int& count) noexcept;

// The builds themselves; the first two exist only where the compiler can target them.
const Table& baselineTable() noexcept;
const Table* avx2Table() noexcept;
const Table* avx512Table() noexcept;

} // namespace WaveNetKernels

} // namespace Ostrum
