// The rig processor as a host meets it: construction in a temporary Documents tree, its host
// parameters and their defaults, and the block function.
#include "Source/processor/HostParameterTable.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

#include "framework/core/Base64.h"
#include "tests/application/TemporaryRoots.h"
#include "tests/dsp/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace Ostrum;
namespace hp = RigvaleHostParameters;
namespace fs = std::filesystem;

namespace
{
std::string s(const String& text) { return std::string(text.toUTF8()); }
String str(const std::string& text) { return String::fromUTF8(text.c_str()); }

// The processor keeps its banks and presets below this folder in the test's Documents tree, so
// tests plant files here before construction and look for the results afterwards.
fs::path productFolder() { return fs::path(testing_roots::documentsRoot()) / "Korvane" / "Rigvale Sola"; }

void writeFile(const fs::path& path, const std::string& content)
{
    // Missing parents are created first, because an output stream cannot create folders. The
    // unnamed stream closes at the end of its statement, so the content is complete on disk before
    // a processor is constructed.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// The toolkit is a member, so it is set up before the test body and torn down after it. Processors
// local to a body therefore live entirely within the toolkit's lifetime.
class ProcessorTest : public ::testing::Test
{
protected:
    const juce::ScopedJuceInitialiser_GUI toolkit;
};

/** A host's play head that reports a tempo, or a position without one. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        // The tempo stays unset unless bpm is positive. With bpm at 0 the caller still gets a
        // position, but one whose tempo is empty, which is a different case from having no play
        // head.
        PositionInfo info;
        if (bpm > 0.0)
            info.setBpm(bpm);
        return info;
    }

    double bpm = 0.0;
};

// Defaults are in the host's normalised 0 to 1 form, not in units such as Hz or dB. The index must
// be a valid host parameter index.
float hostDefault(juce::AudioProcessor& processor, int index) { return processor.getParameters()[index]->getDefaultValue(); }

/** A 220 Hz sine of amplitude 0.3 on every channel. */
void fillSine(juce::AudioBuffer<float>& buffer, double rate, int offset)
{
    // The offset is the stream position of the buffer's first sample. Callers pass block * size,
    // so with blocks of 512 the second block starts at sample 512 and the sine runs on without a
    // jump at the border.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(c, i, 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * (offset + i) / rate)));
}
} // namespace

TEST_F(ProcessorTest, ConstructedWithTheTableAndTheEmbeddedDefaults)
{
    RigvaleProfilerAudioProcessor processor;
    ASSERT_TRUE(processor.isReady());
    // An assertion rather than an expectation, because the lines below index into this list.
    ASSERT_EQ(processor.getParameters().size(), 180);

    // Parameters the embedded program names take its values as defaults; the others keep the
    // table's (the capture stomps and the second cabinet above all).
    const Program& program = processor.getDefaultProgram();
    EXPECT_EQ(s(program.name), "Default");
    EXPECT_NEAR(hostDefault(processor, program.indexOfParameter(str("Preamp Treble"))), 0.6f, 1e-6f);
    // The cut-off's range starts at 10 and spans 390, so a program value of 60 becomes (60 - 10) /
    // 390, about 0.128.
    EXPECT_NEAR(hostDefault(processor, program.indexOfParameter(str("Cab HPF Freq"))), (60.0f - 10.0f) / 390.0f, 1e-4f);
    // Exact comparison works here: 0, 0.5 and 1 are exactly representable as floats and should
    // arrive from the table without arithmetic.
    for (const auto& [index, value] : { std::pair{ hp::unused, 0.5f },
                                        { hp::tunerStatus, 0.5f },
                                        { hp::ampStatus, 1.0f },
                                        { hp::cabLevel, 0.5f },
                                        { hp::cab2Phase, 0.0f },
                                        { hp::stomp1Status, 0.0f },
                                        { hp::stomp1Gain, 0.5f },
                                        { hp::stomp3Tone3, 0.5f } })
        EXPECT_EQ(hostDefault(processor, index), value) << index;

    // Every parameter was applied once: the output level already follows the program (-12 dB).
    EXPECT_NEAR(processor.getOutputGain(), 0.2512f, 1e-4f);
    // ... and the gates are off at the bottom of the threshold's range, on above it.
    EXPECT_EQ(processor.getNoiseGateLeft().getStatus(), UnitStatus::Bypassed);
    // No block is run between this change and the checks below, so the parameter's change has to
    // reach the gate within the call itself.
    processor.getParameters()[hp::noiseGateThreshold]->setValueNotifyingHost(0.5f);
    EXPECT_EQ(processor.getNoiseGateLeft().getStatus(), UnitStatus::On);
    // The gate holds the host's normalised value unchanged as its parameter 1.
    EXPECT_EQ(processor.getNoiseGateLeft().getParameterValue(1), 0.5f);

    const auto& k = RigvaleProcessorKeys::get();
    auto meta = [&](const String& key) { return s(processor.getProgramMetadata(key).getString()); };
    EXPECT_EQ(meta(k.ampType), "RigvaleAmp");
    EXPECT_EQ(meta(k.ampTrace), "");
    // Each stomp slot must hold an empty trace at the start, like the amplifier above, so no slot
    // refers to a capture.
    for (const String& slot : k.stompTraces)
        EXPECT_EQ(meta(slot), "");
    for (const String& mode : k.cabIRModes)
        EXPECT_EQ(meta(mode), "MimeonAmpCabIRModeInternal");
    EXPECT_EQ(meta(k.routing), "Mono");
    EXPECT_EQ(meta(k.reverbAlgorithm), "LongPlate");
    EXPECT_EQ(meta(k.profileName), "Rhythm Crunch");
    EXPECT_EQ(meta(k.profilePack), "Rigvale Sola Core");
    // The reference joins the Base64 forms of the pack and the profile name, in that order. Base64
    // text has no "|", so the separator stays unambiguous even if a name contains one.
    EXPECT_EQ(meta(k.profileReference),
              s(encodeBase64String(str("Rigvale Sola Core"))) + "|" + s(encodeBase64String(str("Rhythm Crunch"))));
    // Straight after construction the session and the preview player must agree on 0.5, while the
    // signal path already holds a linear gain of 2.0.
    EXPECT_EQ(processor.getSessionMetadata(k.inputLevel).getDouble(), 0.5);
    EXPECT_EQ(processor.getPreviewPlayer().getMetadata(str("InputLevelScalingFactor")).getDouble(), 0.5);
    EXPECT_EQ(processor.getSignalPath().inputGain.load(), 2.0f);
}

// Conversion happens during construction, so each start of the plug-in is played by one processor
// object. All three share the same folder tree, and each sees what the one before it left there.
TEST_F(ProcessorTest, LegacyBanksAreConvertedOnceAndMovedAside)
{
    const fs::path product = productFolder();
    const std::string bank = R"({ "Name" : "Old Bank", "Application" : { "Name" : "Korvane Rigvale Sola", "Vendor" : "Korvane", )"
                             R"("Version" : "2.0.1" }, "Attributes" : { "Read Only" : false, "Version" : 20001 }, "Programs" : [ )"
                             R"({ "Name" : "Lead", "Parameters" : [ { "Preamp Gain" : 0.9 } ] } ], "Default Program" : 0 })";
    // The bank has to be on disk before the first processor exists, since the converted files are
    // checked as soon as its constructor returns.
    writeFile(product / "Banks" / "old.bank", bank);
    {
        RigvaleProfilerAudioProcessor processor;
        // The preset's path comes from the names inside the JSON: the bank's "Old Bank" gives the
        // folder and the program's "Lead" the file. The file name old.bank plays no part in it.
        EXPECT_TRUE(fs::exists(product / "User Presets" / "Old Bank" / "Lead.rvup"));
        EXPECT_TRUE(fs::exists(product / "Banks (Legacy)" / "old.bank"));
        EXPECT_FALSE(fs::exists(product / "Banks"));
        // The bank is searched for by name, so the test depends neither on its position nor on
        // which other banks are listed.
        bool found = false;
        const auto& banks = processor.getBankAggregator().banks;
        for (int i = 0; i < banks.getCount(); ++i)
            found = found || s(banks[i].name) == "Old Bank";
        EXPECT_TRUE(found) << "the converted presets are the application's banks";
    }
    // A second start finds nothing to convert; a new legacy folder goes beside the first.
    {
        RigvaleProfilerAudioProcessor again;
        EXPECT_FALSE(fs::exists(product / "Banks (Legacy) (2)"));
    }
    // The first start moved the Banks folder away, so this write creates it anew. The content is
    // the same as before; only the file name differs.
    writeFile(product / "Banks" / "newer.bank", bank);
    RigvaleProfilerAudioProcessor third;
    // The second folder gets a number in its name instead of being merged into the first, so files
    // set aside earlier are kept, as the next line confirms.
    EXPECT_TRUE(fs::exists(product / "Banks (Legacy) (2)" / "newer.bank"));
    EXPECT_TRUE(fs::exists(product / "Banks (Legacy)" / "old.bank"));
}

TEST_F(ProcessorTest, BlocksRunInEveryRoutingWithoutAllocating)
{
    RigvaleProfilerAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    // Preparing happens once, before the loop. The routings are then switched on a prepared
    // processor, so a change of routing must work without another prepareToPlay.
    processor.prepareToPlay(48000.0, 512);
    juce::MidiBuffer midi;
    const auto& k = RigvaleProcessorKeys::get();
    for (const char* routing : { "Mono", "Mono/Stereo", "Stereo" })
    {
        SCOPED_TRACE(routing);
        ASSERT_TRUE(processor.setProgramMetadata(k.routing, Variant::fromString(str(routing))).ok);
        juce::AudioBuffer<float> buffer(2, 512);
        long allocations = 0;
        float peak = 0.0f;
        for (int block = 0; block < 20; ++block)
        {
            fillSine(buffer, 48000.0, block * 512);
            // The counter opens after the sine is written and is read directly after processBlock,
            // so the test's own work stays out of the count. Summing over all 20 blocks includes
            // the first one after a routing change.
            AllocationCounter::Scope scope;
            processor.processBlock(buffer, midi);
            allocations += scope.count();
            // This form of getMagnitude takes a start sample and a length, and returns the highest
            // level over both channels.
            peak = std::max(peak, buffer.getMagnitude(0, 512));
        }
        EXPECT_EQ(allocations, 0);
        // Guards against an empty success: a silent output would also be finite and free of
        // allocations.
        EXPECT_GT(peak, 0.01f);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(0, i)) && std::isfinite(buffer.getSample(1, i)));
        if (std::string(routing) == "Mono")
        {
            // Mono has to deliver the same samples on both sides, so they are compared exactly,
            // without a tolerance.
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(buffer.getSample(1, i), buffer.getSample(0, i));
        }
    }
}

