// How the pedals map their knobs: drive laws, cut-offs, switch positions, level laws and the
// wah's status rule, each at the edges of its range.

#include "Source/effects/BossDS1Lite.h"
#include "Source/effects/BossHM2Lite.h"
#include "Source/effects/DunlopCryBabyGCB95.h"
#include "Source/effects/HorizonDevicesPrecisionDriveLite.h"
#include "Source/effects/MaxonOD808Lite.h"
#include "Source/effects/XoticBBPreampLite.h"

#include "UnitTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ostrum;

namespace
{

constexpr double twoPi = 2.0 * UnitTestKit::pi;

/** The cut-off a one-pole low-pass coefficient stands for at its rate. */
double cutoffOf(const OnePoleLowPassFilter& f) { return f.a / (1.0 - f.a) * (double)f.sampleRate / twoPi; }
// Inverts a = rate / (rate + 2 pi fc), whereas the low-pass overload inverts a = w / (1 + w) with
// w = 2 pi fc / rate. For the DS-1's DC blocker, a = 0.9967338 at 44.1 kHz gives 0.0032769 * 44100
// / 6.28319, or 23 Hz.
double cutoffOf(const OnePoleHighPassFilter& f) { return (1.0 - f.a) / f.a * (double)f.sampleRate / twoPi; }

// Changes one knob and applies the settings at once, so a mapping can be read without processing
// audio. A test that moves two knobs calls setParameter for the first and this for the last, so
// one apply covers both.
template <typename Pedal>
void set(Pedal& pedal, int index, float value)
{
    pedal.setParameter(index, value);
    pedal.applySettingsNow();
}

} // namespace

// The OD808 rows use 51 kohm in series and a scale of 1: at v = 0, 0.005 * 1 Mohm + 51 kohm is 56
// kohm. The BB rows work out as 10 kohm and 0.8: (5000 + 10000) * 0.8 = 12000 at v = 0, and
// (995000 + 10000) * 0.8 = 804000 at v = 1.
TEST(PedalMappingTest, OpAmpDrivesFollowTheirGainLaws)
{
    // drive = (taper(v) * 1 Mohm + series) * scale / 4.7 kohm, taper kept within 0.005 .. 0.995.
    const struct
    {
        bool od808;
        float v;
        double drive;
        // Falls in a straight line with the raw knob, 0.825 - 0.2 v, and not with the taper: v =
        // 0.5 gives 0.725.
        double levelCompensation;
        // This is 2.5 / (2 pi R * 51 pF), where R is the tapered resistance plus the series one,
        // before the drive's scale. The BB at v = 0 therefore uses 15 kohm, not 12 kohm, which
        // gives 520114 Hz.
        double lowPassHz;
    } cases[] = {
        { true, 0.0f, 56000.0 / 4700.0, 0.825, 139314.0 },  // about 11.91
        { true, 1.0f, 1046000.0 / 4700.0, 0.625, 7458.6 },  // about 222.6
        { false, 0.0f, 12000.0 / 4700.0, 0.825, 520114.0 }, // about 2.55
        { false, 1.0f, 804000.0 / 4700.0, 0.625, 7763.4 },  // about 171.1
        { true, 0.5f, (0.5 / 3.25 * 1e6 + 51000.0) / 4700.0, 0.725, 2.5 / (twoPi * (0.5 / 3.25 * 1e6 + 51000.0) * 51e-12) },
    };
    for (const auto& c : cases)
    {
        // Both pedals are built for each case, though only one is set, because the stage reference
        // below points into whichever is chosen and must not outlive it.
        MaxonOD808Lite od808(String::fromUTF8("OD808"));
        XoticBBPreampLite bb(String::fromUTF8("BB Preamp"));
        if (c.od808)
            set(od808, MaxonOD808Lite::overdriveParameter, c.v);
        else
            set(bb, XoticBBPreampLite::gainParameter, c.v);
        const OpAmpClippingStage& stage = c.od808 ? od808.getClippingStage() : bb.getClippingStage();
        EXPECT_NEAR(stage.band.clipper.drive, c.drive, 1e-4 * c.drive) << (c.od808 ? "OD808 " : "BB ") << c.v;
        EXPECT_NEAR(stage.levelCompensation, c.levelCompensation, 1e-7);
        EXPECT_NEAR(cutoffOf(stage.band.lowPass), c.lowPassHz, 1e-4 * c.lowPassHz);
        // The cut-off can lie far above the audio band, which pushes the coefficient close to 1:
        // 520114 Hz at a 44.1 kHz rate gives w = 74.1 and a = 0.987. At exactly 1 cutoffOf would
        // divide by zero.
        EXPECT_LT(stage.band.lowPass.a, 1.0);
        // The clipping threshold and the 716 Hz high-pass are the same for both pedals and do not
        // move with the knob.
        EXPECT_DOUBLE_EQ(stage.band.clipper.thresholdPos, 0.12);
        EXPECT_NEAR(cutoffOf(stage.band.highPass), 716.0, 1e-3);
    }
}

