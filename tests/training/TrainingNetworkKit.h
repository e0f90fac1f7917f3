#pragma once

// The kit of the training network tests: a tiny two-array configuration with both impulse
// responses and deterministic batches.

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

} // namespace training_test