TEST_F(ProcessorTest, RatesNoHostUsesPrepareNothingAndPlaySilence)
{
    // Far outside the range preparing used to convert the cabinet responses for minutes.
    RigvaleProfilerAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, 256);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer(2, 256);
    // Both 7999 and 384001 must be refused, so the accepted range lies strictly between them. The
    // last rate is the largest unsigned 32-bit number.
    for (const double rate : { 1.0, 10.0, 100.0, 7999.0, 384001.0, 2.0e6, 4294967295.0 })
    {
        SCOPED_TRACE(rate);
        processor.prepareToPlay(rate, 256);
        EXPECT_FALSE(processor.isRateSupported());
        // The buffer is refilled for every rate because processBlock works in place and left it
        // silent the time before. Only a non-zero input shows that the silence comes from the
        // processor.
        fillSine(buffer, 48000.0, 0);
        processor.processBlock(buffer, midi);
        EXPECT_EQ(buffer.getMagnitude(0, 256), 0.0f);
        EXPECT_EQ(buffer.getMagnitude(1, 256), 0.0f);
    }
    // A rate inside the range plays again.
    processor.prepareToPlay(48000.0, 256);
    EXPECT_TRUE(processor.isRateSupported());
    float peak = 0.0f;
    // The same instance has to recover after all the refused rates. The peak is taken over 20
    // blocks, 5120 samples or about 107 ms, so a quiet start does not fail the test.
    for (int block = 0; block < 20; ++block)
    {
        fillSine(buffer, 48000.0, block * 256);
        processor.processBlock(buffer, midi);
        peak = std::max(peak, buffer.getMagnitude(0, 256));
    }
    EXPECT_GT(peak, 0.01f);
}

