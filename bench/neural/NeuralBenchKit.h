#pragma once

// What the neural benchmarks share: reading a model document (as the product reads a model
// file's text, with its size and nesting limits) and the standard reference model.

#include "Source/neural/NeuralModelFile.h"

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

inline nlohmann::json standardModelDocument() { return readDocument(std::string(RIGVALE_NEURAL_FIXTURES) + "/wavenet_standard.nam"); }

} // namespace NeuralBenchKit
