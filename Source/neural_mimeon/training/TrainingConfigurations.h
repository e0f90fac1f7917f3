#pragma once

// The WaveNet architectures a capture trains, as the configuration objects that the training
// settings and the model file carry, and the stopping criteria of a run.
//
// A configuration comes from outside (a settings file, a resumed model), so readNetworkShape
// checks it completely before the tensor library sees any of its sizes: a configuration whose
// channels do not chain, or with an empty layer array, is refused with an invalid_argument whose
// text names the rule, and the library's own shape checks are never reached.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrum
{

/** One layer array as a configuration gives it. */
struct LayerArrayShape
{
    int32_t inputSize = 0;
    int32_t conditionSize = 0;
    int32_t headSize = 0;
    int32_t channels = 0;
    int32_t kernelSize = 0;
    std::vector<int32_t> dilations;
    bool headBias = false;

    /** (sum of dilations) x (kernel size - 1) + 1 */
    int64_t receptiveField() const noexcept;
    /** Values this array adds to the weight list. */
    int64_t parameterCount() const noexcept;
};

/** A whole network: its arrays, the head scale and the optional impulse responses (0: none). */
struct NetworkShape
{
    std::vector<LayerArrayShape> arrays;
    float headScale = 1.0f;
    int32_t preIrSize = 0;
    int32_t postIrSize = 0;

    /** The input samples one output sample depends on. */
    int64_t receptiveField() const noexcept;
    /** Values of the model file's weight list (the head scale included). */
    int64_t parameterCount() const noexcept;
    /** Trainable values: every weight but the head scale. */
    int64_t trainableCount() const noexcept { return parameterCount() - 1; }
    /** Trainable values the loss reaches, which the optimiser steps: all but the last layer's
        1x1 filter and bias, whose residual output no later layer reads. */
    int64_t optimisedCount() const noexcept;
};

/** Reads and checks a configuration object. Wrong JSON types raise the JSON library's type
    error; sizes that break the rules raise std::invalid_argument. */
NetworkShape readNetworkShape(const nlohmann::json& config);

/** The configuration index a name gives: the name's own index when it is one of the eleven
    (compared exactly), else the standard configuration's. */
int32_t predefinedConfigIndex(const std::string& name);

/** The configuration object of an index (the standard one for an index outside the table). */
nlohmann::json predefinedConfigJson(int32_t index);

/** When a run stops: after an epoch, once at least minimumEpochs are done, when the validation
    loss is below minimumValidationLoss or maximumEpochs are done. */
struct StoppingCriteria
{
    uint64_t minimumEpochs = 50;
    uint64_t maximumEpochs = 170;
    double minimumValidationLoss = 0.012;
};

/** Sets the criteria of a named scenario; a name not among the scenarios changes nothing and
    gives false. */
bool applyStoppingScenario(const std::string& name, StoppingCriteria& criteria);

} // namespace Ostrum