TEST_F(ProcessorTest, ANonFiniteInputLeavesAsZeroAndTheUnitsStartAgain)
{
    RigvaleProfilerAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    ASSERT_TRUE(processor.setProgramMetadata(RigvaleProcessorKeys::get().routing, Variant::fromString(str("Stereo"))).ok);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer(2, 256);
    fillSine(buffer, 48000.0, 0);
    // Written after fillSine, which would otherwise overwrite it. Only one sample of channel 1 is
    // bad, yet every sample of both channels is checked after the block.
    buffer.setSample(1, 10, std::numeric_limits<float>::quiet_NaN());
    processor.processBlock(buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(c, i))) << c << " " << i;
    // Whatever held the NaN was cleared: the next blocks are finite again.
    for (int block = 1; block < 5; ++block)
    {
        // Blocks 1 to 4 continue the sine with clean input, so a value that is not finite here
        // could only come from state kept inside the processor.
        fillSine(buffer, 48000.0, block * 256);
        processor.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(c, i)));
    }
    // Zeros would pass the finite checks too. The last block must be audible, which shows that the
    // units work again and were not left muted.
    EXPECT_GT(buffer.getMagnitude(0, 256), 0.01f);
}

TEST_F(ProcessorTest, DelaysFollowTheHostTempoOnlyWithSyncOn)
{
    RigvaleProfilerAudioProcessor processor;
    FakePlayHead head;
    // The processor keeps only a pointer to the head. The head is declared later and so is
    // destroyed first, which is why the pointer is cleared at the end of the test.
    processor.setPlayHead(&head);
    processor.setPlayConfigDetails(2, 2, 48000.0, 64);
    processor.prepareToPlay(48000.0, 64);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer(2, 64);
    // The tempo is picked up while a block is processed, so a change to the head or to the sync
    // switch is checked only after a call to this helper.
    auto block = [&] {
        buffer.clear();
        processor.processBlock(buffer, midi);
    };
    auto* sync = processor.getParameters()[hp::delayBpmSync];

    head.bpm = 90.0;
    sync->setValueNotifyingHost(0.0f);
    block();
    // With sync off the delay stays at 120 although the head already reports 90.
    EXPECT_EQ(processor.getPreDelayLeft().getTempo(), 120.0f);
    sync->setValueNotifyingHost(1.0f);
    block();
    EXPECT_EQ(processor.getPreDelayLeft().getTempo(), 90.0f);
    EXPECT_EQ(processor.getPostDelay().getTempo(), 90.0f);
    // A position without a tempo stands for 120 BPM.
    head.bpm = 0.0;
    // Sync is still on here, so the return from 90 to 120 comes from the missing tempo and not
    // from the switch.
    block();
    EXPECT_EQ(processor.getPostDelay().getTempo(), 120.0f);
    processor.setPlayHead(nullptr);
}

