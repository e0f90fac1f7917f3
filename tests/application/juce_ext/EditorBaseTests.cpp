// The editor base, headless: controls attached to host parameters, the tick and refresh rules, the
// design-scale layout, and painting into an image.
#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include "tests/application/juce_ext/JuceApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using namespace juce_app_test;

class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

/** A view with a knob on "Level" (range 0..10), a toggle on "Status", a knob on "Long" and a
    child view; it follows the parameters in refreshView. Off screen, so it says itself whether it
    is showing. */
class TestEditor : public AudioApplicationEditor
{
public:
    explicit TestEditor(AudioApplication& app, bool withChild = true) : AudioApplicationEditor(app, "Test Editor")
    {
        knob.setSliderStyle(juce::Slider::LinearHorizontal);
        knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        knob.setRange(0.0, 10.0);
        knob.setSize(100, 40);
        attachKnobToParameter(&knob, 0, -1);
        button.setClickingTogglesState(true);
        button.setSize(50, 20);
        attachButtonToParameter(&button, 3, -1);
        longKnob.setRange(0.0, 1.0);
        attachKnob(&longKnob, 8, -1);
        attachKnob(&unbound, 99, -1);
        if (withChild)
        {
            child = std::make_unique<TestEditor>(app, false);
            addAndMakeVisible(*child);
        }
        setDesignSize(1200, 843);
    }

    void refreshView() override
    {
        ++refreshes;
        knob.setValue(application.getHostParameterValue(0) * 10.0, juce::dontSendNotification);
        button.setToggleState(application.getHostParameterValue(3) >= 0.5f, juce::dontSendNotification);
    }

    void timerTick() override
    {
        ++ticks;
        if (child != nullptr)
            refreshChild(child.get());
    }

    void layoutComponents() override
    {
        ++layouts;
        if (resizeHelper != nullptr)
            resizeHelper->setDesignPosition(&knob, 600, 421);
    }

    void visibilityUpdated() override { ++visibilityUpdates; }

    bool isShowingForTicks() const override { return showing && isVisible(); }

    juce::Slider knob;
    juce::ToggleButton button{ "Status" };
    juce::Slider longKnob;
    juce::Slider unbound;
    std::unique_ptr<TestEditor> child;
    bool showing = true;
    int refreshes = 0;
    int ticks = 0;
    int layouts = 0;
    int visibilityUpdates = 0;
};

TEST(EditorBase, DesignSizeIsFixedByTheFirstCall)
{
    JuceTestApplication app;
    TestEditor editor(app);
    EXPECT_EQ(editor.getWidth(), 1200);
    EXPECT_EQ(editor.getHeight(), 843);
    editor.setDesignSize(800, 600);
    EXPECT_EQ(editor.getResizeHelper()->getDesignWidth(), 1200);
    EXPECT_EQ(editor.getResizeHelper()->getDesignHeight(), 843);
    EXPECT_EQ(editor.getWidth(), 1200);
}

TEST(EditorBase, DesignScaleLayout)
{
    JuceTestApplication app;
    TestEditor editor(app);
    // Resizing lays the children out: the knob (design size 100 x 40 from its first placement) at
    // design (600, 421) in a 900 x 632 editor.
    editor.setSize(900, 632);
    EXPECT_GE(editor.layouts, 1);
    EXPECT_EQ(editor.knob.getBounds(), juce::Rectangle<int>(450, 315, 75, 30));
    ASSERT_NE(editor.getResizeHelper()->getDimensions(&editor.knob), nullptr);
    EXPECT_EQ(editor.getResizeHelper()->getDimensions(&editor.knob)->width, 100);

    ComponentResizeHelper& helper = *editor.getResizeHelper();
    EXPECT_DOUBLE_EQ(helper.getScale(), 0.75);
    helper.setDesignTopLeft(&editor.button, 601, 0);
    EXPECT_EQ(editor.button.getPosition(), juce::Point<int>(451, 0)); // 450.75 rounds up
    EXPECT_EQ(editor.button.getWidth(), 50);

    helper.setDesignBounds(&editor.button, 10, 30);
    EXPECT_EQ(editor.button.getBounds(), juce::Rectangle<int>(8, 22, 38, 15)); // 7.5 -> 8, 22.5 -> 22, 37.5 -> 38
    helper.setDesignSize(&editor.button, 200, 100);
    helper.setDesignBounds(&editor.button, 10, 30);
    EXPECT_EQ(editor.button.getBounds(), juce::Rectangle<int>(8, 22, 150, 75));
}

