#pragma once

// The kit of the kernel tests: operands in the layouts of one table of shapes, hand-made nodes,
// graph runs on 1 and 4 threads, and the comparison against a reference written as plain loops
// in double precision.

#include "tests/tensor/TensorTestKit.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <thread>

namespace tensor_test
{

using Extent = std::array<int64_t, 4>;
using Index = std::array<int64_t, 4>;

/** How an operand's elements lie in its storage. */
enum class Layout : unsigned
{
    contiguous = 1,
    permuted = 2,   // dimensions 1 and 2 swapped: rows packed, planes not at equal distances
    transposed = 4, // dimensions 0 and 1 swapped: elements a padded row apart
};

constexpr unsigned anyLayout = 7;
constexpr unsigned packedRows = 3; // contiguous or permuted

struct Shape
{
    const char* name;
    Extent ne;
    Layout layout;
};

/** The shapes every kernel is checked over (each kernel takes those its layout rules allow). */
const std::vector<Shape>& shapeTable();

enum class Values
{
    any,           // spread over [-2, 2]
    positive,      // [0.25, 4]
    nonzero,       // magnitudes in [0.5, 2]
    probabilities, // [0, 1]
};

/** A tensor of extent ne lying in layout (a view of a stored tensor unless contiguous), its
    elements a fixed sequence of seed. Quantised types are contiguous. */
ggml_tensor* operand(ggml_context* ctx, ggml_type type, const Extent& ne, Layout layout, uint32_t seed, Values values = Values::any);

/** A node made by hand (no builder checks), n_dims 4, fresh storage in ctx. */
ggml_tensor* makeNode(ggml_context* ctx, ggml_op op, ggml_type type, const Extent& ne, std::initializer_list<ggml_tensor*> src,
                      std::initializer_list<int32_t> params = {});

Extent extentOf(const ggml_tensor* t);
double valueAt(const ggml_tensor* t, const Index& i);
/** The element a broadcast pairs with index i: every index modulo t's extent. */
double broadcastAt(const ggml_tensor* t, const Index& i);
/** Every index of t, i0 fastest. */
std::vector<Index> indicesOf(const ggml_tensor* t);

/** The half rounding of v as a double. */
double half(double v);
/** The values a row of a quantised type holds after quantising values. */
std::vector<double> quantisedRow(ggml_type type, const std::vector<double>& values);

/** Every row padding of every f32 and f16 tensor of ctx set to NaN. */
void poisonPadding(ggml_context* ctx);

struct Computation
{
    std::unique_ptr<ggml_cgraph> graph;
    ggml_cplan plan;
    std::vector<uint8_t> work;
};

std::unique_ptr<ggml_cgraph> newGraph();
/** Builds result's forward graph, plans it and computes it, the work buffer filled with NaNs. */
Computation compute(ggml_tensor* result, int nThreads);

struct KernelCase
{
    std::string name;
    /** The node for a shape, or null when the kernel does not take that shape. */
    std::function<ggml_tensor*(ggml_context* ctx, const Shape& shape)> build;
    /** The expected value of the node at an index, from the node's sources. */
    std::function<double(const ggml_tensor* node, const Index& i)> expected;
    /** Relative to 1 + |expected|; 0: the exact value in the node's type. */
    double tolerance = 0.0;
    /** Whether the kernel may write the padding of the node's rows (whole-tensor copies and
        clears do); null: never. */
    std::function<bool(const ggml_tensor* node)> writesPadding = nullptr;
    /** Whether the last bits depend on the task count (sums of per-task partial sums). */
    bool dependsOnTaskCount = false;
};

/** For kernels that always copy or clear whole tensors. */
inline bool always(const ggml_tensor*) { return true; }

/** One case over every shape of the table it takes (at least one). */
void expectKernel(const KernelCase& c);
/** One case on one shape: on 1 and 4 threads, every operand's padding poisoned with NaN first, the
    results finite, equal to the reference, bit-identical between the two runs, and the padding
    of the node's rows left alone. */
void expectKernelOn(const KernelCase& c, const Shape& shape);

/** One call of the executor into the dispatcher: its start or its end. */
struct PhaseCall
{
    const ggml_tensor* node;
    ggml_task_type phase;
    int ith;
    int nth;
    bool end;
    std::thread::id thread;
};

/** Computes a built graph on nThreads threads through the dispatcher, recording every call's
    start and end in the order they happen. */
std::vector<PhaseCall> computeRecorded(ggml_cgraph* graph, int nThreads);

/** Throwing assertions for one scope, so a failed check inside a computation can be caught. */
class ThrowingAssertions
{
public:
    ThrowingAssertions() { ggml_set_assert_mode(ggml_assert_mode::throw_exception); }
    ~ThrowingAssertions() { ggml_set_assert_mode(ggml_assert_mode::abort_process); }
};

/** The expression of the check that fails computing result on nThreads threads, or "" when none
    fails. */
std::string failedCheck(ggml_tensor* result, int nThreads = 1);

} // namespace tensor_test
