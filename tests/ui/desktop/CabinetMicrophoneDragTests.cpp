// The microphone view on the real processor and a real desktop: the microphone pointer dragged
// with the display's own mouse moves the built-in cabinet's microphone, and the rig's output
// changes with it. A second processor that nobody touches hears the same input, so any
// difference between the two is the drag's doing.
#include "Source/processor/HostParameterTable.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/ui/rig/juce_ext/CabinetV1View.h"
#include "tests/ui/desktop/XTestMouse.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>

using UiHarness::XTestMouse;
namespace hp = RigvaleHostParameters;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

class Rig
{
public:
    Rig()
    {
        processor.setPlayConfigDetails(1, 2, rate, block);
        processor.prepareToPlay(rate, block);
    }
    ~Rig() { processor.releaseResources(); }

    /** Plays the next stretch of a decaying chord (the same for every rig) and returns its output. */
    std::vector<float> play(int blocks)
    {
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        std::vector<float> output;
        for (int b = 0; b < blocks; ++b, position += block)
        {
            for (int i = 0; i < block; ++i)
            {
                const double t = static_cast<double>(position + i) / rate;
                const double envelope = 0.2 * std::exp(-5.0 * std::fmod(t, 0.25));
                const double tone =
                    std::sin(2.0 * M_PI * 110.0 * t) + 0.5 * std::sin(2.0 * M_PI * 1650.0 * t) + 0.25 * std::sin(2.0 * M_PI * 4400.0 * t);
                buffer.setSample(0, i, static_cast<float>(envelope * tone));
                buffer.setSample(1, i, 0.0f);
            }
            processor.processBlock(buffer, midi);
            output.insert(output.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
        }
        return output;
    }

    RigvaleProfilerAudioProcessor processor;

private:
    int64_t position = 0;
};

/** The energy of the difference of two outputs against the energy of the first. */
double relativeDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double difference = 0.0, energy = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        difference += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
        energy += static_cast<double>(a[i]) * a[i];
    }
    return energy > 0.0 ? difference / energy : 0.0;
}
} // namespace

TEST(DesktopCabinet, ARealMicrophoneDragChangesWhatTheRigPlays)
{
    XTestMouse mouse;
    ASSERT_TRUE(mouse.isOpen()) << "no display: run through run-with-xvfb.sh";
    Rig dragged, untouched;
    ASSERT_EQ(relativeDifference(untouched.play(100), dragged.play(100)), 0.0) << "the two rigs must play alike";

    CabinetV1View view(dragged.processor);
    view.setBounds(40, 40, 980, 637);
    view.addToDesktop(0);
    view.setVisible(true);
    view.toFront(true);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return view.isShowing() && view.getPeer() != nullptr; }));
    view.refreshView();

    // The pointer is a picture: the view itself takes the presses on it.
    FilmStripKnob& pointer = view.getMicrophonePointer();
    ASSERT_FALSE(pointer.getBounds().isEmpty());
    const juce::Point<int> start = pointer.localPointToGlobal(pointer.getLocalBounds().getCentre());
    const juce::Point<int> finish = start + juce::Point<int>(-120, 40);
    ASSERT_TRUE(UiHarness::pumpUntil(
        [&] {
            mouse.moveTo(start);
            return view.isMouseOver();
        },
        std::chrono::milliseconds(5000)));
    const float x0 = dragged.processor.getHostParameterValue(hp::cabMicXPosition);
    const float y0 = dragged.processor.getHostParameterValue(hp::cabMicYPosition);

    mouse.button(true);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return view.isMouseButtonDown(true); }));
    for (int step = 1; step <= 10; ++step)
    {
        mouse.moveTo(start + (finish - start) * step / 10);
        UiHarness::pumpFor(std::chrono::milliseconds(5));
    }
    mouse.button(false);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !view.isMouseButtonDown(true); }));
    view.removeFromDesktop();

    EXPECT_LT(dragged.processor.getHostParameterValue(hp::cabMicXPosition), x0 - 0.05f);
    EXPECT_GT(dragged.processor.getHostParameterValue(hp::cabMicYPosition), y0 + 0.01f);
    // Past the cabinet's smoothing, the dragged rig plays audibly otherwise than the untouched one.
    dragged.play(40);
    untouched.play(40);
    EXPECT_GT(relativeDifference(untouched.play(100), dragged.play(100)), 0.01);
}
