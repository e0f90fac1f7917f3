// The chain as built and configured: its slots and defaults, the state construction leaves its
// inner units in, and the rates they run at.

#include "processor/ChainTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Ostrum;
using ChainTestKit::makeChain;

namespace
{

String text(const char* s) { return String::fromUTF8(s); }

} // namespace

TEST(ChainUnit, FreshChainHasItsSlotsPlaceholdersAndDefaults)
{
    RigvaleMimeon chain(text("Rigvale Mimeon"), 44100.0f);
    ASSERT_EQ(chain.getParameterCount(), 142);
    for (int i = 0; i < ChainParameters::count; ++i)
    {
        const ChainParameters::Declaration& d = ChainParameters::declaration(i);
        const std::string expected = d.name != nullptr ? d.name : "Parameter " + std::to_string(i);
        EXPECT_EQ(chain.getParameter(i).name.toStdString(), expected) << i;
        EXPECT_EQ(chain.getParameterValue(i), d.defaultValue) << expected;
        EXPECT_EQ(chain.getParameterDefault(i), d.defaultValue) << expected;
    }
    EXPECT_EQ(chain.getParameterInfo(ChainParameters::referenceLevel).min, -18.0f);
    EXPECT_EQ(chain.getParameterInfo(ChainParameters::directOutputLevel).max, 18.0f);
    EXPECT_EQ(chain.getParameterInfo(ChainParameters::directInputLevel).max, 1.0f);
    EXPECT_EQ(chain.getOutputMode(), RigvaleMimeon::OutputMode::stream);

    // The placeholder at 94 reached the cores once, at construction.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(chain.getCore(c).getParameterValue(57), 0.5f);

    // A change at the other placeholder goes nowhere.
    const float before = chain.getCore(0).getParameterValue(9 - 0);
    EXPECT_TRUE(chain.setParameter(ChainParameters::firstPlaceholder, 0.9f));
    EXPECT_EQ(chain.getCore(0).getParameterValue(9), before);

    struct Meta
    {
        const char* key;
        const char* value;
    };
    const Meta texts[] = { { "PreampModel", "EVH5150III" },
                           { "TonestackModel", "JCM800" },
                           { "PowerampModel", "Default" },
                           { "PowerampTubes", "EL34" },
                           { "MatchingEq", "" },
                           { "AudioDirect", "" },
                           { "AudioReference", "" },
                           { "OutputMode", "Stream" },
                           { "PlayerAmpType", "PlayerAmpTypeRigvaleMimeon" },
                           { "NeuralMimeonAmpTraceType", "" },
                           { "NeuralMimeonStomp3TonestackModel", "" },
                           { "NeuralMimeonAmpCabIRMode2", "NeuralMimeonAmpCabIRModeInternal" },
                           { "NeuralMimeonAmpExternalCabIR1", "" } };
    for (const Meta& m : texts)
        EXPECT_EQ(chain.getMetadata(text(m.key)).getString().toStdString(), m.value) << m.key;
    const Variant& factor = chain.getMetadata(text("NeuralMimeonInputLevelScalingFactor"));
    EXPECT_TRUE(factor.isDouble());
    EXPECT_EQ(factor.getDouble(), 1.0);
    EXPECT_EQ(chain.getMetadataMap().getCount(), 27);
}

