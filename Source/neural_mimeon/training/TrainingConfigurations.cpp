/*
 * Turns configuration JSON into a checked NetworkShape, computes sizes from such a shape, and
 * supplies built-in configurations and stopping criteria. readNetworkShape bounds each size as it
 * is read and then compares neighbouring arrays, so a shape is returned only when both steps pass.
 * Failures leave as exceptions: std::invalid_argument for a broken rule, the JSON library's own
 * types for a missing key or a wrong type. Unknown architecture names do not fail but fall back to
 * row 2, while an unknown stopping scenario is reported by false.
 */
#include "Source/neural_mimeon/training/TrainingConfigurations.h"

#include "Source/content/StartupNameLists.h"

#include <array>
#include <stdexcept>

namespace Ostrum
{
namespace
{

// Bounds far above every configuration a capture trains; they only keep a settings file from
// sizing absurd tensors or overflowing the sizes computed from them.
constexpr int32_t largestChannels = 256;
constexpr int32_t largestKernel = 64;
constexpr int32_t largestDilation = 1 << 16;
constexpr int32_t largestImpulseResponse = 1 << 16;
// With every bound at its largest, one array covers 64 * 65536 * 63, about 264 million samples,
// and 16 arrays about 4.2 billion. That exceeds a signed 32-bit integer, so receptive fields must
// be summed in 64 bits.
constexpr size_t mostLayers = 64;
constexpr size_t mostArrays = 16;

[[noreturn]] void refuse(const std::string& text) { throw std::invalid_argument("Network configuration: " + text); }

int32_t boundedSize(const nlohmann::json& object, const char* key, int32_t largest, const std::string& where)
{
    // Read wide, so a huge value cannot wrap into the range.
    const int64_t value = object.at(key).get<int64_t>();
    // An unsigned JSON integer above the int64_t range turns negative in the read and is caught by
    // the lower bound.
    if (value < 1 || value > largest)
        refuse(where + " \"" + key + "\" must be between 1 and " + std::to_string(largest) + " (is " + std::to_string(value) + ")");
    return static_cast<int32_t>(value);
}

LayerArrayShape readLayerArray(const nlohmann::json& array, const std::string& where)
{
    LayerArrayShape s;
    s.headBias = array.at("head_bias").get<bool>();
    const nlohmann::json& dilations = array.at("dilations");
    // Needed because the JSON library gives a plain number the size 1 and iterates over it once:
    // without this check "dilations": 4 would pass as a list of one.
    if (!dilations.is_array())
        throw nlohmann::json::type_error::create(302, "type must be array, but is " + std::string(dilations.type_name()), &dilations);
    if (dilations.empty() || dilations.size() > mostLayers)
        refuse(where + " must have between 1 and " + std::to_string(mostLayers) + " dilations");
    for (const nlohmann::json& d : dilations)
    {
        const int64_t value = d.get<int64_t>();
        if (value < 1 || value > largestDilation)
            refuse(where + " has a dilation outside 1 .. " + std::to_string(largestDilation));
        s.dilations.push_back(static_cast<int32_t>(value));
    }
    s.kernelSize = boundedSize(array, "kernel_size", largestKernel, where);
    s.channels = boundedSize(array, "channels", largestChannels, where);
    s.headSize = boundedSize(array, "head_size", largestChannels, where);
    s.conditionSize = boundedSize(array, "condition_size", largestChannels, where);
    s.inputSize = boundedSize(array, "input_size", largestChannels, where);
    return s;
}

/** The rules under which the heads of consecutive arrays add up and the network maps one
    channel to one channel. */
void checkChannelRules(const NetworkShape& shape)
{
    // For example, if the first array has 16 channels and head size 8, the second needs input size
    // 16 and 8 channels. A single array is both first and last, so its input size and head size
    // must both be 1.
    for (size_t i = 0; i < shape.arrays.size(); ++i)
    {
        const LayerArrayShape& a = shape.arrays[i];
        const std::string where = "layer array " + std::to_string(i + 1);
        if (a.conditionSize != 1)
            refuse(where + " must have \"condition_size\" 1 (the network input has one channel)");
        if (i == 0 && a.inputSize != 1)
            refuse(where + " must have \"input_size\" 1");
        if (i > 0 && a.inputSize != shape.arrays[i - 1].channels)
            refuse(where + " must have \"input_size\" equal to the previous array's \"channels\"");
        if (i > 0 && a.channels != shape.arrays[i - 1].headSize)
            refuse(where + " must have \"channels\" equal to the previous array's \"head_size\"");
        if (i + 1 == shape.arrays.size() && a.headSize != 1)
            refuse("the last layer array must have \"head_size\" 1");
    }
}

} // namespace

// Each layer reaches back (kernelSize - 1) * dilation samples beyond the current one. Dilations 1
// to 512 sum to 1023, so kernel size 3 gives 1023 * 2 + 1 = 2047.
int64_t LayerArrayShape::receptiveField() const noexcept
{
    int64_t sum = 0;
    for (const int32_t d : dilations)
        sum += d;
    return sum * (kernelSize - 1) + 1;
}

// With 16 channels, kernel size 3 and condition size 1, a layer counts 768 + 16 + 16 + 256 + 16 =
// 1072. Ten layers, input size 1 and head size 8 without bias give 16 + 10720 + 128 = 10864.
// Copying channels into a 64-bit c keeps the products from being computed in 32 bits.
int64_t LayerArrayShape::parameterCount() const noexcept
{
    const int64_t c = channels;
    const int64_t perLayer = c * c * kernelSize + c + c * conditionSize + c * c + c;
    return c * inputSize + static_cast<int64_t>(dilations.size()) * perLayer + headSize * c + (headBias ? headSize : 0);
}

// Stages in series share one sample, so each adds its own field less one. Two arrays of 2047 give
// 1 + 2046 + 2046 = 4093, and a post response of 128 raises that to 4220.
int64_t NetworkShape::receptiveField() const noexcept
{
    int64_t r = preIrSize > 0 ? preIrSize : 1;
    for (const LayerArrayShape& a : arrays)
        r += a.receptiveField() - 1;
    return r + (postIrSize > 0 ? postIrSize - 1 : 0);
}

int64_t NetworkShape::parameterCount() const noexcept
{
    int64_t n = preIrSize + 1 + postIrSize;
    for (const LayerArrayShape& a : arrays)
        n += a.parameterCount();
    return n;
}

int64_t NetworkShape::optimisedCount() const noexcept
{
    // The amount left out equals the c * c + c part of one layer in the last array: 64 + 8 = 72
    // for 8 channels. Without arrays c is 0 and nothing is subtracted.
    const int64_t c = arrays.empty() ? 0 : arrays.back().channels;
    return trainableCount() - (c * c + c);
}

NetworkShape readNetworkShape(const nlohmann::json& config)
{
    NetworkShape shape;
    // The response sizes are optional, but a key that is present must be at least 1: an explicit 0
    // is refused, so "no response" is written by leaving the key out.
    if (config.contains("post_ir_size"))
        shape.postIrSize = boundedSize(config, "post_ir_size", largestImpulseResponse, "the configuration's");
    if (config.contains("pre_ir_size"))
        shape.preIrSize = boundedSize(config, "pre_ir_size", largestImpulseResponse, "the configuration's");
    shape.headScale = config.at("head_scale").get<float>();
    const nlohmann::json& layers = config.at("layers");
    if (!layers.is_array())
        throw nlohmann::json::type_error::create(302, "type must be array, but is " + std::string(layers.type_name()), &layers);
    if (layers.empty() || layers.size() > mostArrays)
        refuse("\"layers\" must hold between 1 and " + std::to_string(mostArrays) + " layer arrays");
    for (size_t i = 0; i < layers.size(); ++i)
        shape.arrays.push_back(readLayerArray(layers[i], "layer array " + std::to_string(i + 1)));
    // Runs after all arrays are read, as its rules compare each array with the one before it.
    checkChannelRules(shape);
    return shape;
}

int32_t predefinedConfigIndex(const std::string& name)
{
    // The position in the name list is used as the row number in predefinedConfigJson, so both
    // must keep the same order.
    const int index = RigvaleNameLists::findTrainingArchitecture(name.c_str());
    return index >= 0 ? index : 2;
}

nlohmann::json predefinedConfigJson(int32_t index)
{
    struct Row
    {
        int channels, headSize, kernel, firstDilations, secondDilations, postIr, preIr;
    };
    // Dilation lists by their powers of two: 7 is 1 .. 64, 10 is 1 .. 512, 11 is 1 .. 1024, and
    // 13 is 128, 256, 512 followed by 1 .. 512.
    static constexpr std::array<Row, 11> rows{ {
        { 8, 4, 3, 7, 13, 0, 0 },
        { 12, 6, 3, 7, 13, 0, 0 },
        { 16, 8, 3, 10, 10, 0, 0 },
        { 16, 8, 3, 10, 10, 128, 0 },
        { 16, 8, 3, 10, 10, 1024, 0 },
        { 16, 8, 3, 11, 11, 0, 0 },
        { 24, 12, 3, 10, 10, 0, 0 },
        { 24, 12, 3, 11, 11, 0, 0 },
        { 16, 8, 6, 10, 10, 0, 0 },
        { 16, 8, 3, 10, 10, 0, 128 },
        { 16, 8, 3, 10, 10, 128, 128 },
    } };
    // An index outside the table, negative ones included, selects row 2, the same fallback as for
    // an unknown name.
    const Row& row = rows[index >= 0 && index < static_cast<int32_t>(rows.size()) ? static_cast<size_t>(index) : 2];

    // List 7 sums to 127 and list 13 to 896 + 1023 = 1919. With kernel size 3 the first row
    // therefore covers 1 + 254 + 3838 = 4093 samples, the same as two lists of 10.
    const auto dilations = [](int list) {
        std::vector<int> d;
        if (list == 13)
            d = { 128, 256, 512 };
        for (int i = 0; i < (list == 13 ? 10 : list); ++i)
            d.push_back(1 << i);
        return d;
    };
    const auto layerArray = [&](int input, int channels, int head, int list, bool bias) {
        return nlohmann::json{ { "input_size", input },       { "condition_size", 1 },
                               { "head_size", head },         { "channels", channels },
                               { "kernel_size", row.kernel }, { "dilations", dilations(list) },
                               { "activation", "Tanh" },      { "gated", false },
                               { "head_bias", bias } };
    };
    // The second array takes the first one's channels as input and its head size as channels, and
    // ends in head size 1, which is what checkChannelRules demands.
    nlohmann::json config{ { "layers",
                             { layerArray(1, row.channels, row.headSize, row.firstDilations, false),
                               layerArray(row.channels, row.headSize, 1, row.secondDilations, true) } },
                           { "head_scale", 0.02 },
                           { "head", nullptr } };
    if (row.postIr > 0)
        config["post_ir_size"] = row.postIr;
    if (row.preIr > 0)
        config["pre_ir_size"] = row.preIr;
    return config;
}

// Names are compared exactly. An unknown name returns false and leaves criteria as the caller set
// it.
bool applyStoppingScenario(const std::string& name, StoppingCriteria& criteria)
{
    if (name == "ESC_SCENARIO_1")
        criteria = { 50, 170, 0.012 };
    else if (name == "ESC_SCENARIO_ALWAYS_50")
        criteria = { 50, 50, 0.012 };
    else if (name == "ESC_SCENARIO_ALWAYS_170")
        criteria = { 170, 170, 0.012 };
    else
        return false;
    return true;
}

} // namespace Ostrum
