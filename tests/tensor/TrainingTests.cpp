// Training on the CPU: the placement of a WaveNet's forward and backward graphs (measured and
// real high-water marks equal, no two tensors that are live at once share bytes, the Adam state
// live throughout), the Adam step against a hand calculation over three steps, and a small
// WaveNet that learns a static nonlinearity, identically on 1 and 4 threads.

#include "tests/tensor/TrainingKit.h"

#include "tests/tensor/KernelCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace tensor_test
{
namespace
{

const WaveNetShape& smallNet()
{
    static const WaveNetShape shape = [] {
        WaveNetShape s;
        s.channels = 4;
        s.batch = 3;
        s.outputLen = 61; // rows of every length modulo 4 along the network
        return s;
    }();
    return shape;
}

/** The tensor whose bytes t uses. */
const ggml_tensor* storageOf(const ggml_tensor* t) { return t->view_src != nullptr ? t->view_src : t; }

/** The pairs of tensors placed in buffer that share bytes while both are live. A tensor is live
    over the graph's execution order from the first node that writes or reads it to the last;
    the Adam state for ever. */
std::vector<std::string> liveOverlaps(const ggml_cgraph* graph, const ggml_backend_buffer* buffer, size_t* placed = nullptr)
{
    std::map<const ggml_tensor*, std::pair<int, int>> live;
    const auto touch = [&](const ggml_tensor* t, int i) {
        const ggml_tensor* s = storageOf(t);
        if (s->buffer != buffer)
            return;
        auto [it, inserted] = live.try_emplace(s, i, i);
        it->second.first = std::min(it->second.first, i);
        it->second.second = std::max(it->second.second, i);
    };
    for (int i = 0; i < graph->n_nodes; ++i)
    {
        const ggml_tensor* node = graph->nodes[i];
        touch(node, i);
        for (const ggml_tensor* src : node->src)
            if (src != nullptr)
                touch(src, i);
        if (node->op == GGML_OP_SPECIAL_ADAM_STEP)
            for (int k = 2; k < 5; ++k)
                if (node->src[k] != nullptr)
                {
                    touch(node->src[k], 0);
                    touch(node->src[k], graph->n_nodes);
                }
    }
    if (placed != nullptr)
        *placed = live.size();

    std::vector<std::string> overlaps;
    for (auto a = live.begin(); a != live.end(); ++a)
        for (auto b = std::next(a); b != live.end(); ++b)
        {
            const bool together = a->second.first <= b->second.second && b->second.first <= a->second.second;
            const char* a0 = static_cast<const char*>(a->first->data);
            const char* b0 = static_cast<const char*>(b->first->data);
            const bool shared = a0 < b0 + ggml_nbytes(b->first) && b0 < a0 + ggml_nbytes(a->first);
            if (together && shared)
                overlaps.push_back(std::string(a->first->name) + " and " + b->first->name);
        }
    return overlaps;
}

TEST(TrainingGraphPlacement, MeasuredAndRealHighWaterMarksAgreeAndLiveTensorsNeverOverlap)
{
    // Residual convolutions without a bias read their injected signal from source slot 3 after
    // an empty slot 2.
    WaveNetShape shape = smallNet();
    shape.residualBias = false;
    const auto training = waveNetTraining(shape, 4);
    EXPECT_GT(training->measuredSize(), 0u);
    EXPECT_EQ(training->placedSize(), training->measuredSize());
    size_t placed = 0;
    EXPECT_EQ(liveOverlaps(training->backward(), training->graphBuffer(), &placed), std::vector<std::string>{});
    EXPECT_GT(placed, 20u);
}

TEST(TrainingGraphPlacement, AnInjectedSignalAfterAnEmptySlotStaysPlacedUntilItsReader)
{
    // x is read by a sum and then, as the injected signal of a convolution without a bias, by
    // that convolution alone: counting only the sources before the empty bias slot would free x
    // after the sum and place the convolution's output over it.
    const ContextPtr ctx = makeContext(size_t(1) << 20, true);
    const auto t = [&](std::initializer_list<int64_t> ne) { return newTensor(ctx.get(), GGML_TYPE_F32, ne); };
    ggml_tensor* x = ggml_conv_1d_small_kern(ctx.get(), t({ 2, 1, 1 }), t({ 10, 1, 1 }), nullptr, nullptr, false, 0, 0, 1, 0);
    ggml_tensor* a = ggml_add_and_trim(ctx.get(), x, x, 10);
    ggml_tensor* y = ggml_conv_1d_small_kern(ctx.get(), t({ 2, 2, 1 }), a, nullptr, x, false, 0, 0, 1, 0);
    const auto gf = newGraph();
    const auto empty = newGraph();
    ggml_build_forward(gf.get(), ggml_add_and_trim(ctx.get(), y, a, 10));
    ggml_cgraph* graphs[2] = { gf.get(), empty.get() };
    ggml_allocr* measure = ggml_allocr_new_measure(256);
    ggml_allocr_alloc_training_graphs(measure, graphs, 0, nullptr, nullptr);
    EXPECT_EQ(liveOverlaps(gf.get(), measure->buffer), std::vector<std::string>{});
    ggml_allocr_free(measure);
}

TEST(AdamStep, MatchesAHandCalculationAndKeepsItsState)
{
    // loss = sum(p^2): the gradient is 2 p.
    TrainingGraphs training(
        { { 3, 1, 1 } }, {},
        [](ggml_context* ctx, const std::vector<ggml_tensor*>& p, const std::vector<ggml_tensor*>&) {
            return ggml_sum(ctx, ggml_sqr(ctx, p[0]));
        },
        1);
    const std::vector<ggml_tensor*> adam = training.adamNodes();
    ASSERT_EQ(adam.size(), 1u);
    ggml_tensor* p = training.params()[0];
    ggml_tensor* m = adam[0]->src[2];
    ggml_tensor* v = adam[0]->src[3];
    EXPECT_EQ(adam[0]->src[4], nullptr); // an f32 parameter has no master copy
    EXPECT_EQ(adam[0]->data, p->data);
    const double p0[3] = { 1.5, -2.0, 0.25 };
    for (int i = 0; i < 3; ++i)
    {
        ggml_set_f32_1d(p, i, static_cast<float>(p0[i]));
        EXPECT_EQ(ggml_get_f32_1d(m, i), 0.0f); // zeroed by the placement
        EXPECT_EQ(ggml_get_f32_1d(v, i), 0.0f);
    }

    // Step 1 from m = v = 0: m = 0.1 g, v = 0.001 g^2, and with the bias corrections of t = 1
    // the step is 0.004 sign(g).
    EXPECT_EQ(training.step(), static_cast<float>(1.5 * 1.5 + 4.0 + 0.0625));
    double pm[3], mm[3], vm[3];
    for (int i = 0; i < 3; ++i)
    {
        const double g = 2 * p0[i];
        mm[i] = ggml_get_f32_1d(m, i);
        vm[i] = ggml_get_f32_1d(v, i);
        pm[i] = ggml_get_f32_1d(p, i);
        EXPECT_NEAR(mm[i], 0.1 * g, 1e-6 * std::fabs(g));
        EXPECT_NEAR(vm[i], 0.001 * g * g, 1e-6 * g * g);
        EXPECT_NEAR(pm[i], p0[i] - 0.004 * (g > 0 ? 1 : -1), 1e-6);
    }

    // Steps 2 and 3: the moments carry over; at step 3 the gradient is scaled to 0, m and v only
    // decay, and the parameter still moves.
    for (int t = 2; t <= 3; ++t)
    {
        const double scale = t == 3 ? 0.0 : 1.0;
        training.setAdamStep(t, static_cast<float>(scale));
        training.step();
        const double b1h = 0.004 / (1 - std::pow(0.9, t));
        const double b2h = 1 / (1 - std::pow(0.999, t));
        for (int i = 0; i < 3; ++i)
        {
            const double g = scale * 2 * pm[i];
            mm[i] = 0.9 * mm[i] + 0.1 * g;
            vm[i] = 0.999 * vm[i] + 0.001 * g * g;
            pm[i] -= b1h * mm[i] / (std::sqrt(b2h * vm[i]) + 1e-8);
            EXPECT_NEAR(ggml_get_f32_1d(m, i), mm[i], 1e-5 * std::fabs(mm[i]));
            EXPECT_NEAR(ggml_get_f32_1d(v, i), vm[i], 1e-5 * vm[i]);
            EXPECT_NEAR(ggml_get_f32_1d(p, i), pm[i], 1e-6);
        }
    }
}

struct TrainingResult
{
    double targetPower; // the loss of an output of zeros
    std::vector<float> losses;
    std::vector<Series> params;
};

/** Trains the small WaveNet on y = 0.8 tanh(2.5 x) of uniform noise x. */
TrainingResult train(int nThreads, int steps)
{
    const WaveNetShape& shape = smallNet();
    const auto training = waveNetTraining(shape, nThreads);
    uint32_t seed = 7;
    for (size_t k = 0; k < training->params().size(); ++k)
    {
        const ggml_tensor* t = training->params()[k];
        writeSeries(training->params()[k], randomSeries(t->ne[0], t->ne[1], t->ne[2], seed++, 0.5));
    }
    Series x = randomSeries(shape.inputLen(), 1, shape.batch, 100);
    Series y(shape.outputLen, 1, shape.batch);
    for (int64_t n = 0; n < shape.batch; ++n)
        for (int64_t j = 0; j < shape.outputLen; ++j)
            y.at(j, 0, n) = static_cast<float>(0.8 * std::tanh(2.5 * x.at(shape.history() + j, 0, n)));
    writeSeries(training->inputs()[0], x);
    writeSeries(training->inputs()[1], y);

    TrainingResult result{ 0.0, {}, {} };
    for (double v : y.v)
        result.targetPower += v * v / static_cast<double>(y.v.size());
    for (int t = 1; t <= steps; ++t)
    {
        training->setAdamStep(t);
        result.losses.push_back(training->step());
    }
    for (ggml_tensor* p : training->params())
        result.params.push_back(readSeries(p));
    return result;
}

TEST(WaveNetTraining, LearnsANonlinearityTenfoldIdenticallyOnOneAndFourThreads)
{
    // Tenfold below the first loss and below what an output of zeros would cost: the network has
    // learnt the curve, not only its scale.
    const int steps = 300;
    const TrainingResult one = train(1, steps);
    const float first = one.losses.front();
    EXPECT_LT(one.losses.back(), first / 10) << "from " << first;
    EXPECT_LT(one.losses.back(), one.targetPower / 10) << "against " << one.targetPower;

    const TrainingResult four = train(4, steps);
    for (int t = 0; t < steps; ++t)
        ASSERT_EQ(bitsOf(one.losses[t]), bitsOf(four.losses[t])) << "step " << t + 1;
    for (size_t k = 0; k < one.params.size(); ++k)
        EXPECT_EQ(one.params[k].v, four.params[k].v) << "parameter " << k;
}

} // namespace
} // namespace tensor_test