TEST(ChainUnit, ConstructionLeavesTheCircuitAmplifierPlayingAndEveryStompBypassed)
{
    auto made = makeChain();
    RigvaleMimeon& chain = *made;
    // The cores take their model selection at the start of a block.
    std::vector<double> silence(64, 0.0), outL(64), outR(64);
    chain.processStereo(silence.data(), silence.data(), outL.data(), outR.data(), 64);

    // Each unit's own "Status" (0) arrives after "Stomps Status" (1), so every stomp ends
    // bypassed; switching the section off and on puts them all on.
    auto stompStates = [&](UnitStatus expected) {
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ(chain.getOctaver(c).getStatus(), expected);
            EXPECT_EQ(chain.getVolumePedal(c).getStatus(), expected);
            EXPECT_EQ(chain.getWah(c).getStatus(), expected);
            EXPECT_EQ(chain.getCompressor(c).getStatus(), expected);
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(chain.getStompPlayer(i).getStatus(), expected) << i;
    };
    stompStates(UnitStatus::Bypassed);

    EXPECT_EQ(chain.getAmpPlayer().getParameterValue(0), 0.0f);
    for (int c = 0; c < 2; ++c)
    {
        ChainCore& core = chain.getCore(c);
        EXPECT_EQ(core.getParameterValue(6), 1.0f);
        EXPECT_EQ(core.getParameterValue(2), 1.0f);
        EXPECT_TRUE(core.isAmplifierOn());
        EXPECT_EQ(core.getPreampIndex(), 3); // "EVH5150III"
        EXPECT_EQ(core.getTonestackSlot(), ChainCore::fmvSlot);
        EXPECT_EQ(core.getGainColumn(), 1); // "JCM800"
        EXPECT_EQ(core.getFMVTonestack().getCircuitVariant(), 1);
        EXPECT_EQ(core.getPowerAmpIndex(), 0);
        EXPECT_EQ(core.getPowerAmp(0).getTube(), 0); // "EL34"
        EXPECT_EQ(chain.getCompensation(c).getStatus(), UnitStatus::On);
        EXPECT_EQ(chain.getCabinet(c).getStatus(), UnitStatus::On);
        EXPECT_EQ(chain.getNeuralCabinet(c).getStatus(), UnitStatus::Bypassed);
        for (int slot = 0; slot < 2; ++slot)
        {
            EXPECT_EQ(chain.getNeuralCabinet(c).getSlotSource(slot), 0);
            EXPECT_TRUE(chain.getNeuralCabinet(c).isSlotEnabled(slot));
        }
        // The octavers keep their quality as their default.
        const Dovuvazov& octaver = chain.getOctaver(c);
        EXPECT_EQ(octaver.getDefaultProgram().metadataValue(text("Algorithm")).getString().toStdString(), "PitchLock LQ / LL");
    }

    // The stomp players play stomp traces; the amplifier player keeps its own trace type, and
    // all four got the tonestack fallback and the scaling factor.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(chain.getStompPlayer(i).getMetadata(text("TraceType")).getString().toStdString(), "Stomp");
    EXPECT_EQ(chain.getAmpPlayer().getMetadata(text("TraceType")).getString().toStdString(), "AmpCab");
    for (ChainTracePlayer* p : { &chain.getAmpPlayer(), &chain.getStompPlayer(0), &chain.getStompPlayer(2) })
    {
        EXPECT_EQ(p->getMetadata(text("TonestackModel")).getString().toStdString(), "VoxAC30");
        EXPECT_EQ(p->getMetadata(text("InputLevelScalingFactor")).getDouble(), 1.0);
    }
    EXPECT_EQ(chain.getStompPlayer(1).getName().toStdString(), "Neural Mimeon Stomp 2 Player");

    chain.setParameter(ChainParameters::stompsStatus, 0.0f);
    chain.setParameter(ChainParameters::stompsStatus, 1.0f);
    chain.processStereo(silence.data(), silence.data(), outL.data(), outR.data(), 0); // the units take their new states
    stompStates(UnitStatus::On);
}

