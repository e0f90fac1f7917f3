// A pedal face on the real processor: turning the first drive's knobs with the mouse changes the
// sound the rig renders, and two rigs set alike render alike.
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/ui/rig/juce_ext/StompPedalViews.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

/** A rig with the first drive's face on it, the drive switched on with its footswitch and its
    drive knob dragged by the given distance (pixels up from the bottom of the travel). */
struct DrivenRig
{
    explicit DrivenRig(float dragUp)
    {
        processor.setPlayConfigDetails(2, 2, rate, block);
        processor.prepareToPlay(rate, block);
        face = std::make_unique<PedalOd1Component>(processor, "PedalOd1Component");
        face->refreshView();
        auto& footswitch = face->getFootswitch();
        if (!footswitch.getToggleState())
            UiHarness::click(footswitch, footswitch.getLocalBounds().getCentre().toFloat());
        SliderMidiAware& drive = *face->getSlider(0);
        drive.setValue(0.0, juce::sendNotificationSync);
        const auto centre = drive.getLocalBounds().getCentre().toFloat();
        if (dragUp > 0.0f)
            UiHarness::drag(drive, centre, centre.translated(0.0f, -dragUp));
    }
    ~DrivenRig() { processor.releaseResources(); }

    /** The left output of a quarter of a second of a 220 Hz tone at the given peak. */
    std::vector<float> render(float peak)
    {
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        std::vector<float> out;
        double phase = 0.0;
        for (int b = 0; b < static_cast<int>(rate / 4) / block; ++b)
        {
            for (int i = 0; i < block; ++i)
            {
                const auto s = static_cast<float>(peak * std::sin(phase));
                phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / rate;
                buffer.setSample(0, i, s);
                buffer.setSample(1, i, s);
            }
            processor.processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
        }
        return out;
    }

    RigvaleProfilerAudioProcessor processor;
    std::unique_ptr<PedalOd1Component> face;
};

/** The root mean square of the difference of two renders, over their second half (past the
    rig's settling). */
double rmsDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0;
    const size_t from = a.size() / 2;
    for (size_t i = from; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum / static_cast<double>(a.size() - from));
}

double rms(const std::vector<float>& a) { return rmsDifference(a, std::vector<float>(a.size(), 0.0f)); }
} // namespace

TEST(PedalEndToEnd, TurningTheDriveKnobChangesTheRenderedSound)
{
    DrivenRig low(0.0f), high(230.0f), highAgain(230.0f);
    const int gain = UiHarness::FakeRigProcessor::indexOf("Od2 Gain");
    EXPECT_EQ(low.processor.getHostParameterValue(UiHarness::FakeRigProcessor::indexOf("Od2 Status")), 1.0f)
        << "the footswitch switched the drive on";
    EXPECT_EQ(low.processor.getHostParameterValue(gain), 0.0f);
    EXPECT_GT(high.processor.getHostParameterValue(gain), 0.8f) << "the drag turned the knob up";
    EXPECT_EQ(high.processor.getHostParameterValue(gain), highAgain.processor.getHostParameterValue(gain));

    const std::vector<float> quiet = low.render(0.2f);
    const std::vector<float> driven = high.render(0.2f);
    const std::vector<float> drivenAgain = highAgain.render(0.2f);
    ASSERT_GT(rms(quiet), 1e-4) << "the rig passes the tone";
    EXPECT_EQ(rmsDifference(driven, drivenAgain), 0.0) << "rigs set alike render alike";
    EXPECT_GT(rmsDifference(quiet, driven), 0.05 * rms(quiet)) << "more drive is another sound";
}