TEST(EditorBase, TicksAndRefreshDivider)
{
    JuceTestApplication app;
    TestEditor editor(app);
    editor.setVisible(true);
    const int refreshesAtStart = editor.refreshes;
    editor.refreshDivider = 3;
    std::vector<int> refreshedOn;
    for (int tick = 1; tick <= 9; ++tick)
    {
        const int before = editor.refreshes;
        editor.timerCallback();
        if (editor.refreshes > before)
            refreshedOn.push_back(tick);
    }
    EXPECT_EQ(refreshedOn, (std::vector<int>{ 3, 6, 9 }));
    EXPECT_EQ(editor.ticks, 9);
    EXPECT_EQ(editor.getTickCount(), 9u);
    EXPECT_EQ(editor.refreshes, refreshesAtStart + 3);
    // The child view got each tick through refreshChild, with its own divider of 1.
    EXPECT_EQ(editor.child->ticks, 9);
    EXPECT_EQ(editor.child->getTickCount(), 9u);
    EXPECT_GE(editor.child->refreshes, 9);

    // A hidden view counts nothing; shown again, it refreshes at once.
    editor.showing = false;
    editor.timerCallback();
    EXPECT_EQ(editor.getTickCount(), 9u);
    editor.setVisible(false);
    const int refreshesHidden = editor.refreshes;
    const int updates = editor.visibilityUpdates;
    editor.showing = true;
    editor.setVisible(true);
    EXPECT_EQ(editor.refreshes, refreshesHidden + 1);
    EXPECT_EQ(editor.visibilityUpdates, updates + 1);
}

TEST(EditorBase, KnobDragIsOneUndoableGestureAndFollowsTheParameter)
{
    JuceTestApplication app;
    TestEditor editor(app);
    auto* level = app.getParameters()[0];
    EXPECT_DOUBLE_EQ(editor.knob.getDoubleClickReturnValue(), 5.0); // default 0.5 over 0..10
    EXPECT_EQ(editor.knob.getTitle(), juce::String("Level"));
    EXPECT_EQ(editor.longKnob.getTitle().length(), 72);
    EXPECT_TRUE(editor.knob.isVisible());
    EXPECT_EQ(editor.unbound.getParentComponent(), nullptr);

    level->setValueNotifyingHost(0.2f);
    editor.knob.onDragStart();
    editor.knob.setValue(4.0, juce::sendNotificationSync);
    editor.knob.setValue(7.0, juce::sendNotificationSync);
    editor.knob.onDragEnd();
    EXPECT_NEAR(level->getValue(), 0.7f, 1e-6f);
    ASSERT_EQ(app.getUndoHandler().getActionCount(), 1);
    EXPECT_NEAR(app.getUndoHandler().getAction(0).oldValue.getDouble(), 0.2, 1e-6);

    // The host moves the parameter; the knob follows on the next refresh.
    level->setValueNotifyingHost(0.3f);
    editor.setVisible(true);
    editor.timerCallback();
    EXPECT_NEAR(editor.knob.getValue(), 3.0, 1e-5);
}

TEST(EditorBase, ToggleClickSetsTheParameterAsOneAction)
{
    JuceTestApplication app;
    TestEditor editor(app);
    auto* status = app.getParameters()[3];
    editor.button.setToggleState(true, juce::dontSendNotification);
    editor.button.onClick();
    EXPECT_FLOAT_EQ(status->getValue(), 1.0f);
    EXPECT_EQ(app.getUndoHandler().getActionCount(), 1);
    editor.button.setToggleState(false, juce::dontSendNotification);
    editor.button.onClick();
    EXPECT_FLOAT_EQ(status->getValue(), 0.0f);
    EXPECT_EQ(app.getUndoHandler().getActionCount(), 2);
    EXPECT_EQ(editor.button.getTitle(), juce::String("Status"));
}

TEST(EditorBase, PaintsIntoAnImageWithoutADisplay)
{
    JuceTestApplication app;
    TestEditor editor(app);
    editor.setSize(900, 632);
    editor.setVisible(true);
    auto* level = app.getParameters()[0];

    auto snapshot = [&editor] { return editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f); };
    level->setValueNotifyingHost(0.0f);
    editor.timerCallback();
    const juce::Image low = snapshot();
    level->setValueNotifyingHost(1.0f);
    editor.timerCallback();
    const juce::Image high = snapshot();

    ASSERT_TRUE(low.isValid());
    EXPECT_EQ(low.getWidth(), 900);
    EXPECT_EQ(low.getHeight(), 632);
    // The knobs' faces show the value (the view's and its child view's): the two pictures differ
    // inside their bounds only.
    const juce::Rectangle<int> area = editor.knob.getBounds();
    const juce::Rectangle<int> childArea = editor.child->knob.getBounds() + editor.child->getPosition();
    int differentInside = 0;
    int differentOutside = 0;
    for (int y = 0; y < low.getHeight(); ++y)
        for (int x = 0; x < low.getWidth(); ++x)
            if (low.getPixelAt(x, y) != high.getPixelAt(x, y))
                ++(area.contains(x, y) || childArea.contains(x, y) ? differentInside : differentOutside);
    EXPECT_GT(differentInside, 0);
    EXPECT_EQ(differentOutside, 0);
}

} // namespace
