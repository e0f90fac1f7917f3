#pragma once

#include "Source/neural/NamModel.h"

#include <nlohmann/json_fwd.hpp>

#include <set>
#include <string>

namespace Ostrum
{

/*
    The reading side of the public neural-amp-model JSON format: a WaveNet without gating and
    with tanh activations, its weights as one flat list, and optional impulse responses before
    and after the network stored in that list.

    loadNeuralModel checks a parsed document in a fixed order (version, then the members'
    types, then the architecture, the layer arrays, the head scale, the impulse-response sizes
    and the rate) and builds the model; every failure is an exception (std::runtime_error with a
    fixed text, or the JSON library's own type errors) and nothing is left behind. Documents that
    break the shape rules of a trained WaveNet are refused before any buffer is sized by them.
*/

/** The format versions that load: "0.5.0" and "0.5.1". */
std::set<std::string> acceptedModelVersions();

/** Builds the model a document describes; throws on any error. */
NamModelHandle loadNeuralModel(const nlohmann::json& document);

/** True when the value is an object with a member "pre_ir_size". */
bool hasPreIrSizeKey(const nlohmann::json& value);

/** True when the value is an object with a member "samplerate". */
bool hasSampleRateKey(const nlohmann::json& value);

} // namespace Ostrum
