// Dialogs inside the editor window and the self-deleting progress job: the result of each way a
// box is closed, what happens when the box's parent is deleted first, when the job object is
// gone, and the icon text editor's clear button while the field has the focus. Alert windows
// ask the desktop for their layout, so these run under the virtual display.
#include "Source/ui/shell/juce_ext/EmbeddedDialogs.h"
#include "Source/ui/shell/juce_ext/IconTextEditor.h"
#include "Source/ui/shell/juce_ext/MyThreadWithProgressWindowSelfDestruct.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace
{
using namespace std::chrono_literals;

// A real desktop window to hold the embedded boxes, shown and brought to the front on construction
// so that its children can be visible, modal and focused.
class TestWindow : public juce::Component
{
public:
    TestWindow()
    {
        setBounds(100, 100, 600, 400);
        addToDesktop(0);
        setVisible(true);
        toFront(true);
    }
    ~TestWindow() override { removeFromDesktop(); }
};

/** A caller's callback that records its result and its own deletion. */
struct Recorder : juce::ModalComponentManager::Callback
{
    // Both references point to locals of the test, since the recorder is deleted before the test
    // reads them. Those locals must outlive it. A result that stays empty means the recorder was
    // deleted without being called.
    Recorder(std::optional<int>& r, bool& d) : result(r), deleted(d) {}
    ~Recorder() override { deleted = true; }
    void modalStateFinished(int value) override { result = value; }
    std::optional<int>& result;
    bool& deleted;
};

// Looks at direct children only, where an alert window keeps its buttons, and returns the first
// with this text or null. The callers use the pointer unchecked, so the text must be one the box
// was given.
juce::TextButton* buttonOf(juce::Component& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

/** A progress job whose deletion is seen by the test. */
struct ProbedJob : MyThreadWithProgressWindowSelfDestruct
{
    // The flag turns true in this destructor, which runs before the base class's own, so it marks
    // the start of the job object's deletion.
    ProbedJob(std::function<void()> job, juce::Component* parent, std::atomic<bool>& g)
        : MyThreadWithProgressWindowSelfDestruct("Loading", std::move(job), parent), gone(g)
    {
    }
    ~ProbedJob() override { gone = true; }
    std::atomic<bool>& gone;
};

/** A key press as the focused dialog receives it. */
bool press(juce::Component& dialog, int key) { return dialog.keyPressed(juce::KeyPress(key)); }

// A progress job does not hand out its window, so the tests find it as the first visible alert
// among the parent's children. Null means none is shown.
juce::AlertWindow* shownAlert(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(child); alert != nullptr && alert->isVisible())
            return alert;
    return nullptr;
}
} // namespace

