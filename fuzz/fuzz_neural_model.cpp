// Feeds arbitrary bytes to the model loader as a JSON document. A document is either refused with
// an exception or becomes a model that plays blocks of several lengths; any read or write out of
// bounds, integer overflow, leak or buffer sized by an unchecked number shows up under the
// sanitizers (the seeds are the two reference model files).
#include "Source/neural/NeuralModelFile.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const nlohmann::json document = nlohmann::json::parse(data, data + size, nullptr, false);
    if (document.is_discarded())
        return 0;

    Ostrum::NamModelHandle model;
    try
    {
        model = Ostrum::loadNeuralModel(document);
    }
    catch (const std::exception&)
    {
        return 0;
    }
    check(model != nullptr);

    std::vector<double> block(300);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = std::sin(0.01 * static_cast<double>(i));
    for (const std::uint64_t n : { std::uint64_t{ 1 }, std::uint64_t{ 64 }, std::uint64_t{ 17 }, std::uint64_t{ 300 } })
    {
        model->process(block.data(), block.data(), n, Ostrum::FastTanh, true, 1.0f, 1.0f, -92.0f);
    }
    return 0;
}
