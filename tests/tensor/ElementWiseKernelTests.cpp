// The element-wise f32 kernels (arithmetic, element functions, the ten unary functions and the
// fused add-and-tanh) against plain double-precision references over the table of shapes, on 1
// and 4 threads with every row padding poisoned.

#include "tests/tensor/KernelCheck.h"

#include <cmath>

using namespace tensor_test;

namespace
{

// Compares each kernel's elements with a scalar function evaluated in double precision on the same
// operands. A case pairs a builder, which returns null for layouts it does not cover, with a
// reference that reads the operands back through the node's src, and a tolerance that is zero
// unless given. binary, withScalar, function and unary produce such cases, and expectKernel runs
// them. The last test builds its tensors by hand and compares bit patterns, which value comparison
// could not tell apart.
bool takes(const Shape& shape, unsigned layouts) { return (static_cast<unsigned>(shape.layout) & layouts) != 0; }

ggml_tensor* first(ggml_context* ctx, const Shape& shape, Values values = Values::any)
{
    return operand(ctx, GGML_TYPE_F32, shape.ne, shape.layout, 1, values);
}

// Does not follow shape.layout: the second operand is contiguous unless a case asks otherwise, so
// each operand's strides are varied independently.
ggml_tensor* second(ggml_context* ctx, const Shape& shape, Values values = Values::any, Layout layout = Layout::contiguous)
{
    return operand(ctx, GGML_TYPE_F32, shape.ne, layout, 2, values);
}

double x(const ggml_tensor* node, const Index& i) { return valueAt(node->src[0], i); }
double y(const ggml_tensor* node, const Index& i) { return broadcastAt(node->src[1], i); }

/** A two-operand case: op on the shape and a second operand of the same extent (lying in
    layout1: transposed, its elements are read a row apart). */
KernelCase binary(const char* name, ggml_op op, unsigned layouts, double (*f)(double, double), Values values1 = Values::any,
                  Layout layout1 = Layout::contiguous)
{
    // The lambdas capture by value because the returned case outlives this call's parameters. f
    // receives src0's element first, which matters for SUB and DIV.
    return { name,
             [=](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
                 if (!takes(shape, layouts))
                     return nullptr;
                 return makeNode(ctx, op, GGML_TYPE_F32, shape.ne, { first(ctx, shape), second(ctx, shape, values1, layout1) });
             },
             [=](const ggml_tensor* node, const Index& i) { return f(x(node, i), y(node, i)); } };
}

/** A case whose second operand is the scalar 0.75. */
KernelCase withScalar(const char* name, ggml_op op, unsigned layouts, double (*f)(double, double))
{
    return { name,
             [=](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
                 if (!takes(shape, layouts))
                     return nullptr;
                 // The scalar is created in the same context as the node, so both live equally
                 // long; 0.75 is exact in binary and adds no rounding of its own.
                 return makeNode(ctx, op, GGML_TYPE_F32, shape.ne, { first(ctx, shape), ggml_new_f32(ctx, 0.75f) });
             },
             [=](const ggml_tensor* node, const Index& i) {
                 // Reads index 0 throughout, since the scalar has a single element and the node's
                 // index would run past it.
                 return f(x(node, i), valueAt(node->src[1], { 0, 0, 0, 0 }));
             } };
}

/** A one-operand case over flat rows (contiguous tensors only). */
KernelCase function(const char* name, ggml_op op, int32_t unaryOp, double (*f)(double), double tolerance = 0.0, Values values = Values::any)
{
    return { name,
             [=](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
                 if (!takes(shape, static_cast<unsigned>(Layout::contiguous)))
                     return nullptr;
                 // unaryOp is passed as the node's parameter; operations with a code of their own,
                 // such as SQR, give 0 here.
                 return makeNode(ctx, op, GGML_TYPE_F32, shape.ne, { first(ctx, shape, values) }, { unaryOp });
             },
             [=](const ggml_tensor* node, const Index& i) { return f(x(node, i)); }, tolerance };
}

KernelCase unary(const char* name, ggml_unary_op op, double (*f)(double), double tolerance = 0.0)
{
    return function(name, GGML_OP_UNARY, op, f, tolerance);
}

/** The half tables' functions: each value rounded to half, the function, the result rounded. */
double gelu(double v)
{
    // A table indexed by half values has one entry for all floats that round to the same half, so
    // the reference must start from h and not from v. Near 1 halves are about 0.001 apart: 1.0001
    // becomes 1 and must give the result for 1.
    const double h = half(v);
    return half(0.5 * h * (1.0 + std::tanh(0.7978846 * h * (1.0 + 0.044715 * h * h))));
}

double geluQuick(double v)
{
    const double h = half(v);
    return half(h / (1.0 + std::exp(-1.702 * h)));
}

double silu(double v)
{
    const double h = half(v);
    // Very negative inputs stay well defined: for h = -1000 the exponential overflows to infinity
    // and the quotient is -0, not NaN.
    return half(h / (1.0 + std::exp(-h)));
}

} // namespace

