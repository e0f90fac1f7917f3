// The capture stomp faces: each slot's host parameters, trace key and browser tab, the trace name
// shown, the click that opens the trace browser on the slot and the menu of a right-click (its
// confirmation needs a display: desktop/CaptureStompRemoveTests.cpp).

#include "tests/ui/CaptureStompFixture.h"

using namespace CaptureStompFixture;

// Each slot owns six consecutive parameters from 162 + 6 * slot, the status first. Tone1 comes
// before Tone2 and Tone3 there but is the last knob: in slot 1, knob 4 follows 171 and knob 2
// follows 172. Each knob gets its own value, 0.1 to 0.5, so two swapped knobs would fail.
TEST_F(CaptureStompTest, EachSlotFollowsItsOwnParametersInKnobOrder)
{
    // The knobs are Gain, Volume, Tone2, Tone3, Tone1.
    const struct
    {
        int slot;
        std::vector<int> knobParameters;
        int status;
    } cases[] = {
        { 0, { 163, 164, 166, 167, 165 }, 162 },
        { 1, { 169, 170, 172, 173, 171 }, 168 },
        { 2, { 175, 176, 178, 179, 177 }, 174 },
    };
    for (const auto& c : cases)
    {
        auto face = make(c.slot, &host);
        for (size_t k = 0; k < c.knobParameters.size(); ++k)
            processor.getHostParameter(c.knobParameters[k])->setValueNotifyingHost(0.1f * static_cast<float>(k + 1));
        processor.getHostParameter(c.status)->setValueNotifyingHost(1.0f);
        face->refreshView();
        // The parameter holds a float and the expectation is a double, so they differ slightly;
        // the tolerance absorbs that.
        for (size_t k = 0; k < c.knobParameters.size(); ++k)
            EXPECT_NEAR(face->getSlider(static_cast<int>(k))->getValue(), 0.1 * static_cast<double>(k + 1), 1e-6) << "slot " << c.slot;
        EXPECT_TRUE(face->getFootswitch().getToggleState());
        EXPECT_TRUE(face->getStatusLed().getToggleState());
    }
}

TEST_F(CaptureStompTest, TheNameIsTheSlotTraceOrEmpty)
{
    auto face = make(1, &host);
    face->refreshView();
    EXPECT_EQ(face->getTraceNameButton().getButtonText(), "<Empty>");
    loadTrace(1, "Klone Stomp", "id-1");
    processor.getHostParameter(168)->setValueNotifyingHost(0.0f); // shown whatever the status
    face->refreshView();
    EXPECT_EQ(face->getTraceNameButton().getButtonText(), "Klone Stomp");
}

TEST_F(CaptureStompTest, AClickOnTheNameOpensTheSlotTabWithItsTraceSelected)
{
    auto face = make(1, &host);
    face->mouseUp(releaseAt(*face, onName(*face), juce::ModifierKeys::leftButtonModifier));
    loadTrace(1, "Klone Stomp", "id-1");
    face->mouseUp(releaseAt(*face, onName(*face), juce::ModifierKeys::middleButtonModifier));
    face->mouseUp(releaseAt(*face, { 2.0f, 2.0f }, juce::ModifierKeys::leftButtonModifier)); // outside the name
    // Slot 1 is tab 2 in the browser. The first click finds the slot empty and selects an empty
    // id; the middle click selects id-1. The click outside the name adds nothing, which leaves two
    // pairs of calls.
    EXPECT_EQ(host.calls, (juce::StringArray{ "trace browser on 2", "select uuid ", "trace browser on 2", "select uuid id-1" }));

    // A face with a null host has to survive the click, and the count stays at 4.
    auto withoutEditor = make(1, nullptr);
    withoutEditor->mouseUp(releaseAt(*withoutEditor, onName(*withoutEditor), juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(host.calls.size(), 4);
}

TEST_F(CaptureStompTest, MenuItemsFollowTheFaceScale)
{
    auto face = make(2, &host);
    const int designWidth = face->getWidth();
    ASSERT_GT(designWidth, 0);
    face->setSize(static_cast<int>(designWidth * 1.25), static_cast<int>(face->getHeight() * 1.25));
    // The height is truncated, not rounded: a scale of 1.25 gives 27.5 and so 27. Casting the new
    // width to int can lower the scale slightly.
    EXPECT_EQ(face->menuItemHeight(), static_cast<int>(face->getWidth() / static_cast<double>(designWidth) * 22.0));
    EXPECT_NEAR(face->menuItemHeight(), 27, 1);
}