// A message box gives 0 however it is closed. An OK/Cancel box gives 1 for its first button or
// Return, and 0 for Cancel or Escape.
TEST(EmbeddedDialogs, EachWayOfClosingABoxGivesItsResult)
{
    struct Case
    {
        bool okCancel;
        const char* button; // null: the key
        int key;
        int result;
    };
    const Case cases[] = {
        { false, "OK", 0, 0 },
        { false, nullptr, juce::KeyPress::returnKey, 0 },
        { false, nullptr, juce::KeyPress::escapeKey, 0 },
        { true, "Delete", 0, 1 },
        { true, nullptr, juce::KeyPress::returnKey, 1 },
        { true, "Cancel", 0, 0 },
        { true, nullptr, juce::KeyPress::escapeKey, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.okCancel ? "ok/cancel " : "message ") << (c.button ? c.button : "key ") << c.key);
        TestWindow parent;
        std::optional<int> result;
        bool deleted = false;
        // Not deleted by the test: the box's closing does that, and the wait below relies on it.
        auto* callback = new Recorder(result, deleted);
        // A safe pointer turns null when its component is deleted, which lets the last check ask
        // about a box that no longer exists.
        juce::Component::SafePointer<juce::AlertWindow> box(
            c.okCancel
                ? showEmbeddedOkCancelBox(juce::MessageBoxIconType::QuestionIcon, "Delete", "Delete \"Lead 10\"?", "Delete", "Cancel",
                                          &parent, callback)
                : showEmbeddedMessageBox(juce::MessageBoxIconType::WarningIcon, "Error", "The upload failed.", "OK", &parent, callback));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getParentComponent(), &parent);
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->isCurrentlyModal());
        // The box's bounds are relative to its parent, hence the parent's local bounds: for a
        // window of 600 by 400 the centre is 300, 200, wherever the window lies on the screen.
        EXPECT_EQ(box->getBounds().getCentre(), parent.getLocalBounds().getCentre());

        // triggerClick only posts the click, so nothing has happened yet when it returns. The
        // result arrives while the messages are pumped below.
        if (c.button != nullptr)
            buttonOf(*box, c.button)->triggerClick();
        else
            press(*box, c.key);
        // The recorder's deletion comes after its call, so once this flag is set the result is
        // final.
        ASSERT_TRUE(UiHarness::pumpUntil([&] { return deleted; }));
        EXPECT_EQ(result, c.result);
        // Lets messages still queued run, so that the box's own deletion is not missed by the
        // check that follows.
        UiHarness::dispatchPendingMessages();
        EXPECT_EQ(box, nullptr); // deleted by the modal manager
    }
}

// Deletes the parent while the box is modal, then closes the box. The callback must be deleted
// without a call, and the extra object and the box must go too.
TEST(EmbeddedDialogs, ABoxWhoseParentIsDeletedCallsNothingAndLeavesNothing)
{
    std::optional<int> result;
    bool callbackDeleted = false, extraDeleted = false;
    // Stands for data that has to live as long as the box. The test keeps no share of it, so its
    // deletion shows that the box's side has let go.
    struct Extra
    {
        explicit Extra(bool& d) : deleted(d) {}
        ~Extra() { deleted = true; }
        bool& deleted;
    };
    auto parent = std::make_unique<TestWindow>();
    juce::AlertWindow* window = createEmbeddedAlertWindow(juce::MessageBoxIconType::NoIcon, "Error", "Sign-in failed.", parent.get());
    // Escape is this button's shortcut, so the key press below acts as a click that would normally
    // give 0.
    window->addButton("OK", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    showEmbeddedModal(window, new Recorder(result, callbackDeleted), false, std::make_shared<Extra>(extraDeleted), 20);
    juce::Component::SafePointer<juce::AlertWindow> box(window);

    // A component's destructor detaches its children without deleting them, so the box is still
    // there to take the key press.
    parent.reset();
    press(*box, juce::KeyPress::escapeKey);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return callbackDeleted; }));
    // Empty rather than 0: the close was not reported to the caller.
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(extraDeleted);
    UiHarness::dispatchPendingMessages();
    EXPECT_EQ(box, nullptr);
}

TEST(EmbeddedDialogs, ARemovedBoxStaysWithItsOwner)
{
    TestWindow parent;
    std::optional<int> result;
    bool deleted = false;
    // With these last arguments the box is only taken off its parent on closing, so the test owns
    // it. Declared after the parent, it is also destroyed before it.
    std::unique_ptr<juce::AlertWindow> box(showEmbeddedMessageBox(juce::MessageBoxIconType::NoIcon, "Warning", "Large file.", "OK", &parent,
                                                                  new Recorder(result, deleted), nullptr, true, 4));
    // Read while the box is shown, to compare with its height after the removal.
    const int height = box->getHeight();
    press(*box, juce::KeyPress::returnKey);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return deleted; }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(box->getParentComponent(), nullptr); // taken off the parent, not deleted
    EXPECT_EQ(box->getHeight(), height);
}

