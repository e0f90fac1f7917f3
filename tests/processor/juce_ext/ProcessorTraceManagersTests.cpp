// The processor with its trace managers: a saved user trace loaded into the neural amplifier by
// its folder and name, and the neural amplifier's cabinets served by name, a damaged package
// refused while the slot keeps the cabinet it plays.
#include "Source/neural/Zephal4CabinetHandler.h"
#include "Source/neural_mimeon/training/NeuralTraceCabinetManager.h"
#include "Source/neural_mimeon/training/TraceProgram.h"
#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/TraceSlotRecord.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

#include "framework/core/Base64.h"
#include "framework/core/JSON.h"
#include "tests/application/TemporaryRoots.h"
#include "tests/processor/juce_ext/FactoryPack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Ostrum;
namespace fs = std::filesystem;

namespace
{
const bool factoryPackInstalled = rig_test::installFactoryPack();

String str(const std::string& s) { return String::fromUTF8(s.c_str()); }
std::string s(const String& text) { return text.isNull() ? std::string() : std::string(text.toUTF8()); }

const std::string cali = "4x12 Cali V30 - Dyn 57";
const fs::path productData = fs::path(testing_roots::dataRoot()) / "Korvane" / "Rigvale Sola";
const fs::path userTraces = fs::path(testing_roots::documentsRoot()) / "Korvane" / "Rigvale Sola" / "User Traces";

std::string readWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeWhole(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

/** A saved cabinetless amplifier trace of the small reference model, as the save step writes it. */
std::string ampTraceFile(const std::string& name)
{
    const float flat[] = { 44100.0f, 1.0f, 0.0f, 0.0f, 0.0f };
    Program trace = makeDefaultTraceProgram();
    trace.setName(str(name));
    trace.setMetadataValue(str("TraceType"), Variant::fromUTF8("Amp"));
    trace.setMetadataValue(str("TraceData"),
                           Variant::fromString(encodeBase64String(str(readWhole(fs::path(RIGVALE_NEURAL_FIXTURES) / "wavenet_tiny.nam")))));
    trace.setMetadataValue(
        str("CompensationSpectrum"),
        Variant::fromString(String::fromOwnedBuffer(encodeBase64(reinterpret_cast<const uint8_t*>(flat), sizeof(flat), base64Alphabet))));
    trace.setValue(0, 0.8f);
    Variant json = Variant::makeEmpty(Variant::objectKind);
    trace.toJson(json);
    return s(JSON::write(json));
}

/** The installed cabinet package and a damaged one in the product's cabinets folder, and a saved
    user trace, for the processors of one test; removed after it. */
class ProcessorTraceManagersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string package =
            readWhole(fs::path(RIGVALE_BUILD_DATA_ROOT) / "Korvane" / "Rigvale Sola" / "Resources" / "Cabinets" / (cali + ".rvc"));
        ASSERT_GT(package.size(), 1000u);
        writeWhole(cabinets / (cali + ".rvc"), package);
        writeWhole(cabinets / "Damaged.rvc", package.substr(0, package.size() / 2));
        writeWhole(userTraces / "My Amps" / "Crunch Head.kvntrc", ampTraceFile("Crunch Head"));
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(cabinets, ignored);
        fs::remove_all(userTraces, ignored);
    }

    static void play(RigvaleProfilerAudioProcessor& processor, int blocks)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 256; ++i)
                buffer.setSample(0, i, 0.1f * std::sin(0.05f * static_cast<float>(b * 256 + i)));
            buffer.copyFrom(1, 0, buffer, 0, 0, 256);
            processor.processBlock(buffer, midi);
        }
    }

    /** The grid the neural amplifier's first cabinet plays, as its audio thread took it. */
    static const RadialIR4DCabinetProcessor::IRHandler* playedCabinet(RigvaleProfilerAudioProcessor& processor)
    {
        play(processor, 2);
        return &processor.getRig().getNeuralCabinet(0).getCabinet(0).getActiveCore().getRadialProcessor().getIRHandler();
    }

    const juce::ScopedJuceInitialiser_GUI toolkit;
    const fs::path cabinets = productData / "Resources" / "Cabinets";
};
} // namespace

TEST_F(ProcessorTraceManagersTest, ASavedUserTraceLoadsByItsFolderAndName)
{
    RigvaleProfilerAudioProcessor processor;
    const auto& k = RigvaleProcessorKeys::get();
    EXPECT_FALSE(processor.getTraceManager().areUserTracesRegistered());

    // A name the user's traces do not hold changes nothing.
    processor.getTraceSlots().loadTraceIntoSlot(str("My Amps"), str("Clean Head"), RigvaleTraceSlots::ampSlot);
    EXPECT_EQ(s(processor.getProgramMetadata(k.ampTrace).getString()), "");

    processor.getTraceSlots().loadTraceIntoSlot(str("my amps"), str("crunch head"), RigvaleTraceSlots::ampSlot);
    EXPECT_TRUE(processor.getTraceManager().areUserTracesRegistered()) << "loading by name registers the user's traces";
    EXPECT_EQ(s(processor.getProgramMetadata(k.ampType).getString()), s(k.neuralAmp));
    const Variant stored = RigvaleTraceSlotRecord::read(processor.getProgramMetadata(k.ampTrace).getString());
    ASSERT_TRUE(stored.isObject());
    Program trace = makeDefaultTraceProgram();
    ASSERT_TRUE(trace.fromJson(stored, nullptr).ok);
    EXPECT_EQ(s(trace.name), "Crunch Head");
    EXPECT_EQ(s(trace.bank), "My Amps");
    EXPECT_EQ(s(processor.getTraceSlots().getTraceProgramForKey(k.ampTrace).name), "Crunch Head");
    EXPECT_FLOAT_EQ(processor.getTraceSlots().getTraceProgramForKey(k.ampTrace).getParameter(0).value, 0.8f);
}

TEST_F(ProcessorTraceManagersTest, TheNeuralAmplifierPlaysTheCabinetsOfItsManager)
{
    const auto& k = RigvaleProcessorKeys::get();
    RigvaleProfilerAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    const RadialIR4DCabinetProcessor::IRHandler* transparent = &Zephal4CabinetHandler::getInstance().getIRSet();
    EXPECT_EQ(playedCabinet(processor), transparent) << "the circuit amplifier's program reads no package";

    processor.getTraceSlots().loadTraceIntoSlot(str("My Amps"), str("Crunch Head"), RigvaleTraceSlots::ampSlot);
    const RadialIR4DCabinetProcessor::IRHandler* installed = processor.getCabinetManager().getCabinet(str(cali));
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(playedCabinet(processor), installed) << "the program's cabinet, by name";

    // A damaged package is refused and the slot keeps what it plays; a name that is no cabinet
    // leaves the slot without one; the installed cabinet comes back by its name.
    struct Step
    {
        const char* name;
        const RadialIR4DCabinetProcessor::IRHandler* played;
    };
    for (const Step& step : { Step{ "Damaged", installed }, Step{ "No Such Cabinet", transparent }, Step{ cali.c_str(), installed } })
    {
        ASSERT_TRUE(processor.setProgramMetadata(k.internalCabIRs[0], Variant::fromUTF8(step.name)).ok);
        EXPECT_EQ(playedCabinet(processor), step.played) << step.name;
    }
    EXPECT_FALSE(processor.getCabinetManager().getCabinetStatus(str("Damaged")).ok);
}