// Up to half drive the frequency knob alone sets the cut-off. Beyond that it slides from the
// knob's value to 22 kHz: with the knob at 0 (1000 Hz), drive 0.75 is halfway, 1000 + 0.5 * 21000
// = 11500 Hz. At full drive the knob no longer matters.
TEST(PedalMappingTest, DS1LowPassOpensTowards22kHzInTheUpperHalfOfDrive)
{
    const struct
    {
        float drive;
        float frequency; // normalised "LPF Frequency"
        double cutoff;
    } cases[] = {
        { 0.0f, 0.5f, 10500.0 }, { 0.5f, 0.0f, 1000.0 }, { 1.0f, 0.0f, 22000.0 }, { 1.0f, 1.0f, 22000.0 }, { 0.75f, 0.0f, 11500.0 }
    };
    for (const auto& c : cases)
    {
        BossDS1Lite pedal(String::fromUTF8("DS-1"));
        pedal.setParameter(BossDS1Lite::lowPassFrequencyParameter, c.frequency);
        set(pedal, BossDS1Lite::driveParameter, c.drive);
        EXPECT_NEAR(cutoffOf(pedal.getLowPass()), c.cutoff, 1e-3 * c.cutoff) << "drive " << c.drive << ", frequency " << c.frequency;
    }
}

TEST(PedalMappingTest, DS1DefaultsAndItsFiltersStartAt44kHz)
{
    // Built at 48 kHz, the DC blocker and the low-pass keep their 44.1 kHz coefficients until the
    // first rate change; from then on they keep their cut-offs.
    BossDS1Lite pedal(String::fromUTF8("DS-1"), 48000.0f);
    // The expected value is widened from a float because 10.05 has no exact binary form, and the
    // double literal would differ by more than EXPECT_DOUBLE_EQ allows. The 0.5 below is exact and
    // needs no cast.
    EXPECT_DOUBLE_EQ(pedal.getInputClipper().satPos, (double)10.05f);
    EXPECT_DOUBLE_EQ(pedal.getInputClipper().kneePos, 0.5);
    EXPECT_DOUBLE_EQ(pedal.getDiodeClipper().satNeg, -(double)1.62f);
    EXPECT_DOUBLE_EQ(pedal.getDiodeClipper().kneeNeg, (double)0.85f);
    EXPECT_EQ(pedal.getBias(), 0.0);
    EXPECT_EQ(pedal.getLowPass().sampleRate, 44100.0f);
    EXPECT_NEAR(cutoffOf(pedal.getLowPass()), 10500.0, 0.01);
    // This is 44100 / (44100 + 2 pi * 23), so a coefficient computed for the 48 kHz passed to the
    // constructor would fail here.
    EXPECT_NEAR(pedal.getDcBlocker().a, 0.9967337585745568, 1e-15);

    pedal.setSampleRate(96000.0f);
    EXPECT_EQ(pedal.getDcBlocker().sampleRate, 96000.0f);
    EXPECT_NEAR(cutoffOf(pedal.getDcBlocker()), 23.0, 1e-3);
    EXPECT_NEAR(cutoffOf(pedal.getLowPass()), 10500.0, 0.01);
}

