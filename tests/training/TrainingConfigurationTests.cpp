// The network configurations a capture trains and the training settings that choose them: the
// eleven predefined networks with their sizes, the reading of the settings, and the refusal of
// settings that would break the tensor library's shape checks.

#include "tests/training/TrainingNetworkKit.h"

#include "Source/neural_mimeon/training/TrainingSettings.h"

#include <gtest/gtest.h>

namespace
{

using nlohmann::json;
using Ostrum::TrainingWrapper;

// Checks each size twice: as computed from the configuration's shape alone, then on an engine
// built from it. The table also shows what an impulse response costs: 13930 - 13802 = 128 more
// weights and 4220 - 4093 = 127 more samples of receptive field for 128 taps. With one before and
// one after the network, that becomes 256 and 254.
TEST(TrainingConfigurations, PredefinedNetworksHaveTheirSizesShapesAndWeightCounts)
{
    struct Case
    {
        const char* name;
        int64_t parameters;
        int64_t receptiveField;
        int kernel;
    };
    // The order is part of the test: a row's position must equal the index of its name.
    const Case cases[] = {
        { "EWA_FEATHER", 3026, 4093, 3 },
        { "EWA_LIGHT", 6554, 4093, 3 },
        { "EWA_STANDARD", 13802, 4093, 3 },
        { "EWA_STANDARD_WITH_IR", 13930, 4220, 3 },
        { "EWA_STANDARD_WITH_LONG_IR", 14826, 5116, 3 },
        { "EWA_LONG", 15154, 8189, 3 },
        { "EWA_HEAVY", 30494, 4093, 3 },
        { "EWA_LONGANDHEAVY", 33482, 8189, 3 },
        { "EWA_DEEP", 23402, 10231, 6 },
        { "EWA_STANDARD_WITH_PRE_IR", 13930, 4220, 3 },
        { "EWA_STANDARD_WITH_PRE_AND_POST_IR", 14058, 4347, 3 },
    };
    for (int index = 0; index < 11; ++index)
    {
        const Case& c = cases[index];
        EXPECT_EQ(Ostrum::predefinedConfigIndex(c.name), index);
        const json config = Ostrum::predefinedConfigJson(index);
        const Ostrum::NetworkShape shape = Ostrum::readNetworkShape(config);
        EXPECT_EQ(shape.parameterCount(), c.parameters) << c.name;
        EXPECT_EQ(shape.receptiveField(), c.receptiveField) << c.name;
        EXPECT_EQ(config["layers"][1]["kernel_size"], c.kernel) << c.name;

        // The network the engine builds holds exactly that many values and maps a batch of
        // L + R - 1 input samples to L output samples.
        const TrainingWrapper engine(json{ { "config", config } }, 16, 2, false, 1);
        EXPECT_EQ(engine.network().toModelJson()["weights"].size(), static_cast<size_t>(c.parameters)) << c.name;
        // No padding is added, so the input carries the history as well: for the first network 16
        // + 4093 - 1 = 4108 samples in for 16 out.
        EXPECT_EQ(engine.input()->ne[0], 16 + c.receptiveField - 1) << c.name;
        EXPECT_EQ(engine.input()->ne[2], 2) << c.name;
        EXPECT_EQ(engine.output()->ne[0], 16) << c.name;
        EXPECT_EQ(engine.output()->ne[1], 1) << c.name;
        EXPECT_EQ(engine.output()->ne[2], 2) << c.name;
    }
    // An index past either end falls back to the standard network at index 2.
    EXPECT_EQ(Ostrum::predefinedConfigJson(11), Ostrum::predefinedConfigJson(2));
    EXPECT_EQ(Ostrum::predefinedConfigJson(-1), Ostrum::predefinedConfigJson(2));
}

TEST(TrainingSettings, AreCompletedAndReadAsTheirEdgeCasesSay)
{
    struct Case
    {
        const char* name;
        json settings;
        // The length is given for 48 kHz and scaled to the sample rate. At 44.1 kHz, 8192 x 44100
        // / 48000 = 7526.4 is cut to 7526, and 96 kHz doubles it to 16384.
        uint64_t segmentLength;
        int kernel;
        // In order: minimum epochs, maximum epochs, minimum validation loss. Values a case does
        // not set keep their defaults, so an override of the maximum to 10 leaves the minimum at
        // 50, even though it is then the larger.
        Ostrum::StoppingCriteria criteria;
        uint64_t epochs;
    };
    // Its kernel of 6 differs from the default network's 3, so the kernel size alone tells which
    // configuration was chosen.
    const json deep = Ostrum::predefinedConfigJson(8);
    const Case cases[] = {
        { "empty", json::object(), 8192, 3, { 50, 170, 0.012 }, 0 },
        { "deep by name", { { "predefined_config", "EWA_DEEP" } }, 8192, 6, { 50, 170, 0.012 }, 0 },
        { "names are case-sensitive", { { "predefined_config", "ewa_deep" } }, 8192, 3, { 50, 170, 0.012 }, 0 },
        { "config wins", { { "config", deep }, { "predefined_config", "EWA_FEATHER" } }, 8192, 6, { 50, 170, 0.012 }, 0 },
        { "override beats scenario",
          { { "override_stopping_criteria", { { "maximum_epochs", 10 } } }, { "predefined_stopping_criteria", "ESC_SCENARIO_ALWAYS_170" } },
          8192,
          3,
          { 50, 10, 0.012 },
          0 },
        { "override that is no object",
          { { "override_stopping_criteria", 3 }, { "predefined_stopping_criteria", "ESC_SCENARIO_ALWAYS_170" } },
          8192,
          3,
          { 50, 170, 0.012 },
          0 },
        { "scenario", { { "predefined_stopping_criteria", "ESC_SCENARIO_ALWAYS_50" } }, 8192, 3, { 50, 50, 0.012 }, 0 },
        { "unknown scenario", { { "predefined_stopping_criteria", "esc_scenario_always_50" } }, 8192, 3, { 50, 170, 0.012 }, 0 },
        { "44.1 kHz truncated", { { "samplerate", 44100.9 } }, 7526, 3, { 50, 170, 0.012 }, 0 },
        { "96 kHz", { { "samplerate", 96000 } }, 16384, 3, { 50, 170, 0.012 }, 0 },
        { "resumed epochs", { { "epochs", 85 } }, 8192, 3, { 50, 170, 0.012 }, 85 },
    };
    for (const Case& c : cases)
    {
        // A copy, because completion writes the architecture and the chosen configuration into the
        // settings and adjusts the length in place. The run state is read from the completed
        // settings afterwards.
        json settings = c.settings;
        uint64_t length = 8192;
        Ostrum::completeTrainingSettings(settings, length);
        const Ostrum::TrainingRunState state = Ostrum::readRunState(settings, {});
        EXPECT_EQ(settings["architecture"], "WaveNet") << c.name;
        EXPECT_EQ(length, c.segmentLength) << c.name;
        EXPECT_EQ(settings["config"]["layers"][0]["kernel_size"], c.kernel) << c.name;
        EXPECT_EQ(state.criteria.minimumEpochs, c.criteria.minimumEpochs) << c.name;
        EXPECT_EQ(state.criteria.maximumEpochs, c.criteria.maximumEpochs) << c.name;
        EXPECT_EQ(state.criteria.minimumValidationLoss, c.criteria.minimumValidationLoss) << c.name;
        EXPECT_EQ(state.epochs, c.epochs) << c.name;
        // None of the cases has a random state, so there is no generator to continue.
        EXPECT_FALSE(state.shuffleGenerator.has_value()) << c.name;
    }
}

TEST(TrainingSettings, RandomStateContinuesTheGeneratorAndRefusesShortStates)
{
    std::mt19937 original(1234);
    // The generator refills its 624 words at a time, so 700 draws stop in the middle of the second
    // block. The 1000 draws compared below then test the restored position and also the next
    // refill, which comes after 548 of them.
    original.discard(700);
    std::ostringstream words;
    words << original;
    const Ostrum::TrainingRunState state = Ostrum::readRunState({ { "random_state", words.str() } }, {});
    ASSERT_TRUE(state.shuffleGenerator.has_value());
    // Copied because drawing changes the generator and the state is const.
    std::mt19937 resumed = *state.shuffleGenerator;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(resumed(), original()) << i;
    // Three words cannot fill the generator's state. The refusal keeps a run from going on with a
    // sequence that does not continue the earlier one.
    EXPECT_THROW(Ostrum::readRunState({ { "random_state", "1 2 3" } }, {}), std::invalid_argument);
}

// Asks for another activation and for gating, then reads the configuration back from the built
// network: the request is neither refused nor kept.
TEST(TrainingSettings, LayersReadAsTanhWithoutGatingWhateverTheySay)
{
    json config = Ostrum::predefinedConfigJson(0);
    config["layers"][0]["activation"] = "ReLU";
    config["layers"][0]["gated"] = true;
    const TrainingWrapper engine(json{ { "config", config } }, 16, 1, false, 1);
    const json written = engine.network().configJson();
    EXPECT_EQ(written["layers"][0]["activation"], "Tanh");
    EXPECT_EQ(written["layers"][0]["gated"], false);
    // A network without impulse responses leaves their size keys out instead of writing zeros.
    EXPECT_FALSE(written.contains("pre_ir_size"));
    EXPECT_FALSE(written.contains("post_ir_size"));
    // This is 0.02 rounded to single precision and widened again, which shows that the scale
    // passes through a float.
    EXPECT_EQ(written["head_scale"].get<double>(), 0.019999999552965164);
}

TEST(TrainingSettings, SettingsThatWouldBreakTheNetworkAreRefusedBeforeAnythingIsBuilt)
{
    const json tiny = training_test::tinyConfig();
    // The exact number of weights the tiny network needs, so the lists below can miss it by one.
    const int64_t needed = Ostrum::readNetworkShape(tiny).parameterCount();
    // Changes one key of one layer array in a fresh copy of the tiny configuration. Everything
    // else stays valid, so a refusal can only come from that key.
    const auto withArray = [&](int index, const char* key, const json& value) {
        json config = tiny;
        config["layers"][index][key] = value;
        return json{ { "config", config } };
    };
    struct Case
    {
        const char* name;
        json settings;
    };
    // Each case breaks one rule. The optimiser data needs two values for each optimised parameter
    // and is one short. The channel count 4294967297 is 2^32 + 1, which would become a plausible 1
    // if it were cut to 32 bits before the check.
    const Case refusals[] = {
        { "short weights", { { "config", tiny }, { "weights", std::vector<float>(static_cast<size_t>(needed - 1), 0.1f) } } },
        { "short optimiser data",
          { { "config", tiny },
            { "optimizer_data",
              std::vector<float>(static_cast<size_t>(2 * Ostrum::readNetworkShape(tiny).optimisedCount() - 1), 0.0f) } } },
        { "second array's input is not the first's channels", withArray(1, "input_size", 3) },
        { "second array's channels are not the first's head", withArray(1, "channels", 3) },
        { "last head is not one channel", withArray(1, "head_size", 2) },
        { "first input is not one channel", withArray(0, "input_size", 2) },
        { "condition is not the input's channel", withArray(0, "condition_size", 2) },
        { "no dilations", withArray(0, "dilations", json::array()) },
        { "zero dilation", withArray(0, "dilations", { 1, 0 }) },
        { "zero kernel", withArray(0, "kernel_size", 0) },
        { "negative channels", withArray(0, "channels", -2) },
        { "channels that would wrap to 1", withArray(0, "channels", 4294967297LL) },
        { "no layer arrays", { { "config", { { "layers", json::array() }, { "head_scale", 0.02 } } } } },
    };
    // The tensor library aborts on a failed check in these tests, so a refusal that came too late
    // would end the test program instead of throwing.
    for (const Case& c : refusals)
        EXPECT_THROW(TrainingWrapper(c.settings, 8, 2, false, 1), std::invalid_argument) << c.name;

    // Values of the wrong JSON kind fail earlier, when they are converted, and surface as the JSON
    // library's own exception. That type is not an invalid_argument, so these cases need their own
    // loop.
    const Case typeErrors[] = {
        { "layers not an array", { { "config", { { "layers", 3 }, { "head_scale", 0.02 } } } } },
        { "kernel as text", withArray(0, "kernel_size", "3") },
        { "weights not numbers", { { "config", tiny }, { "weights", { "a" } } } },
    };
    for (const Case& c : typeErrors)
        EXPECT_THROW(TrainingWrapper(c.settings, 8, 2, false, 1), json::type_error) << c.name;

    // Longer lists are fine: the values beyond the needed count are ignored.
    EXPECT_NO_THROW(TrainingWrapper(json{ { "config", tiny }, { "weights", std::vector<float>(static_cast<size_t>(needed + 5), 0.1f) } }, 8,
                                    2, false, 1));
}

} // namespace