// The job spins until the test releases it, so the window can be examined while work is surely in
// progress. After the release, the object must delete itself and take its window along.
TEST(ProgressThread, TheJobObjectIsGoneShortlyAfterItsJob)
{
    TestWindow parent;
    // Atomic because the job runs on its own thread while the test reads and writes these.
    std::atomic<bool> release{ false }, finished{ false }, gone{ false };
    std::chrono::steady_clock::time_point end;
    auto* job = new ProbedJob(
        [&] {
            while (!release)
                juce::Thread::sleep(1);
            // Written before finished is set. The test reads finished as true before it reads this
            // plain value, which makes the value visible to its thread.
            end = std::chrono::steady_clock::now();
            finished = true;
        },
        &parent, gone);
    // The object deletes itself after its work, so the pointer must not be used once the job is
    // released.
    job->launch();

    // Looked up without pumping first: launch has already shown the window when it returns.
    juce::AlertWindow* window = shownAlert(parent);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Loading");
    EXPECT_TRUE(window->isCurrentlyModal());
    EXPECT_FALSE(press(*window, juce::KeyPress::escapeKey)); // no way to cancel
    UiHarness::pumpFor(150ms);
    EXPECT_FALSE(gone); // the job still runs

    release = true;
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return gone.load(); }, 3000ms));
    EXPECT_TRUE(finished);
    // One timer period after the job, with a wide margin for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - end, 1000ms);
    EXPECT_EQ(shownAlert(parent), nullptr);
    EXPECT_EQ(parent.getNumChildComponents(), 0);
}

// An empty function is a valid job: the window still appears at once and is removed with the
// object.
TEST(ProgressThread, AJobWithoutWorkShowsAndRemovesItsWindow)
{
    TestWindow parent;
    std::atomic<bool> gone{ false };
    (new ProbedJob({}, &parent, gone))->launch();
    EXPECT_NE(shownAlert(parent), nullptr);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return gone.load(); }, 3000ms));
    EXPECT_EQ(parent.getNumChildComponents(), 0);
}

// The button shows only while the field has both text and the focus. The test goes through text
// without focus, both, focus without text, both again, and then the loss of focus.
TEST(IconTextEditor, WithoutAlwaysShowTheClearButtonFollowsTheFocus)
{
    TestWindow window;
    IconTextEditor field;
    // A second field to take the focus away from the first.
    juce::TextEditor other;
    window.addAndMakeVisible(field);
    window.addAndMakeVisible(other);
    field.setBounds(10, 10, 300, 30);
    other.setBounds(10, 60, 300, 30);
    juce::DrawablePath image;
    field.setClearButtonImage(&image, juce::Colours::black);
    field.alwaysShowClearButton = false;
    std::optional<juce::Component::FocusChangeType> gained;
    field.onFocusGained = [&](juce::Component::FocusChangeType cause) { gained = cause; };

    // Set without a notification, so the button's state is brought up to date by hand in the next
    // line. It stays hidden despite the text, as the field has no focus.
    field.setText("Lead", juce::dontSendNotification);
    field.updateClearButtonVisibility();
    EXPECT_FALSE(field.getClearButton()->isVisible());
    field.grabKeyboardFocus();
    // The focus may arrive only with a later message from the window system, so it is waited for.
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return field.hasKeyboardFocus(true); }));
    EXPECT_TRUE(gained.has_value());
    EXPECT_TRUE(field.getClearButton()->isVisible());

    field.getClearButton()->triggerClick(); // empties the field and keeps the focus in it
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return field.isEmpty(); }));
    EXPECT_TRUE(field.hasKeyboardFocus(true));
    EXPECT_FALSE(field.getClearButton()->isVisible());

    // Sent with a notification this time, so the button must reappear without a call to update it.
    field.setText("Clean", juce::sendNotification);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return field.getClearButton()->isVisible(); }));
    other.grabKeyboardFocus();
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !field.hasKeyboardFocus(true); }));
    EXPECT_FALSE(field.getClearButton()->isVisible());
}