TEST(PedalMappingTest, DS1BiasIsRemovedBeforeTheOpampAndLevelZeroStillPasses)
{
    BossDS1Lite pedal(String::fromUTF8("DS-1"));
    pedal.setParameter(BossDS1Lite::inputBiasParameter, 1.0f); // +4
    // One second of silence leaves the bias as the only signal. At 44.1 kHz the 23 Hz blocker
    // shrinks a constant by about e^-144 in that time, far below the limit checked.
    const std::vector<double> out = UnitTestKit::processMono(pedal, std::vector<double>(44100, 0.0));
    EXPECT_DOUBLE_EQ(pedal.getBias(), 4.0);
    EXPECT_LT(std::abs(out.back()), 1e-9) << "a constant offset dies out in the DC blocker";

    pedal.setParameter(BossDS1Lite::inputBiasParameter, 0.5f);
    pedal.setParameter(BossDS1Lite::levelParameter, 0.0f);
    // Clears what the biased run left in the filters, so that the measurement sees only the level
    // knob's effect.
    pedal.reset();
    EXPECT_GT(UnitTestKit::measureWithSine(pedal, 1000.0, 44100.0, 0.01).magnitude, 1e-4) << "the level pot never closes fully";
}

TEST(PedalMappingTest, PrecisionDriveAttackSwitchAndDriveLaw)
{
    const struct
    {
        float attack;
        double cutoff;
    } attacks[] = { { 0.0f, 482.0 }, { 0.2f, 723.0 }, { 0.5f, 2342.0 }, { 0.8f, 3388.0 }, { 0.9f, 4825.0 }, { 1.0f, 4825.0 } };
    for (const auto& c : attacks)
    {
        HorizonDevicesPrecisionDriveLite pedal(String::fromUTF8("Precision Drive"));
        set(pedal, HorizonDevicesPrecisionDriveLite::attackParameter, c.attack);
        EXPECT_NEAR(cutoffOf(pedal.getClippingStage().band.highPass), c.cutoff, 1e-3) << "attack " << c.attack;
    }

    const struct
    {
        float drive;
        double clipperDrive;
        // Both laws are straight lines in the knob: the drive is 15 + 495 v and the low-pass 25000
        // - 15500 v, so v = 0.5 gives 262.5 and 17250 Hz.
        double lowPass;
    } drives[] = { { 0.0f, 15.0, 25000.0 }, { 1.0f, 510.0, 9500.0 }, { 0.5f, 262.5, 17250.0 } };
    for (const auto& c : drives)
    {
        HorizonDevicesPrecisionDriveLite pedal(String::fromUTF8("Precision Drive"));
        set(pedal, HorizonDevicesPrecisionDriveLite::driveParameter, c.drive);
        const HorizonDevicesPrecisionDriveClippingStage& stage = pedal.getClippingStage();
        EXPECT_DOUBLE_EQ(stage.band.clipper.drive, c.clipperDrive) << "drive " << c.drive;
        EXPECT_NEAR(cutoffOf(stage.band.lowPass), c.lowPass, 1e-3);
        // The two thresholds differ, 0.56 above zero and -0.6 below, so the clipping is
        // asymmetric. Neither they, clipperB's drive nor the dry gain follows the drive knob.
        EXPECT_DOUBLE_EQ(stage.band.clipper.thresholdPos, (double)0.7f * 0.8);
        EXPECT_DOUBLE_EQ(stage.band.clipper.thresholdNeg, -0.75 * 0.8);
        EXPECT_NEAR(stage.clipperB.drive, 0.4467, 1e-4);
        EXPECT_DOUBLE_EQ(stage.dryGain, (double)2.8f);
    }
}

