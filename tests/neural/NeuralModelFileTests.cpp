// Reading model documents: what loads, and every refusal with its text.

#include "NeuralTestKit.h"

#include "Source/neural/NeuralModelFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace NeuralTestKit;
using nlohmann::json;

// Two arrays (16 channels with a head of 8 feeding 8 channels), the standard model's layout in
// small.
std::vector<ArrayShape> twoArrays() { return { { 1, 1, 8, 16, 3, { 1, 2 }, false }, { 16, 1, 1, 8, 3, { 1, 4 }, true } }; }

json validDocument() { return makeModelDocument(twoArrays(), 1); }

std::string loadError(const json& document)
{
    try
    {
        Ostrum::loadNeuralModel(document);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "";
}

struct RefusalCase
{
    const char* name;
    std::function<void(json&)> change;
    std::string text; // the whole message, or the start of it when it ends with "..."
};

std::vector<RefusalCase> refusalCases()
{
    auto layer = [](json& d, int i) -> json& { return d["config"]["layers"][static_cast<std::size_t>(i)]; };
    auto appendWeight = [](json& d) { d["weights"].push_back(0.5); };
    // A shape with a weights list of the length it needs, so that the shape rules speak.
    auto reshaped = [](std::function<void(std::vector<ArrayShape>&)> f) {
        return [f](json& d) {
            std::vector<ArrayShape> arrays = twoArrays();
            f(arrays);
            d = makeModelDocument(arrays, 2);
        };
    };
    return {
        // The six texts of the format.
        { "later version", [](json& d) { d["version"] = "0.5.4"; }, "Model config is an unsupported version" },
        { "other version", [](json& d) { d["version"] = "0.6.0"; }, "Model config is an unsupported version" },
        { "architecture", [](json& d) { d["architecture"] = "LSTM"; }, "Unrecognized architecture" },
        { "gated", [&](json& d) { layer(d, 1)["gated"] = true; }, "Current implementation does not support gated layers" },
        { "activation", [&](json& d) { layer(d, 0)["activation"] = "ReLU"; }, "Current implementation only supports Tanh activation" },
        { "no activation", [&](json& d) { layer(d, 0).erase("activation"); }, "Current implementation only supports Tanh activation" },
        { "channels after a head of 8", [&](json& d) { layer(d, 1)["channels"] = 16; }, "layer channels mismatch" },
        { "one weight more", appendWeight, "Parameter weights mismatch" },
        { "one weight fewer", [](json& d) { d["weights"].erase(d["weights"].size() - 1); }, "Parameter weights mismatch" },
        // The weights are read before the architecture is checked.
        { "bad weights before bad architecture",
          [](json& d) {
              d["weights"] = "none";
              d["architecture"] = "LSTM";
          },
          "[json.exception.type_error.302] type must be array, but is string" },
        // Missing members.
        { "no version", [](json& d) { d.erase("version"); }, "Model file has no \"version\"" },
        { "no weights", [](json& d) { d.erase("weights"); }, "Model file has no \"weights\"" },
        { "no config", [](json& d) { d.erase("config"); }, "Model file has no \"config\"" },
        { "no layers", [](json& d) { d["config"].erase("layers"); }, "Model config has no layer arrays" },
        { "empty layers", [](json& d) { d["config"]["layers"] = json::array(); }, "Model config has no layer arrays" },
        { "no head scale", [](json& d) { d["config"].erase("head_scale"); }, "Model config has no \"head_scale\"" },
        { "channels as text", [&](json& d) { layer(d, 0)["channels"] = "16"; }, "[json.exception.type_error.302]..." },
        // Shape rules of a trained WaveNet.
        { "empty dilations", reshaped([](auto& a) { a[0].dilations.clear(); }), "Model layer array 1 has no dilations" },
        { "condition of two rows", reshaped([](auto& a) { a[1].conditionSize = 2; }),
          "Model layer array 2: condition_size must be 1 (the model input)" },
        { "first input of two rows", reshaped([](auto& a) { a[0].inputSize = 2; }),
          "Model layer array 1: input_size must be 1 (the model input)" },
        { "later input not the channels", reshaped([](auto& a) { a[1].inputSize = 8; }),
          "Model layer array 2: input_size must equal the channels of layer array 1 (16)" },
        { "last head of two rows", reshaped([](auto& a) { a[1].headSize = 2; }),
          "Model layer array 2: head_size of the last layer array must be 1 (the model has one output)" },
        // The format's own checks come first ...
        { "too many channels for the weights", [&](json& d) { layer(d, 0)["channels"] = 300; }, "Parameter weights mismatch" },
        // ... and shapes whose weights add up are refused by the bounds.
        { "no channels", reshaped([](auto& a) {
              a = { { 1, 1, 1, 0, 3, { 1 }, false } };
          }),
          "Model layer array 1: channels must be between 1 and 256" },
        { "too many channels", reshaped([](auto& a) {
              a = { { 1, 1, 1, 300, 1, { 1 }, false } };
          }),
          "Model layer array 1: channels must be between 1 and 256" },
        { "negative channels", [&](json& d) { layer(d, 0)["channels"] = -16; }, "Model layer array 1: channels must not be negative" },
        { "huge kernel", [&](json& d) { layer(d, 0)["kernel_size"] = 1e30; }, "Model layer array 1: kernel_size is not a valid count" },
        { "dilation 0", [&](json& d) { layer(d, 0)["dilations"][0] = 0; },
          "Model layer array 1: every dilation must be between 1 and 32768" },
        { "negative dilation", [&](json& d) { layer(d, 1)["dilations"][1] = -4; },
          "Model layer array 2: every dilation must be between 1 and 32768" },
        { "history too long",
          [&](json& d) {
              layer(d, 0)["dilations"] = { 20000, 20000 };
          },
          "Model layer array 1: its layers reach back 80000 frames (at most 32768)" },
        { "sample rate 0", [](json& d) { d["samplerate"] = 0; }, "Model samplerate must be between 8000 and 384000 Hz" },
        { "sample rate far above", [](json& d) { d["samplerate"] = 1e12; }, "Model samplerate must be between 8000 and 384000 Hz" },
        { "sample rate as text", [](json& d) { d["samplerate"] = "48000"; }, "[json.exception.type_error.302]..." },
        // Numbers beyond a float, or so large that the network's sums overflow.
        { "head scale weight beyond a float", [](json& d) { d["weights"].back() = 1e39; },
          "Model weight " + std::to_string(weightCount(twoArrays(), {}))
              + " is out of range (1e+39): weights must be at most 1e+06 in magnitude" },
        { "first weight absurd", [](json& d) { d["weights"][0] = -1e30; },
          "Model weight 1 is out of range (-1e+30): weights must be at most 1e+06 in magnitude" },
        { "weight as text", [](json& d) { d["weights"][3] = "0.5"; },
          "[json.exception.type_error.302] type must be number, but is string" },
        { "config head scale beyond a float", [](json& d) { d["config"]["head_scale"] = 1e39; },
          "Model head_scale is out of range (1e+39)" },
    };
}

TEST(NeuralModelFile, RefusesEveryBrokenDocumentWithItsText)
{
    for (const RefusalCase& c : refusalCases())
    {
        json document = validDocument();
        c.change(document);
        const std::string error = loadError(document);
        if (c.text.size() > 3 && c.text.compare(c.text.size() - 3, 3, "...") == 0)
            EXPECT_EQ(error.substr(0, c.text.size() - 3), c.text.substr(0, c.text.size() - 3)) << c.name;
        else
            EXPECT_EQ(error, c.text) << c.name;
    }
}

// A text nested this deep in the document's members.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The error of reading a model file's text, or "" when it loads.
std::string textError(const std::string& text)
{
    try
    {
        Ostrum::loadNeuralModel(Ostrum::parseNeuralModelText(text));
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "";
}

TEST(NeuralModelFile, DeepNestingIsNeitherCopiedNorParsed)
{
    // A document nested a million deep below "config" (parsed here without a limit; copying it
    // overflowed the stack) is refused without being copied or walked.
    json document = validDocument();
    document["config"] = json::parse("{\"head\": " + nested(1000000) + "}");
    EXPECT_EQ(loadError(document), "Model config has no layer arrays");

    // The text reader stops a deep text while parsing and takes nesting far beyond the format's.
    const std::string members = validDocument().dump().substr(1);
    EXPECT_EQ(textError("{\"metadata\": " + nested(Ostrum::maximumModelNesting) + ", " + members),
              "Model file nests deeper than 32 levels");
    EXPECT_EQ(textError("{\"metadata\": " + nested(Ostrum::maximumModelNesting - 1) + ", " + members), "");
}

TEST(NeuralModelFile, TextsPastTheSizeCapAreRefusedBeforeParsing)
{
    const std::string text = validDocument().dump();
    const std::string padded = text + std::string(Ostrum::maximumModelTextBytes - text.size(), ' ');
    EXPECT_EQ(textError(padded), "");
    // Not even valid JSON: the size alone refuses it.
    EXPECT_EQ(textError(padded + "x"), "Model file is too large (" + std::to_string(Ostrum::maximumModelTextBytes + 1) + " bytes, at most "
                                           + std::to_string(Ostrum::maximumModelTextBytes) + ")");
}

TEST(NeuralModelFile, ReferenceFiles)
{
    // The tiny reference model carries a later version and is refused; the standard one loads.
    EXPECT_EQ(loadError(readFixtureDocument("wavenet_tiny.nam")), "Model config is an unsupported version");
    const auto model = Ostrum::loadNeuralModel(readFixtureDocument("wavenet_standard.nam"));
    EXPECT_EQ(model->getSampleRate(), 48000.0f);
    EXPECT_EQ(model->getMaximumHistory(), 2046u);
}

TEST(NeuralModelFile, AcceptedVariations)
{
    struct Case
    {
        const char* name;
        std::function<void(json&)> change;
        float rate;
    };
    const std::vector<Case> cases = {
        { "no sample rate", [](json&) {}, 48000.0f },
        { "sample rate 44100", [](json& d) { d["samplerate"] = 44100; }, 44100.0f },
        { "no gated member", [](json& d) { d["config"]["layers"][0].erase("gated"); }, 48000.0f },
        { "version 0.5.0", [](json& d) { d["version"] = "0.5.0"; }, 48000.0f },
        { "whole numbers written as decimals", [](json& d) { d["config"]["layers"][0]["kernel_size"] = 3.9; }, 48000.0f },
        { "unknown members",
          [](json& d) {
              d["metadata"] = { { "name", "x" } };
          },
          48000.0f },
    };
    for (const Case& c : cases)
    {
        json document = validDocument();
        c.change(document);
        std::unique_ptr<Ostrum::NamModel> model;
        ASSERT_NO_THROW(model = Ostrum::loadNeuralModel(document)) << c.name;
        EXPECT_EQ(model->getSampleRate(), c.rate) << c.name;
    }
}

TEST(NeuralModelFile, HeadScaleFromTheWeightsList)
{
    DocumentOptions options;
    options.headScaleWeight = 0.25;
    options.configHeadScale = 3.0;
    const auto model = Ostrum::loadNeuralModel(makeModelDocument(twoArrays(), 4, options));
    EXPECT_EQ(model->getHeadScale(), 0.25f);
}

TEST(NeuralModelFile, MemberPresenceTests)
{
    EXPECT_TRUE(Ostrum::hasPreIrSizeKey(json{ { "pre_ir_size", 0 } }));
    EXPECT_FALSE(Ostrum::hasPreIrSizeKey(json{ { "post_ir_size", 4 } }));
    EXPECT_FALSE(Ostrum::hasPreIrSizeKey(json::array({ "pre_ir_size" })));
    EXPECT_TRUE(Ostrum::hasSampleRateKey(json{ { "samplerate", nullptr } }));
    EXPECT_FALSE(Ostrum::hasSampleRateKey(json("samplerate")));
    EXPECT_EQ(Ostrum::acceptedModelVersions(), (std::set<std::string>{ "0.5.0", "0.5.1" }));
}

} // namespace
