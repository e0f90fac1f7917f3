#pragma once

// What the neural benchmarks share: reading a model document (as the product reads a model
// file's text, with its size and nesting limits) and a model of the format's standard shape
// with seeded weights (the speed depends on the shape alone).

#include "Source/neural/NeuralModelFile.h"
#include "tests/neural/NeuralTestKit.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace NeuralBenchKit
{

inline nlohmann::json readDocument(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot open " + path);
    std::stringstream text;
    text << file.rdbuf();
    return Ostrum::parseNeuralModelText(text.str());
}

inline nlohmann::json standardModelDocument() { return NeuralTestKit::makeModelDocument(NeuralTestKit::standardShape(), 1); }

} // namespace NeuralBenchKit