TEST(PedalMappingTest, PrecisionDriveIsSilentForSilenceAndDryAtLowDrive)
{
    HorizonDevicesPrecisionDriveLite pedal(String::fromUTF8("Precision Drive"));
    for (double y : UnitTestKit::processMono(pedal, std::vector<double>(1000, 0.0)))
        ASSERT_EQ(y, 0.0);

    // For a small input the clipping stage is linear: clipperB's drive times the dry path plus the
    // high-passed, low-passed gain path.
    HorizonDevicesPrecisionDriveClippingStage stage;
    // Small enough to stay out of the clippers' curves: even the highest drive in the test above,
    // 510, would raise it only to 0.051, against a threshold of 0.56.
    const double x = 1e-4;
    const double expected =
        stage.clipperB.drive * (stage.dryGain * x + stage.band.lowPass.a * stage.band.clipper.drive * stage.band.highPass.a * x);
    // The stage is fresh, so this is the first sample through filters with no history, and each
    // one-pole simply multiplies it by its own coefficient a. A second call would need the stored
    // state in the expected value too.
    EXPECT_NEAR(stage.process(x), expected, 1e-12);
}

TEST(PedalMappingTest, HM2LevelDistLowAndHigh)
{
    const struct
    {
        float level;
        // The lower half of the travel is linear, 0.1 * level, and reaches only 0.05 at the
        // centre. The upper half climbs much faster, to 0.32.
        double gain;
    } levels[] = { { 1.0f, 0.32 }, { 0.5f, 0.05 }, { 0.0f, 0.0 }, { 0.25f, 0.025 } };
    for (const auto& c : levels)
        EXPECT_NEAR(BossHM2Lite::outputLevelOf(c.level), c.gain, 1e-7) << "level " << c.level;

    const struct
    {
        float dist;
        float mix;
        // The input gain is still 1 at a dist of 0.4 and reaches 1.5 at full, while the mixes and
        // the pre-clipping target equal the knob itself.
        double inputGain;
    } dists[] = { { 0.0f, 0.0f, 1.0 }, { 0.4f, 0.4f, 1.0 }, { 1.0f, 1.0f, 1.5 } };
    for (const auto& c : dists)
    {
        BossHM2Lite pedal(String::fromUTF8("HM2"));
        set(pedal, BossHM2Lite::distParameter, c.dist);
        EXPECT_EQ(pedal.getCascadeA()[0].mix, c.mix);
        EXPECT_EQ(pedal.getCascadeA()[1].mix, c.mix);
        EXPECT_DOUBLE_EQ(pedal.getInputGain(), c.inputGain);
        EXPECT_EQ(pedal.getPreClipping().getTarget(0), c.dist);
        EXPECT_EQ(pedal.getDistortion().highPass.sampleRate, 44100.0f);
        EXPECT_LT(pedal.getDistortion().lowPass.a, 1.0);
    }

    const struct
    {
        float knob;
        // Zero up to the centre, then 2 * knob - 1, so 0.75 gives 0.5. The third cascade stage
        // stays fully mixed in whatever the knobs do.
        float extraMix;
        // Falls linearly as 192000 - 164000 * knob: 0.75 gives 69000 Hz.
        double lowPass3;
    } knobs[] = { { 0.0f, 0.0f, 192000.0 }, { 0.5f, 0.0f, 110000.0 }, { 0.75f, 0.5f, 69000.0 }, { 1.0f, 1.0f, 28000.0 } };
    for (const auto& c : knobs)
    {
        BossHM2Lite pedal(String::fromUTF8("HM2"));
        pedal.setParameter(BossHM2Lite::lowParameter, c.knob);
        set(pedal, BossHM2Lite::highParameter, c.knob);
        EXPECT_EQ(pedal.getCascadeB()[0].mix, c.extraMix) << "low " << c.knob;
        EXPECT_EQ(pedal.getCascadeB()[1].mix, c.extraMix) << "high " << c.knob;
        EXPECT_EQ(pedal.getCascadeB()[2].mix, 1.0f);
        EXPECT_NEAR(cutoffOf(pedal.getLowPass3()), c.lowPass3, 1e-3 * c.lowPass3);
        EXPECT_LT(pedal.getLowPass3().a, 1.0);
        // The EQ's high control is capped at 0.985. Of the values here only 1.0 meets the cap, and
        // the others pass unchanged.
        EXPECT_EQ(pedal.getEq().getTarget(BossHM2EqFilter::highParameter), std::min(c.knob, 0.985f));
    }
}