TEST(ChainUnit, OversamplingFactorIsAPowerOfTwoAndTheCoresRunAtThePreparedRate)
{
    struct Case
    {
        float rate;
        int factor;
    };
    const Case cases[] = { { 8000, 8 },  { 11025, 8 }, { 22050, 8 }, { 24000, 8 },  { 32000, 8 },  { 44100, 4 }, { 48000, 4 },
                           { 64000, 4 }, { 88200, 2 }, { 96000, 2 }, { 176400, 1 }, { 192000, 1 }, { 384000, 1 } };
    for (const Case& c : cases)
        EXPECT_EQ(RigvaleMimeon::oversamplingFactorFor(c.rate, 8), c.factor) << c.rate;
    for (float odd : { 0.0f, -48000.0f, std::nanf("") })
        EXPECT_EQ(RigvaleMimeon::oversamplingFactorFor(odd, 8), 8) << odd;

    // Re-rating a whole chain is slow (the cabinets convert their grids), so the chain runs one
    // rate where the plain ceiling (6) would not be a power of two.
    auto chain = makeChain(44100.0f, 128);
    // The cores' oversampling stages are the chain's latency, which its owner reports upwards.
    const float latencyAt4x = chain->getLatency();
    EXPECT_GT(latencyAt4x, 0.0f);
    EXPECT_FLOAT_EQ(latencyAt4x, chain->getOversampler().getLatency());
    for (const Case& c : { Case{ 32000, 8 } })
    {
        chain->setSampleRate(c.rate);
        const int running = chain->getOversampler().getOversamplingFactor();
        EXPECT_EQ(running, c.factor) << c.rate;
        for (int channel = 0; channel < 2; ++channel)
        {
            // Prepared rate equals the rate the stages run the core at.
            EXPECT_EQ(chain->getCore(channel).getSampleRate(), static_cast<float>(running) * c.rate) << c.rate;
            EXPECT_EQ(chain->getCore(channel).getBlockSize(), running * 128) << c.rate;
        }
        // Every other unit, the players and convolvers included, follows the host rate.
        for (AudioComponent* unit : std::initializer_list<AudioComponent*>{
                 &chain->getOctaver(1), &chain->getWah(0), &chain->getStompPlayer(2), &chain->getAmpPlayer(), &chain->getNeuralCabinet(1),
                 &chain->getPostEq(0), &chain->getCompensation(1), &chain->getCabinet(0), &chain->getDirectPlayer(),
                 &chain->getReferencePlayer() })
            EXPECT_EQ(unit->getSampleRate(), c.rate) << c.rate;
    }
    EXPECT_EQ(chain->getReferencePlayer().getBlockSize(), 128);
    EXPECT_FLOAT_EQ(chain->getLatency(), chain->getOversampler().getLatency());
    EXPECT_GT(chain->getLatency(), latencyAt4x); // one more stage
}

TEST(ChainUnit, TheCircuitAmplifierShapesTheStreamAndItsModelChoicesAreHeard)
{
    auto chain = makeChain();
    const std::size_t n = 4096;
    std::vector<double> in(n);
    for (std::size_t i = 0; i < n; ++i)
        in[i] = 0.3 * std::sin(2.0 * 3.14159265358979 * 110.0 * static_cast<double>(i) / 44100.0);
    auto render = [&] { return ChainTestKit::processStereo(*chain, in, in, 128); };
    auto distance = [](const std::vector<double>& a, const std::vector<double>& b) {
        double d = 0.0;
        for (std::size_t i = n / 2; i < n; ++i)
            d = std::max(d, std::abs(a[i] - b[i]));
        return d;
    };

    const auto defaults = render();
    double peak = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        ASSERT_TRUE(std::isfinite(defaults.left[i]) && std::isfinite(defaults.right[i])) << i;
        peak = std::max(peak, std::abs(defaults.left[i]));
    }
    EXPECT_GT(peak, 1e-3);
    EXPECT_LT(peak, 4.0);
    EXPECT_GT(distance(defaults.left, in), 0.01) << "the amplifier changes the signal";
    EXPECT_EQ(defaults.left, defaults.right);

    ChainTestKit::setText(*chain, "PreampModel", "FenderBassman");
    const auto otherPreamp = render();
    EXPECT_GT(distance(otherPreamp.left, defaults.left), 1e-3);
    ChainTestKit::setText(*chain, "TonestackModel", "AmpegSVT");
    EXPECT_GT(distance(render().left, otherPreamp.left), 1e-4);
}

TEST(ChainUnit, EmptyBlocksAndSilenceTouchNoSample)
{
    auto chain = makeChain();
    double in[4] = { 1, 2, 3, 4 }, outL[4] = { 9, 9, 9, 9 }, outR[4] = { 9, 9, 9, 9 };
    chain->processStereo(in, in, outL, outR, 0);
    chain->processMono(in, outL, 0);
    EXPECT_EQ(outL[0], 9.0);
    EXPECT_EQ(outR[3], 9.0);

    chain->setStatus(UnitStatus::Silent);
    for (const char* mode : { "Stream", "LoopReference", "LoopDirect" })
    {
        ChainTestKit::setText(*chain, "OutputMode", mode);
        chain->processStereo(in, in, outL, outR, 4);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(outL[i], 0.0) << mode;
            EXPECT_EQ(outR[i], 0.0) << mode;
        }
    }
}
