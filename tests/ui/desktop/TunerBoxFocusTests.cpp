// The tuner page's calibration box with real keyboard focus: a refresh leaves the digits being
// typed alone, Escape restores the calibration in use and gives the focus away.
#include "Source/ui/rig/juce_ext/TunerComponent.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

using UiHarness::FakeRigProcessor;

namespace
{
/** The page in a window of its own on the virtual display. */
class TunerWindow : public juce::Component
{
public:
    TunerWindow()
    {
        processor.setSessionMetadata(Ostrum::String::fromUTF8("TunerFrequency"), Ostrum::Variant::fromDouble(440.0));
        page = std::make_unique<TunerComponent>(processor, tuner);
        addAndMakeVisible(*page);
        setBounds(50, 50, 980, 637);
        addToDesktop(0);
        setVisible(true);
        toFront(true);
    }
    ~TunerWindow() override { removeFromDesktop(); }
    void resized() override { page->setBounds(getLocalBounds()); }

    FakeRigProcessor processor;
    Ostrum::GuitarTuner tuner{ Ostrum::String::fromUTF8("Tuner"), 48000.0f };
    std::unique_ptr<TunerComponent> page;
};

void typeInto(juce::TextEditor& box, const juce::String& digits)
{
    box.selectAll();
    for (auto c : digits)
        box.keyPressed(juce::KeyPress(static_cast<int>(c), juce::ModifierKeys(), c));
}
} // namespace

TEST(TunerBoxFocus, RefreshKeepsTypedDigitsAndEscapeRestores)
{
    TunerWindow window;
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return window.isShowing() && window.getPeer() != nullptr; }));
    auto& box = window.page->getFrequencyBox();
    box.grabKeyboardFocus();
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return box.hasKeyboardFocus(true); })) << "the box took no focus";

    typeInto(box, "43");
    ASSERT_EQ(box.getText(), "43");
    window.page->refreshView();
    EXPECT_EQ(box.getText(), "43") << "a refresh overwrote the digits being typed";

    box.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    UiHarness::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(box.getText(), "440");
    EXPECT_FALSE(box.hasKeyboardFocus(true));
    // Unfocused, the refresh writes the stored frequency again.
    window.processor.setSessionMetadata(Ostrum::String::fromUTF8("TunerFrequency"), Ostrum::Variant::fromDouble(300.0));
    window.page->refreshView();
    EXPECT_EQ(box.getText(), "300");
}

TEST(TunerBoxFocus, ReturnCommitsAndGivesTheFocusAway)
{
    TunerWindow window;
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return window.isShowing() && window.getPeer() != nullptr; }));
    auto& box = window.page->getFrequencyBox();
    box.grabKeyboardFocus();
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return box.hasKeyboardFocus(true); }));
    typeInto(box, "300");
    box.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    UiHarness::pumpFor(std::chrono::milliseconds(100));
    EXPECT_DOUBLE_EQ(window.processor.getSessionMetadata(Ostrum::String::fromUTF8("TunerFrequency")).getDouble(), 300.0);
    EXPECT_EQ(box.getText(), "300");
    EXPECT_FALSE(box.hasKeyboardFocus(true));
}