TEST(PedalMappingTest, HM2StoredShapeParametersChangeNothing)
{
    const std::vector<double> in = SignalKit::randomSignal<double>(4096, 3);
    BossHM2Lite plain(String::fromUTF8("HM2")), changed(String::fromUTF8("HM2"));
    // Walks the parameter numbers from the first shape parameter to the last, so those constants
    // must stay consecutive, with no parameter that affects the sound between them.
    for (int index = BossHM2Lite::asymmetryPositiveParameter; index <= BossHM2Lite::offsetParameter; ++index)
    {
        // Alternate parameters go to opposite ends, so neighbours never hold the same value.
        changed.setParameter(index, index % 2 == 0 ? 0.0f : 1.0f);
        EXPECT_EQ(changed.getParameterValue(index), index % 2 == 0 ? 0.0f : 1.0f) << "stored";
    }
    // Compares the outputs sample for sample with no tolerance, which works because both pedals
    // are new and receive the same input.
    EXPECT_EQ(UnitTestKit::processMono(plain, in), UnitTestKit::processMono(changed, in));
}

TEST(PedalMappingTest, WahRockerLaw)
{
    const struct
    {
        float position;
        // The fraction falls as the position rises, steeply around the middle, and positions
        // outside 0 to 1 are held at the end values: -0.5 gives 1 and 1.5 gives 0.
        float fraction;
    } points[] = { { 0.0f, 1.0f }, { 1.0f, 0.0f }, { 0.5f, 0.105f }, { 0.8f, 0.01f }, { 0.125f, 0.981f }, { -0.5f, 1.0f }, { 1.5f, 0.0f } };
    for (const auto& p : points)
        EXPECT_NEAR(DunlopCryBabyGCB95CompleteCircuitFilter::rockerLaw(p.position), p.fraction, 1e-6) << p.position;
    EXPECT_EQ(DunlopCryBabyGCB95CompleteCircuitFilter::rockerLaw(0.5f), 0.105f) << "a point of the law exactly";
}

TEST(PedalMappingTest, WahAutoBypassAndStatus)
{
    const struct
    {
        float status, level, autoBypass;
        // A status of 0 bypasses whatever the rest say. Otherwise the wah is bypassed only when
        // auto bypass is on and the level is at least 0.99. In the last row the level qualifies,
        // but 0.49 counts as off and a status of 0.5 as on, so the result is On.
        UnitStatus expected;
    } cases[] = {
        { 1.0f, 0.99f, 1.0f, UnitStatus::Bypassed }, { 1.0f, 1.0f, 1.0f, UnitStatus::Bypassed }, { 1.0f, 0.98f, 1.0f, UnitStatus::On },
        { 1.0f, 1.0f, 0.0f, UnitStatus::On },        { 0.0f, 0.5f, 0.0f, UnitStatus::Bypassed }, { 0.0f, 0.5f, 1.0f, UnitStatus::Bypassed },
        { 0.5f, 0.99f, 0.49f, UnitStatus::On },
    };
    for (const auto& c : cases)
    {
        // Every order of the three changes ends in the same status.
        for (int order = 0; order < 3; ++order)
        {
            DunlopCryBabyGCB95 wah(String::fromUTF8("Wah"));
            // Parameter numbers, matched one to one with the values below. Adding the order modulo
            // 3 gives 0-1-2, 1-2-0 and 2-0-1, so each parameter is the last to change once and
            // must trigger the status rule itself.
            const int indices[3] = { 0, 1, 2 };
            const float values[3] = { c.status, c.level, c.autoBypass };
            for (int k = 0; k < 3; ++k)
                wah.setParameter(indices[(k + order) % 3], values[(k + order) % 3]);
            EXPECT_EQ(wah.getStatus(), c.expected) << c.status << " " << c.level << " " << c.autoBypass << " order " << order;
        }
    }
}
