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

/** A flag set when the box loses the focus, beside the page's own handling of that. The loss is
    watched rather than the focus read later: the window's activation, which the display may
    report after the key was handled, hands the focus back to the page's first child. */
std::shared_ptr<bool> watchFocusLoss(juce::TextEditor& box)
{
    auto lost = std::make_shared<bool>(false);
    box.onFocusLost = [pageHandler = box.onFocusLost, lost] {
        if (pageHandler)
            pageHandler();
        *lost = true;
    };
    return lost;
}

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

    const auto lost = watchFocusLoss(box);
    box.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return *lost; })) << "Escape kept the focus";
    EXPECT_EQ(box.getText(), "440");

    // Unfocused, the refresh writes the stored frequency again (checked at once: the window's
    // own activation, which the display may report late, hands the focus back to its first
    // child, as when a user returns to the window).
    box.grabKeyboardFocus();
    ASSERT_TRUE(box.hasKeyboardFocus(true));
    box.giveAwayKeyboardFocus();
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
    const auto lost = watchFocusLoss(box);
    box.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return *lost; })) << "Return kept the focus";
    EXPECT_DOUBLE_EQ(window.processor.getSessionMetadata(Ostrum::String::fromUTF8("TunerFrequency")).getDouble(), 300.0);
    EXPECT_EQ(box.getText(), "300");
}