TEST(ElementWiseKernelsConcurrency, ArithmeticMatchesTheReference)
{
    // The layout masks differ by kernel: ADD runs on anyLayout, SUB, MUL and DIV on packedRows,
    // and SCALE on contiguous tensors. Widening a mask sends the kernel shapes it may refuse with
    // an assertion. The transposed entries repeat SUB, MUL and DIV with src1 elements a row apart,
    // so they cannot be read as a flat row. Divisors are kept nonzero, and SQRT and LOG inputs
    // positive, so that the references stay finite.
    const std::vector<KernelCase> cases = {
        binary("ADD", GGML_OP_ADD, anyLayout, [](double a, double b) { return a + b; }),
        binary("SUB", GGML_OP_SUB, packedRows, [](double a, double b) { return a - b; }),
        binary("MUL", GGML_OP_MUL, packedRows, [](double a, double b) { return a * b; }),
        binary(
            "DIV", GGML_OP_DIV, packedRows, [](double a, double b) { return a / b; }, Values::nonzero),
        binary(
            "SUB of a transposed second operand", GGML_OP_SUB, packedRows, [](double a, double b) { return a - b; }, Values::any,
            Layout::transposed),
        binary(
            "MUL of a transposed second operand", GGML_OP_MUL, packedRows, [](double a, double b) { return a * b; }, Values::any,
            Layout::transposed),
        binary(
            "DIV of a transposed second operand", GGML_OP_DIV, packedRows, [](double a, double b) { return a / b; }, Values::nonzero,
            Layout::transposed),
        withScalar("ADD1", GGML_OP_ADD1, packedRows, [](double a, double v) { return a + v; }),
        withScalar("SCALE", GGML_OP_SCALE, static_cast<unsigned>(Layout::contiguous), [](double a, double v) { return a * v; }),
        { "SCALE in place",
          [](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
              if (shape.layout != Layout::contiguous)
                  return nullptr;
              ggml_tensor* a = first(ctx, shape);
              // The node is a view of its own source, so the kernel overwrites its input. The
              // reference below reads that same memory and holds only if it is evaluated before
              // the computation: an element 2 becomes -3, and reading it afterwards would predict
              // 4.5.
              ggml_tensor* node = ggml_view_tensor(ctx, a);
              node->op = GGML_OP_SCALE;
              node->src[0] = a;
              node->src[1] = ggml_new_f32(ctx, -1.5f);
              return node;
          },
          [](const ggml_tensor* node, const Index& i) { return x(node, i) * -1.5; } },
        function("SQR", GGML_OP_SQR, 0, [](double a) { return a * a; }),
        function(
            "SQRT", GGML_OP_SQRT, 0, [](double a) { return std::sqrt(a); }, 0.0, Values::positive),
        function(
            "LOG", GGML_OP_LOG, 0, [](double a) { return std::log(a); }, 1e-6, Values::positive),
        { "ADD_AND_TANH",
          [](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
              if (shape.layout != Layout::contiguous)
                  return nullptr;
              return makeNode(ctx, GGML_OP_ADD_AND_TANH, GGML_TYPE_F32, shape.ne, { first(ctx, shape), second(ctx, shape) });
          },
          [](const ggml_tensor* node, const Index& i) { return std::tanh(y(node, i) + x(node, i)); }, 1e-6 },
    };
    for (const KernelCase& c : cases)
        expectKernel(c);
}

