#include "Source/neural/NeuralModelFile.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace Ostrum
{

using nlohmann::json;

namespace
{

constexpr double lowestSampleRate = 8000.0;
constexpr double highestSampleRate = 384000.0;
// Whole numbers up to this are exact in a double.
constexpr double largestExactInteger = 9007199254740992.0;

[[noreturn]] void refuse(const std::string& text) { throw std::runtime_error(text); }

std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

[[noreturn]] void refuseType(const json& value, const char* expected)
{
    throw json::type_error::create(302, std::string("type must be ") + expected + ", but is " + value.type_name(), &value);
}

// Weights are numbers no larger in magnitude than largestModelWeight (which a float holds);
// anything else is refused before it is converted.
std::vector<float> readWeights(const json& list)
{
    if (!list.is_array())
        refuseType(list, "array");
    std::vector<float> weights(list.size());
    for (std::size_t i = 0; i < weights.size(); ++i)
    {
        const json& w = list[i];
        if (!w.is_number())
            refuseType(w, "number");
        const double x = w.get<double>();
        if (!(std::fabs(x) <= largestModelWeight))
            refuse("Model weight " + std::to_string(i + 1) + " is out of range (" + numberText(x) + "): weights must be at most "
                   + numberText(largestModelWeight) + " in magnitude");
        weights[i] = static_cast<float>(x);
    }
    return weights;
}

const json& member(const json& object, const char* key, const char* owner)
{
    if (!object.is_object() || !object.contains(key))
        refuse(std::string(owner) + " has no \"" + key + "\"");
    return object[key];
}

// A JSON number as a signed whole number, truncated toward zero; other types raise the JSON
// library's type error. Values a double cannot hold exactly are refused rather than wrapped.
std::int64_t readWholeNumber(const json& value, const std::string& what)
{
    if (!value.is_number())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned())
    {
        const auto u = value.get<std::uint64_t>();
        if (static_cast<double>(u) > largestExactInteger)
            refuse(what + " is not a valid count");
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer())
    {
        const auto i = value.get<std::int64_t>();
        if (std::fabs(static_cast<double>(i)) > largestExactInteger)
            refuse(what + " is not a valid count");
        return i;
    }
    const double t = std::trunc(value.get<double>());
    if (!(std::fabs(t) <= largestExactInteger))
        refuse(what + " is not a valid count");
    return static_cast<std::int64_t>(t);
}

std::uint64_t readCount(const json& value, const std::string& what)
{
    const std::int64_t n = readWholeNumber(value, what);
    if (n < 0)
        refuse(what + " must not be negative");
    return static_cast<std::uint64_t>(n);
}

NamLayerArrayConfig readLayerArray(const json& e, std::size_t index)
{
    const std::string name = "Model layer array " + std::to_string(index + 1);
    NamLayerArrayConfig c;
    const json& dilations = e.at("dilations");
    if (!dilations.is_array())
        refuseType(dilations, "array");
    for (const json& d : dilations)
        c.dilations.push_back(readWholeNumber(d, name + ": a dilation"));
    c.head_bias = e.at("head_bias").get<bool>();
    c.kernel_size = readCount(e.at("kernel_size"), name + ": kernel_size");
    c.channels = readCount(e.at("channels"), name + ": channels");
    c.head_size = readCount(e.at("head_size"), name + ": head_size");
    c.condition_size = readCount(e.at("condition_size"), name + ": condition_size");
    c.input_size = readCount(e.at("input_size"), name + ": input_size");

    if (e.contains("gated") && e["gated"] == true)
        refuse("Current implementation does not support gated layers");
    if (!e.contains("activation") || e["activation"] != "Tanh")
        refuse("Current implementation only supports Tanh activation");
    return c;
}

} // namespace

std::set<std::string> acceptedModelVersions() { return { "0.5.0", "0.5.1" }; }

bool hasPreIrSizeKey(const json& value) { return value.is_object() && value.contains("pre_ir_size"); }

bool hasSampleRateKey(const json& value) { return value.is_object() && value.contains("samplerate"); }

json parseNeuralModelText(const std::string& text)
{
    if (text.size() > maximumModelTextBytes)
        refuse("Model file is too large (" + std::to_string(text.size()) + " bytes, at most " + std::to_string(maximumModelTextBytes)
               + ")");
    // The parser keeps its own stack, but the callback sees each container open at the depth of
    // the containers around it, so a deep text stops there.
    const json::parser_callback_t limitNesting = [](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) && depth >= maximumModelNesting)
            refuse("Model file nests deeper than " + std::to_string(maximumModelNesting) + " levels");
        return true;
    };
    return json::parse(text, limitNesting);
}

NeuralModelDescription readNeuralModel(const json& document)
{
    const std::set<std::string> versions = acceptedModelVersions();
    const auto version = member(document, "version", "Model file").get<std::string>();
    if (versions.count(version) == 0)
        refuse("Model config is an unsupported version");

    // The weights are read before the architecture is checked, so a bad weights member is the
    // error reported first. The config is read where it stands: a copy would recurse as deep as
    // the document nests.
    NeuralModelDescription d;
    const auto architecture = member(document, "architecture", "Model file").get<std::string>();
    const json& config = member(document, "config", "Model file");
    d.weights = readWeights(member(document, "weights", "Model file"));
    if (architecture != "WaveNet")
        refuse("Unrecognized architecture");

    if (!config.is_object())
        refuse("Model config is not an object");
    if (!config.contains("layers") || !config["layers"].is_array() || config["layers"].empty())
        refuse("Model config has no layer arrays");
    const json& layers = config["layers"];
    for (std::size_t j = 0; j < layers.size(); ++j)
        d.layerArrays.push_back(readLayerArray(layers[j], j));

    const json& headScale = member(config, "head_scale", "Model config");
    if (!headScale.is_number())
        refuseType(headScale, "number");
    if (!(std::fabs(headScale.get<double>()) <= largestModelWeight))
        refuse("Model head_scale is out of range (" + numberText(headScale.get<double>()) + ")");
    d.headScale = static_cast<float>(headScale.get<double>());
    d.postIrSize = config.contains("post_ir_size") ? readCount(config["post_ir_size"], "Model post_ir_size") : 0;
    d.preIrSize = hasPreIrSizeKey(config) ? readCount(config["pre_ir_size"], "Model pre_ir_size") : 0;

    if (hasSampleRateKey(document))
    {
        const auto value = document["samplerate"].get<double>();
        if (!(value >= lowestSampleRate && value <= highestSampleRate))
            refuse("Model samplerate must be between 8000 and 384000 Hz");
        d.sampleRate = value;
    }
    return d;
}

NamModelHandle buildNeuralModel(const NeuralModelDescription& d)
{
    return std::make_unique<NamModel>(d.layerArrays, d.headScale, d.postIrSize, d.weights, static_cast<float>(d.sampleRate), d.preIrSize);
}

NamModelHandle loadNeuralModel(const json& document) { return buildNeuralModel(readNeuralModel(document)); }

} // namespace Ostrum
