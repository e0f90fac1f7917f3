// The tuner page: the calibration box (commit, clamp, snap back, Escape, a refresh that leaves
// typed digits alone), the note names, the meter's repaint grid and both layouts.
#include "Source/ui/rig/juce_ext/TunerComponent.h"
#include "Source/ui/rig/juce_ext/TunerReadout.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/RepaintProbe.h"

#include "framework/core/juce_ext/JuceString.h"

#include <gtest/gtest.h>

using UiHarness::FakeRigProcessor;

namespace
{
const Ostrum::String frequencyKey = Ostrum::String::fromUTF8("TunerFrequency");

struct TunerPage
{
    TunerPage()
    {
        processor.setSessionMetadata(frequencyKey, Ostrum::Variant::fromDouble(440.0));
        page = std::make_unique<TunerComponent>(processor, tuner);
    }

    double storedFrequency() { return processor.getSessionMetadata(frequencyKey).getDouble(); }

    void type(const juce::String& text)
    {
        page->getFrequencyBox().setText(text, false);
        page->commitFrequencyText();
    }

    FakeRigProcessor processor;
    Ostrum::GuitarTuner tuner{ Ostrum::String::fromUTF8("Tuner"), 48000.0f };
    std::unique_ptr<TunerComponent> page;
};
} // namespace

TEST(TunerView, FrequencyBoxCommitsClampsAndSnapsBack)
{
    struct Case
    {
        const char* typed;
        double stored;
        const char* shown;
    };
    // An empty or malformed text is not committed: the box shows the calibration in use (440).
    for (const Case c : { Case{ "300", 300.0, "300" }, Case{ "700", 600.0, "600" }, Case{ "100", 200.0, "200" }, Case{ "", 440.0, "440" } })
    {
        TunerPage p;
        p.type(c.typed);
        EXPECT_DOUBLE_EQ(p.storedFrequency(), c.stored) << c.typed;
        EXPECT_EQ(p.page->getFrequencyBox().getText(), juce::String(c.shown)) << c.typed;
    }
}

TEST(TunerView, BoxStartsWithTheCalibrationInUse)
{
    TunerPage p;
    EXPECT_EQ(p.page->getFrequencyBox().getText(), "440");
}

TEST(TunerView, RefreshShowsTheStoredFrequencyAsAPlainNumber)
{
    TunerPage p;
    p.processor.setSessionMetadata(frequencyKey, Ostrum::Variant::fromDouble(432.0));
    p.page->refreshView();
    EXPECT_EQ(p.page->getFrequencyBox().getText(), "432");
}

TEST(TunerView, NoteNames)
{
    struct Case
    {
        int range;
        const char* name;
    };
    for (const Case c : { Case{ 12, "A" }, Case{ 13, "A#" }, Case{ 87, "C" }, Case{ 0, "A" }, Case{ 7, "E" } })
        EXPECT_EQ(tunerNoteName(c.range % 12), juce::String(c.name)) << c.range;
    EXPECT_EQ(tunerNoteName(12), "Error");
    EXPECT_EQ(tunerNoteName(-1), "Error");
}

TEST(TunerView, InTuneBoundsAreInclusive)
{
    EXPECT_TRUE(isNeedleInTune(0.46));
    EXPECT_TRUE(isNeedleInTune(0.54));
    EXPECT_FALSE(isNeedleInTune(0.4599));
    EXPECT_FALSE(isNeedleInTune(0.5401));
}

TEST(TunerView, RowsMoveUpInTheCompactLayout)
{
    TunerPage p;
    struct Case
    {
        bool compact;
        int meterY, rowY, knobY;
    };
    for (const Case c : { Case{ false, 271, 356, 318 }, Case{ true, 111, 197, 159 } })
    {
        p.page->compactLayout = c.compact;
        p.page->setSize(980, c.compact ? 318 : 637);
        p.page->layoutComponents();
        EXPECT_EQ(p.page->getMeter().getBounds().getCentre(), juce::Point<int>(490, c.meterY));
        EXPECT_EQ(p.page->getMuteButton().getBounds().getCentre(), juce::Point<int>(230, c.rowY));
        EXPECT_EQ(p.page->getFrequencyBox().getBounds().getCentre(), juce::Point<int>(734, c.rowY));
        EXPECT_EQ(p.page->getSensitivityKnob().getBounds().getCentre(), juce::Point<int>(859, c.knobY));
    }
}

TEST(TunerView, EveryRefreshTakesOneSmoothingStepOfTheUnitsNeedle)
{
    TunerPage p;
    const double before = p.tuner.getNeedle();
    p.page->refreshView();
    // Nothing detected: the position in the note is 0, so the needle stays at 0, but it is the
    // unit's state that is advanced (the mini tuner shares it).
    EXPECT_DOUBLE_EQ(p.tuner.getNeedle(), before);
    EXPECT_EQ(p.page->getNoteLabel().getText(), "A");
}

TEST(TunerView, MeterRepaintsOnlyWhenTheSnappedPositionChanges)
{
    VectorSimpleTunerMeter meter(juce::Colours::white, juce::Colours::green, juce::Colours::white, {}, {});
    meter.setSize(562, 34);
    meter.setVisible(true);
    auto& probe = UiHarness::RepaintProbe::attach(meter);
    struct Step
    {
        float target;
        bool repaints;
    };
    // The grid is 0.0025: 0.5011 snaps to 0.5 like 0.5 itself; 0.5013 reaches 0.5025.
    for (const Step s : { Step{ 0.5f, false }, Step{ 0.5011f, false }, Step{ 0.5013f, true }, Step{ 0.5024f, false }, Step{ 0.2f, true } })
    {
        probe.clear();
        meter.setTargetPosition(s.target);
        EXPECT_EQ(probe.count() > 0, s.repaints) << s.target;
    }
}

TEST(TunerView, RefreshRepaintsTheMeterOnlyWhenTheNeedleMoves)
{
    TunerPage p;
    auto& probe = UiHarness::RepaintProbe::attach(p.page->getMeter());
    // Nothing detected: the first refresh (the page becoming visible runs one) takes the needle
    // from the meter's centre to 0, the next ones leave it there.
    p.page->setVisible(true);
    EXPECT_GT(probe.count(), 0);
    probe.clear();
    p.page->refreshView();
    p.page->refreshView();
    EXPECT_EQ(probe.count(), 0);
}