TEST_F(ProcessorTest, MidiLearnCapturesOnlyControllersAndProgramChanges)
{
    RigvaleProfilerAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, 64);
    processor.prepareToPlay(48000.0, 64);
    processor.armMidiLearn(0, 113, 0.0f, 1.0f, Variant(), false);
    // Asserted because the handler is dereferenced from the next line on.
    ASSERT_NE(processor.getMidiLearnHandler(), nullptr);
    ASSERT_TRUE(processor.getMidiLearnHandler()->isLearning());
    juce::AudioBuffer<float> buffer(2, 64);

    juce::MidiBuffer notes;
    notes.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    notes.addEvent(juce::MidiMessage::pitchWheel(1, 9000), 3);
    buffer.clear();
    processor.processBlock(buffer, notes);
    // Notes and pitch wheel must not use up the learn request: the controller below is captured
    // without arming again.
    EXPECT_FALSE(processor.getMidiLearnHandler()->hasCapturedLearnMessage());

    juce::MidiBuffer controller;
    controller.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), 5);
    buffer.clear();
    processor.processBlock(buffer, controller);
    EXPECT_TRUE(processor.getMidiLearnHandler()->hasCapturedLearnMessage());
}

TEST_F(ProcessorTest, ReverbsBeforeTheAmplifierCutLinearlyAndTheAlgorithmFollowsTheProgram)
{
    RigvaleProfilerAudioProcessor processor;
    const int hpf = 8;
    // The high-pass parameter has curve kind 0, a straight line, before the amplifier and kind 1
    // after it. Stored knob positions depend on this, so a changed kind would change how existing
    // programs sound.
    EXPECT_EQ(processor.getPreReverbLeft().getParameterInfo(hpf).curve.kind, 0);
    EXPECT_EQ(processor.getPostReverb().getParameterInfo(hpf).curve.kind, 1);
    // The same knob position gives another cut-off before and after the amplifier.
    EXPECT_NEAR(processor.getPreReverbLeft().getParameterInfo(hpf).mapThroughResponseCurve(0.5f), 510.0f, 1e-3f);
    // The curve after the amplifier gives more of the knob's travel to low frequencies: half way
    // is below 200, against 510 on the straight line.
    EXPECT_LT(processor.getPostReverb().getParameterInfo(hpf).mapThroughResponseCurve(0.5f), 200.0f);

    const auto& k = RigvaleProcessorKeys::get();
    const int algorithm = 1;
    struct Case
    {
        Variant value;
        float expected;
    };
    // The three algorithms sit at the centres of equal thirds: LongPlate at 1/6, Plate at 3/6 and
    // Hall at 5/6. The order of the rows matters, as each starts from the value the last one left.
    // "Hall" is repeated after the empty string so that the fall back to 1/6 for a number is a
    // visible change.
    const Case cases[] = {
        { Variant::fromString(str("Plate")), 0.5f },       { Variant::fromString(str("Hall")), 5.0f / 6.0f },
        { Variant::fromString(str("hall")), 5.0f / 6.0f }, // unknown (letter case counts): unchanged
        { Variant::fromString(str("")), 1.0f / 6.0f },     { Variant::fromString(str("Hall")), 5.0f / 6.0f },
        { Variant::fromDouble(3.0), 1.0f / 6.0f },         { Variant::fromString(str("LongPlate")), 1.0f / 6.0f },
    };
    for (const Case& c : cases)
    {
        // The notification is called directly, so the program's stored metadata is not involved.
        processor.programMetadataChanged(k.reverbAlgorithm, c.value);
        for (auto* reverb : { &processor.getPreReverbLeft(), &processor.getPostReverb() })
            EXPECT_FLOAT_EQ(reverb->getParameterValue(algorithm), c.expected);
    }
}