TEST(ElementWiseKernelsConcurrency, UnaryFunctionsMatchTheReference)
{
    // The tolerance follows the way a result is formed. ABS, SGN, NEG, STEP and RELU select or
    // flip a value and must match exactly; TANH and ELU may differ by 1e-6; the three functions
    // rounded to half get 2e-3.
    const std::vector<KernelCase> cases = {
        unary("ABS", GGML_UNARY_OP_ABS, [](double a) { return std::fabs(a); }),
        unary("SGN", GGML_UNARY_OP_SGN, [](double a) { return a > 0 ? 1.0 : (a < 0 ? -1.0 : 0.0); }),
        unary("NEG", GGML_UNARY_OP_NEG, [](double a) { return -a; }),
        unary("STEP", GGML_UNARY_OP_STEP, [](double a) { return a > 0 ? 1.0 : 0.0; }),
        unary(
            "TANH", GGML_UNARY_OP_TANH, [](double a) { return std::tanh(a); }, 1e-6),
        unary(
            "ELU", GGML_UNARY_OP_ELU, [](double a) { return a > 0 ? a : std::exp(a) - 1.0; }, 1e-6),
        unary("RELU", GGML_UNARY_OP_RELU, [](double a) { return a > 0 ? a : 0.0; }),
        unary("GELU", GGML_UNARY_OP_GELU, gelu, 2e-3),
        unary("GELU_QUICK", GGML_UNARY_OP_GELU_QUICK, geluQuick, 2e-3),
        unary("SILU", GGML_UNARY_OP_SILU, silu, 2e-3),
    };
    for (const KernelCase& c : cases)
        expectKernel(c);
}

// Values the references above do not reach: signed zeros, NaN and the boundary of the fast tanh.
TEST(ElementWiseKernels, UnaryEdgeValues)
{
    const float nan = std::nanf("");
    struct Edge
    {
        ggml_unary_op op;
        float in;
        // Bits are compared because 0.0f == -0.0f would hide a wrong sign.
        uint32_t outBits;
    };
    // NaN fails both a > 0 and a < 0, so RELU, SGN and STEP fall through to +0. ELU of -0 takes
    // the exponential branch, where exp(-0) - 1 is +0; expm1 would return -0 and break that entry.
    const Edge edges[] = {
        { GGML_UNARY_OP_ABS, -0.0f, bitsOf(0.0f) }, { GGML_UNARY_OP_NEG, 0.0f, bitsOf(-0.0f) }, { GGML_UNARY_OP_RELU, nan, bitsOf(0.0f) },
        { GGML_UNARY_OP_SGN, nan, bitsOf(0.0f) },   { GGML_UNARY_OP_SGN, -0.0f, bitsOf(0.0f) }, { GGML_UNARY_OP_STEP, nan, bitsOf(0.0f) },
        { GGML_UNARY_OP_ELU, -0.0f, bitsOf(0.0f) },
    };
    for (const Edge& e : edges)
    {
        const ContextPtr ctx = makeContext();
        ggml_tensor* a = newTensor(ctx.get(), GGML_TYPE_F32, { 1 });
        ggml_set_f32_1d(a, 0, e.in);
        ggml_tensor* node = ggml_unary(ctx.get(), a, e.op);
        compute(node, 1);
        EXPECT_EQ(bitsOf(ggml_get_f32_1d(node, 0)), e.outBits) << "unary " << e.op << " of " << e.in;
    }

    // A row of 40: values 0 .. 31 by the fast rational form, 32 .. 39 by the exact tanh, so one
    // value gives the two forms' results at the two places.
    const float v = 0.61f;
    std::vector<float> in(32, v), rational(32);
    // Takes the expected fast result from the row function itself, so the test checks where the
    // forms change over and not how accurate the fast one is.
    ggml_row_tanh(32, rational.data(), in.data());
    // If both forms gave the same bits, the checks below would pass wherever the changeover lay,
    // so the test stops here.
    ASSERT_NE(bitsOf(rational[0]), bitsOf(std::tanh(v))) << "a value the two forms round apart";
    const ContextPtr ctx = makeContext();
    // Two rows show that the split restarts in each row. Over 80 flat elements the fast form would
    // cover the first 64, and element 32 of row 0 would wrongly be fast.
    ggml_tensor* a = newTensor(ctx.get(), GGML_TYPE_F32, { 40, 2 });
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 40; ++i)
            ggml_set_f32_nd(a, i, r, 0, 0, v);
    ggml_tensor* node = ggml_unary(ctx.get(), a, GGML_UNARY_OP_TANH);
    compute(node, 4);
    for (int r = 0; r < 2; ++r)
    {
        // Elements 31 and 32 are the last fast and the first exact one, so a boundary moved by a
        // single element is caught.
        EXPECT_EQ(bitsOf(ggml_get_f32_nd(node, 31, r, 0, 0)), bitsOf(rational[0]));
        EXPECT_EQ(bitsOf(ggml_get_f32_nd(node, 32, r, 0, 0)), bitsOf(std::tanh(v)));
    }
}
