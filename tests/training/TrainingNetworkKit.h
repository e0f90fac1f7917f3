#pragma once

// The kit of the training network tests: a tiny two-array configuration with both impulse
// responses, deterministic batches, and the parameter tensors of an engine.

#include "Source/neural_mimeon/training/TrainingWrapper.h"

#include <nlohmann/json.hpp>

#include <random>
#include <vector>

namespace training_test
{

/** Two arrays of two channels, kernel 2, dilations 1 and 2, 3-tap responses before and after
    (receptive field 11). */
inline nlohmann::json tinyConfig(bool impulseResponses = true)
{
    const auto array = [](int input, int head, bool bias) {
        return nlohmann::json{ { "input_size", input },  { "condition_size", 1 }, { "head_size", head },
                               { "channels", 2 },        { "kernel_size", 2 },    { "dilations", { 1, 2 } },
                               { "activation", "Tanh" }, { "gated", false },      { "head_bias", bias } };
    };
    nlohmann::json config{ { "layers", { array(1, 2, false), array(2, 1, true) } }, { "head_scale", 0.5 }, { "head", nullptr } };
    if (impulseResponses)
    {
        config["pre_ir_size"] = 3;
        config["post_ir_size"] = 3;
    }
    return config;
}

/** Fills a series tensor with values in [-scale, scale]. */
inline void fillSeries(ggml_tensor* t, uint32_t seed, float scale)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-scale, scale);
    for (int i2 = 0; i2 < t->ne[2]; ++i2)
        for (int i1 = 0; i1 < t->ne[1]; ++i1)
            for (int i0 = 0; i0 < t->ne[0]; ++i0)
                ggml_set_f32_nd(t, i0, i1, i2, 0, dist(rng));
}

/** The trainable tensors of an engine's training graph, in graph order. */
inline std::vector<ggml_tensor*> parameterTensors(const Ostrum::TrainingWrapper& engine)
{
    std::vector<ggml_tensor*> params;
    for (ggml_tensor* node : engine.adamNodes())
        params.push_back(node->src[0]);
    return params;
}

} // namespace training_test
