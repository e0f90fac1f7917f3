#pragma once

// What the neural model tests share: model documents generated from a shape with seeded random
// weights, the reference fixtures (two public model files and their input signal), and the
// error measure of the comparisons.

#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace NeuralTestKit
{

struct ArrayShape
{
    int inputSize = 1;
    int conditionSize = 1;
    int headSize = 1;
    int channels = 1;
    int kernelSize = 3;
    std::vector<int> dilations;
    bool headBias = false;
};

struct DocumentOptions
{
    int preIrSize = 0;
    int postIrSize = 0;
    double headScaleWeight = 0.5;  // the head scale stored in the weights list
    double configHeadScale = 0.02; // the one in "config" (not the one that applies)
    std::optional<double> sampleRate;
    std::string version = "0.5.1";
};

// The shape of the format's standard model: ten layers of 16 channels into an 8-row head, then
// ten layers of 8 channels into one row, kernels of 3 and dilations 1 to 512.
inline std::vector<ArrayShape> standardShape()
{
    const std::vector<int> dilations = { 1, 2, 4, 8, 16, 32, 64, 128, 256, 512 };
    return { { 1, 1, 8, 16, 3, dilations, false }, { 16, 1, 1, 8, 3, dilations, true } };
}

// The weights a shape needs, counted from the file format's description.
inline std::size_t weightCount(const std::vector<ArrayShape>& arrays, const DocumentOptions& options)
{
    std::size_t n = static_cast<std::size_t>(options.preIrSize + options.postIrSize) + 1;
    for (const ArrayShape& a : arrays)
    {
        const std::size_t c = static_cast<std::size_t>(a.channels);
        n += c * static_cast<std::size_t>(a.inputSize) + static_cast<std::size_t>(a.headSize) * c + (a.headBias ? a.headSize : 0);
        n += a.dilations.size()
             * (c * c * static_cast<std::size_t>(a.kernelSize) + c + c * static_cast<std::size_t>(a.conditionSize) + c * c + c);
    }
    return n;
}

inline nlohmann::json layerArrayJson(const ArrayShape& a)
{
    return { { "input_size", a.inputSize },   { "condition_size", a.conditionSize },
             { "head_size", a.headSize },     { "channels", a.channels },
             { "kernel_size", a.kernelSize }, { "dilations", a.dilations },
             { "activation", "Tanh" },        { "gated", false },
             { "head_bias", a.headBias } };
}

// A document for the shape whose weights are drawn uniformly from +-0.6 (enough to drive the
// activations into their curved range), with the head scale value at its place in the list.
inline nlohmann::json makeModelDocument(const std::vector<ArrayShape>& arrays, unsigned seed, const DocumentOptions& options = {})
{
    nlohmann::json layers = nlohmann::json::array();
    for (const ArrayShape& a : arrays)
        layers.push_back(layerArrayJson(a));
    nlohmann::json config = { { "layers", layers }, { "head", nullptr }, { "head_scale", options.configHeadScale } };
    if (options.preIrSize > 0)
        config["pre_ir_size"] = options.preIrSize;
    if (options.postIrSize > 0)
        config["post_ir_size"] = options.postIrSize;

    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-0.6f, 0.6f);
    const std::size_t n = weightCount(arrays, options);
    std::vector<float> weights(n);
    for (float& w : weights)
        w = dist(rng);
    weights[n - 1 - static_cast<std::size_t>(options.postIrSize)] = static_cast<float>(options.headScaleWeight);

    nlohmann::json document = {
        { "version", options.version }, { "architecture", "WaveNet" }, { "config", config }, { "weights", weights }
    };
    if (options.sampleRate)
        document["samplerate"] = *options.sampleRate;
    return document;
}

inline std::string fixturePath(const std::string& name) { return std::string(RIGVALE_NEURAL_FIXTURES) + "/" + name; }

inline nlohmann::json readFixtureDocument(const std::string& name)
{
    std::FILE* f = std::fopen(fixturePath(name).c_str(), "rb");
    if (f == nullptr)
        throw std::runtime_error("missing fixture " + name);
    std::string text;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        text.append(buffer, got);
    std::fclose(f);
    return nlohmann::json::parse(text);
}

// The first channel of a WAV file as doubles.
inline std::vector<double> readWav(const std::string& path, double* rate = nullptr)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot read " + path);
    std::vector<double> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_double(file, interleaved.data(), info.frames);
    sf_close(file);
    std::vector<double> mono(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = interleaved[i * static_cast<std::size_t>(info.channels)];
    if (rate != nullptr)
        *rate = info.samplerate;
    return mono;
}

// The largest difference relative to the reference's peak.
inline double relativeError(const std::vector<double>& actual, const std::vector<double>& reference)
{
    double peak = 0.0, worst = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i)
    {
        peak = std::max(peak, std::fabs(reference[i]));
        worst = std::max(worst, std::fabs(actual[i] - reference[i]));
    }
    return peak > 0.0 ? worst / peak : worst;
}

} // namespace NeuralTestKit
