// The gradient rules of the WaveNet operations and of a small WaveNet's loss against central
// finite differences of the same functions computed in double precision: the backward graph's
// gradients of every parameter, on 1 and 4 threads (bit-identical), every operand's row padding
// poisoned with NaN.

#include "tests/tensor/KernelCheck.h"
#include "tests/tensor/WaveNetKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tensor_test
{
namespace
{

using RefT = ReferenceOps::T;

// Both producers fill the gradients in the order of params, so entry k of one result can be
// compared with entry k of another.
struct Gradients
{
    double loss = 0.0;
    std::vector<Series> of; // per parameter
};

/** The library's loss and gradients of net over the parameters, constants fixed. */
template <class Net>
Gradients libraryGradients(const std::vector<Series>& params, const std::vector<Series>& constants, Net net, int nThreads)
{
    // 64 MiB has to hold the inputs, the forward results and the gradient tensors that the
    // backward build adds.
    const ContextPtr ctx = makeContext(size_t(64) << 20);
    const auto toTensor = [&](const Series& s) {
        ggml_tensor* t = newTensor(ctx.get(), GGML_TYPE_F32, { s.ne[0], s.ne[1], s.ne[2] });
        writeSeries(t, s);
        return t;
    };
    std::vector<ggml_tensor*> p, c;
    for (const Series& s : params)
    {
        p.push_back(toTensor(s));
        // Parameters must be marked before net runs, because an operation gets a gradient tensor
        // only when one of its operands has one. The constants stay unmarked and so receive none.
        ggml_set_param(ctx.get(), p.back());
    }
    for (const Series& s : constants)
        c.push_back(toTensor(s));

    GraphOps ops{ ctx.get() };
    ggml_tensor* const loss = net(ops, p, c);
    const auto gf = newGraph();
    ggml_build_forward(gf.get(), loss);
    // The backward build appends to a copy of the forward graph, so computing gb runs the forward
    // nodes first and then the gradient nodes that read their results.
    const auto gb = newGraph();
    *gb = *gf;
    ggml_build_backward(ctx.get(), gf.get(), gb.get());
    // The seed d(loss)/d(loss) = 1. The gradient nodes only propagate it, so it must be written
    // before the computation.
    ggml_set_f32(loss->grad, 1.0f);
    // Poisoning waits until both graphs are built, so the result and gradient tensors created on
    // the way are covered too.
    poisonPadding(ctx.get());

    ggml_cplan plan = ggml_graph_plan(gb.get(), nThreads);
    // Four bytes of 0xFF form a float NaN, so a kernel that reads its work buffer before writing
    // it spoils the result visibly.
    std::vector<uint8_t> work(plan.work_size, 0xFF);
    plan.work_data = work.empty() ? nullptr : work.data();
    ggml_graph_compute(gb.get(), &plan);

    // The gradients are read through t->grad after the build and the computation, when it refers
    // to the final gradient.
    Gradients g{ ggml_get_f32_1d(loss, 0), {} };
    for (ggml_tensor* t : p)
        g.of.push_back(readSeries(t->grad));
    return g;
}

/** Central differences of the double-precision model. */
template <class Net>
Gradients referenceGradients(const std::vector<Series>& params, const std::vector<Series>& constants, Net net)
{
    ReferenceOps ops;
    std::vector<RefT> c;
    for (const Series& s : constants)
        c.push_back(std::make_shared<Series>(s));
    // Each call wraps fresh copies of the parameter values, while the constants in c are shared by
    // all calls. The net must return a single value, taken from v[0].
    const auto lossAt = [&](const std::vector<Series>& values) {
        std::vector<RefT> p;
        for (const Series& s : values)
            p.push_back(std::make_shared<Series>(s));
        return net(ops, p, c)->v[0];
    };

    Gradients g{ lossAt(params), {} };
    std::vector<Series> probe = params;
    // The truncation error of a central difference is of order h * h = 1e-12 and the rounding
    // error about 1e-16 / 1e-6 = 1e-10, both far below the 2e-4 allowed later. For x * x at 3 the
    // quotient is 1.2e-5 / 2e-6 = 6.
    const double h = 1e-6;
    for (size_t k = 0; k < params.size(); ++k)
    {
        // The copy supplies the shape; its values are all overwritten below.
        Series d = params[k];
        for (size_t i = 0; i < d.v.size(); ++i)
        {
            const double x = params[k].v[i];
            probe[k].v[i] = x + h;
            const double up = lossAt(probe);
            probe[k].v[i] = x - h;
            const double down = lossAt(probe);
            // Assigning the saved value, instead of adding h back, leaves no rounding residue, so
            // probe differs from params in one element at a time.
            probe[k].v[i] = x;
            d.v[i] = (up - down) / (2 * h);
        }
        g.of.push_back(d);
    }
    return g;
}

// net is called with GraphOps and with ReferenceOps, so it must be a generic callable that builds
// the same function from either.
template <class Net>
void expectGradients(const std::vector<Series>& params, const std::vector<Series>& constants, Net net)
{
    const Gradients expected = referenceGradients(params, constants, net);
    const Gradients one = libraryGradients(params, constants, net, 1);
    const Gradients four = libraryGradients(params, constants, net, 4);
    EXPECT_NEAR(one.loss, expected.loss, 1e-5 * (1 + std::fabs(expected.loss)));
    for (size_t k = 0; k < params.size(); ++k)
    {
        SCOPED_TRACE("parameter " + std::to_string(k));
        // The tolerance follows the largest expected gradient of the parameter, but never drops
        // below 2e-4. A largest value of 50 allows 0.01, one of 0.1 still allows 2e-4.
        double scale = 1.0;
        for (double x : expected.of[k].v)
            scale = std::max(scale, std::fabs(x));
        int mismatches = 0;
        // Reporting stops once five mismatches are counted, so one wrong rule does not flood the
        // log. An element can add two, so the count may end at 6.
        for (size_t i = 0; i < params[k].v.size() && mismatches < 5; ++i)
        {
            const double got = one.of[k].v[i];
            // The negated comparison also catches NaN, for which a plain "greater than" would be
            // false. That is how poisoned padding leaking into a gradient is reported.
            if (!(std::fabs(got - expected.of[k].v[i]) <= 2e-4 * scale))
            {
                ADD_FAILURE() << "element " << i << ": " << got << " instead of " << expected.of[k].v[i];
                ++mismatches;
            }
            // A float widened to double and cast back is unchanged, so this compares the bits the
            // library produced.
            if (bitsOf(static_cast<float>(got)) != bitsOf(static_cast<float>(four.of[k].v[i])))
            {
                ADD_FAILURE() << "element " << i << " differs between 1 and 4 threads";
                ++mismatches;
            }
        }
    }
}

struct ConvCase
{
    const char* name;
    int K;
    int d0;
    bool bias;
    bool inject;
    bool tanh;
    int outputLen; // 0: full
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConvCase.
void PrintTo(const ConvCase& c, std::ostream* os) { *os << c.name; }

class ConvolutionGradient : public ::testing::TestWithParam<ConvCase>
{
};

TEST_P(ConvolutionGradient, MatchesFiniteDifferences)
{
    const ConvCase c = GetParam();
    const int64_t Cin = 2, Cout = 3, batch = 2;
    // The signal is sized for a full output of 9 whatever the kernel: K = 3 and d0 = 4 give L = 8
    // + 9 = 17 and OL = 17 - 8 = 9.
    const int64_t L = (c.K - 1) * c.d0 + 9;
    const int64_t OL = c.outputLen > 0 ? c.outputLen : L - (c.K - 1) * c.d0;
    // filter, signal, then bias and injected signal when present (longer than the output).
    std::vector<Series> params = { randomSeries(Cout, Cin, c.K, 1), randomSeries(L, Cin, batch, 2) };
    if (c.bias)
        params.push_back(randomSeries(1, Cout, 1, 3));
    if (c.inject)
        params.push_back(randomSeries(OL + 2, Cout, batch, 4));
    // Random weights give each output element its own share in the loss, so a gradient written to
    // the wrong place shows up. Their length must equal the output's.
    const std::vector<Series> weights = { randomSeries(OL, Cout, batch, 5) };

    expectGradients(params, weights, [&](auto& ops, const auto& p, const auto& w) {
        using T = std::decay_t<decltype(p[0])>;
        // T is a raw pointer for the library and a shared pointer for the reference; T{} is null
        // for both and stands for an absent operand.
        const T bias = c.bias ? p[2] : T{};
        // The index follows the order of the push_backs above: the injected signal is parameter 3
        // after a bias, otherwise 2.
        const T inject = c.inject ? p[c.bias ? 3 : 2] : T{};
        return ops.weightedSum(ops.conv(p[0], p[1], bias, inject, { c.tanh, c.d0, c.outputLen }), w[0]);
    });
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ConvolutionGradient,
                         ::testing::Values(ConvCase{ "k1_full", 1, 1, false, false, false, 0 },
                                           ConvCase{ "k1_shorter_bias", 1, 1, true, false, false, 5 },
                                           ConvCase{ "k1_d4_inject_tanh_shorter", 1, 4, false, true, true, 4 },
                                           ConvCase{ "k3_bias_tanh", 3, 1, true, false, true, 0 },
                                           ConvCase{ "k3_d1_inject_shorter", 3, 1, false, true, false, 6 },
                                           ConvCase{ "k3_d4_bias_inject_tanh_shorter", 3, 4, true, true, true, 3 },
                                           ConvCase{ "k3_d4_plain", 3, 4, false, false, false, 0 }),
                         [](const ::testing::TestParamInfo<ConvCase>& info) { return std::string(info.param.name); });

TEST(AddAndTrimGradient, UnequalLengthsMatchFiniteDifferences)
{
    // a is trimmed (its gradient accumulates at an offset), b keeps its length when output_len
    // equals it (a plain add) and is trimmed otherwise.
    for (int64_t len : { 5, 7 })
    {
        SCOPED_TRACE("output length " + std::to_string(len));
        // Length 5 drops 5 samples of the first operand and 2 of the second; length 7 drops 3 of
        // the first and none of the second.
        const std::vector<Series> params = { randomSeries(10, 2, 2, 11), randomSeries(7, 2, 2, 12) };
        const std::vector<Series> weights = { randomSeries(len, 2, 2, 13) };
        expectGradients(params, weights,
                        [&](auto& ops, const auto& p, const auto& w) { return ops.weightedSum(ops.addAndTrim(p[0], p[1], len), w[0]); });
    }
}

TEST(AddAndTanhGradient, MatchesFiniteDifferences)
{
    const std::vector<Series> params = { randomSeries(6, 2, 2, 21), randomSeries(6, 2, 2, 22) };
    const std::vector<Series> weights = { randomSeries(6, 2, 2, 23) };
    expectGradients(params, weights,
                    [](auto& ops, const auto& p, const auto& w) { return ops.weightedSum(ops.addAndTanh(p[0], p[1]), w[0]); });
}

TEST(WaveNetGradient, ThreeLayerLossMatchesFiniteDifferences)
{
    const WaveNetShape shape;
    std::vector<Series> params;
    uint32_t seed = 31;
    for (const auto& ne : shape.parameterShapes())
        params.push_back(randomSeries(ne[0], ne[1], ne[2], seed++, 0.6));
    // Input and target are passed as constants, so neither is differentiated. The net below takes
    // them as d[0] and d[1].
    const std::vector<Series> data = { randomSeries(shape.inputLen(), 1, shape.batch, 41),
                                       randomSeries(shape.outputLen, 1, shape.batch, 42) };
    // Dividing by the number of output samples in the batch keeps the loss a mean, whatever the
    // shape.
    const double scale = 1.0 / static_cast<double>(shape.outputLen * shape.batch);
    expectGradients(params, data,
                    [&](auto& ops, const auto& p, const auto& d) { return ops.squaredError(waveNet(ops, shape, p, d[0]), d[1], scale); });
}

} // namespace
} // namespace tensor_test
