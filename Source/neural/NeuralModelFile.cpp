#include "Source/neural/NeuralModelFile.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace Ostrum
{

using nlohmann::json;

namespace
{

constexpr float defaultSampleRate = 48000.0f;
constexpr double lowestSampleRate = 8000.0;
constexpr double highestSampleRate = 384000.0;
// Whole numbers up to this are exact in a double.
constexpr double largestExactInteger = 9007199254740992.0;

[[noreturn]] void refuse(const std::string& text) { throw std::runtime_error(text); }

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
        throw json::type_error::create(302, "type must be array, but is " + std::string(dilations.type_name()), &dilations);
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

NamModelHandle loadNeuralModel(const json& document)
{
    const std::set<std::string> versions = acceptedModelVersions();
    const auto version = member(document, "version", "Model file").get<std::string>();
    if (versions.count(version) == 0)
        refuse("Model config is an unsupported version");

    // The weights are read before the architecture is checked, so a bad weights member is the
    // error reported first.
    const auto architecture = member(document, "architecture", "Model file").get<std::string>();
    const json config = member(document, "config", "Model file");
    const auto weights = member(document, "weights", "Model file").get<std::vector<float>>();
    if (architecture != "WaveNet")
        refuse("Unrecognized architecture");

    if (!config.is_object())
        refuse("Model config is not an object");
    if (!config.contains("layers") || !config["layers"].is_array() || config["layers"].empty())
        refuse("Model config has no layer arrays");
    const json& layers = config["layers"];
    std::vector<NamLayerArrayConfig> configs;
    for (std::size_t j = 0; j < layers.size(); ++j)
        configs.push_back(readLayerArray(layers[j], j));

    const auto headScale = member(config, "head_scale", "Model config").get<float>();
    const std::uint64_t postIrSize = config.contains("post_ir_size") ? readCount(config["post_ir_size"], "Model post_ir_size") : 0;
    const std::uint64_t preIrSize = hasPreIrSizeKey(config) ? readCount(config["pre_ir_size"], "Model pre_ir_size") : 0;

    float rate = defaultSampleRate;
    if (hasSampleRateKey(document))
    {
        const auto value = document["samplerate"].get<double>();
        if (!(value >= lowestSampleRate && value <= highestSampleRate))
            refuse("Model samplerate must be between 8000 and 384000 Hz");
        rate = static_cast<float>(value);
    }

    return std::make_unique<NamModel>(configs, headScale, postIrSize, weights, rate, preIrSize);
}

} // namespace Ostrum
