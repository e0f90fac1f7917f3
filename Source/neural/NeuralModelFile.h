#pragma once

#include "Source/neural/NamModel.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Ostrum
{

/*
    The reading side of the public neural-amp-model JSON format: a WaveNet without gating and
    with tanh activations, its weights as one flat list, and optional impulse responses before
    and after the network stored in that list.

    readNeuralModel checks a parsed document in a fixed order (version, then the members'
    types, then the architecture, the layer arrays, the head scale, the impulse-response sizes
    and the rate) and gives what it describes; buildNeuralModel makes the model of that, and
    loadNeuralModel does both. Every failure is an exception (std::runtime_error with a fixed
    text, or the JSON library's own type errors) and nothing is left behind. Documents that
    break the shape rules of a trained WaveNet are refused before any buffer is sized by them.

    Model files come from outside (a trace carries one, the user picks one), so their text is
    read by parseNeuralModelText: its size is capped before anything is parsed, and nesting is
    limited while it is parsed. The document is walked in place, never copied: copying and most
    walks of the JSON library recurse once per level.
*/

/** The longest model text read. The standard model takes 0.4 MB and the largest trained models a
    few megabytes; the cap refuses a huge file at once instead of after seconds of parsing. */
inline constexpr std::size_t maximumModelTextBytes = std::size_t{ 16 } << 20;

/** The deepest nesting of arrays and objects read (the format itself needs five levels). */
inline constexpr int maximumModelNesting = 32;

/** The largest magnitude of a weight (the impulse responses' samples and the head scale
    included). A trained model's weights are a few units; larger ones only make the network's
    sums overflow into infinite or NaN samples. */
inline constexpr double largestModelWeight = 1.0e6;

/** What a document describes, checked: a model is built from this, so a holder that builds its
    models again (at another rate, for another block size) keeps this rather than the document. */
struct NeuralModelDescription
{
    std::vector<NamLayerArrayConfig> layerArrays;
    float headScale = 1.0f; // the config's value (the weights list holds the one applied)
    std::uint64_t preIrSize = 0;
    std::uint64_t postIrSize = 0;
    std::vector<float> weights;
    double sampleRate = 48000.0; // "samplerate", checked to be 8000 .. 384000 Hz
};

/** The format versions that load: "0.5.0" and "0.5.1". */
std::set<std::string> acceptedModelVersions();

/** Parses a model file's text: a text longer than maximumModelTextBytes or nested deeper than
    maximumModelNesting is refused with a runtime_error before or while parsing; invalid JSON
    raises the JSON library's parse error. */
nlohmann::json parseNeuralModelText(const std::string& text);

/** Checks a document and gives what it describes; throws on any error. */
NeuralModelDescription readNeuralModel(const nlohmann::json& document);

/** Builds the model a checked description describes; throws the model's own refusals. */
NamModelHandle buildNeuralModel(const NeuralModelDescription& description);

/** Builds the model a document describes; throws on any error. */
NamModelHandle loadNeuralModel(const nlohmann::json& document);

/** True when the value is an object with a member "pre_ir_size". */
bool hasPreIrSizeKey(const nlohmann::json& value);

/** True when the value is an object with a member "samplerate". */
bool hasSampleRateKey(const nlohmann::json& value);

} // namespace Ostrum
