// The value read-out under a knob: what it shows and when, what typed text sets (a decimal comma
// reads as a point), how the knob's listeners hear it, and the caption whose font follows its
// height.
#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "Source/ui/shell/juce_ext/KnobListeningValueLabel.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/SyntheticMouse.h"

#include "framework/core/juce_ext/JuceString.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
Ostrum::String str(const char* s) { return Ostrum::String::fromUTF8(s); }

/** A label whose editor keys a test can press directly. */
struct TypingLabel : KnobListeningValueLabel
{
    using KnobListeningValueLabel::textEditorEscapeKeyPressed;
    using KnobListeningValueLabel::textEditorReturnKeyPressed;
};

/** A knob and its label in a view, with the footer's -24..24 dB mapper. */
struct LabelledKnob
{
    LabelledKnob()
    {
        juce::Image strip(juce::Image::ARGB, 20, 20 * 111, true);
        knob = std::make_unique<FilmStripKnob>(strip, 111, false, "Input");
        view.setSize(100, 100);
        view.addAndMakeVisible(*knob);
        view.addChildComponent(label);
        knob->attachValueLabel(&label, Ostrum::ParameterTextToValueMapper(-24.0f, 24.0f, 0, 1, str("dB")));
        knob->addListener(&heard);
    }
    ~LabelledKnob() { knob->removeListener(&heard); }

    /** Opens the editor, types the text and presses Return as a user does (the editor delivers the
        key as a message). */
    void type(const juce::String& text)
    {
        label.showEditor();
        ASSERT_NE(label.getCurrentTextEditor(), nullptr);
        label.getCurrentTextEditor()->setText(text, false);
        label.getCurrentTextEditor()->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(UiHarness::pumpUntil([&] { return !label.isBeingEdited(); }));
    }

    struct Heard : juce::Slider::Listener
    {
        void sliderValueChanged(juce::Slider*) override { ++changes; }
        int changes = 0;
    };

    juce::Component view;
    TypingLabel label;
    std::unique_ptr<FilmStripKnob> knob;
    Heard heard;
};
} // namespace

TEST(ValueLabel, TypedTextSetsTheKnobThroughTheMapper)
{
    struct Case
    {
        const char* typed;
        double value; // the knob's value after Return; -1: unchanged
    };
    const Case cases[] = {
        { "2.5", 26.5 / 48.0 },
        { "2,5", 26.5 / 48.0 }, // the decimal comma reads as a point
        { "2.5 dB", 26.5 / 48.0 },
        { " -12,0 db ", 0.25 },
        { "-24", 0.0 },
        { "30", 1.0 }, // above the range: the top
        { "abc", -1 },
        { "", -1 },
        { "1,2,5", -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        LabelledKnob k;
        k.knob->setValue(0.75, juce::dontSendNotification);
        k.label.showEditor();
        ASSERT_NE(k.label.getCurrentTextEditor(), nullptr);
        EXPECT_EQ(k.label.getCurrentTextEditor()->getText(), "12.0") << "the editor starts from the bare number";
        k.type(c.typed);
        const double expected = c.value < 0 ? 0.75 : c.value;
        EXPECT_NEAR(k.knob->getValue(), expected, 1e-6);
        EXPECT_EQ(k.heard.changes, c.value < 0 ? 0 : 1) << "the mapper's value is told at once";
        EXPECT_FALSE(k.label.isVisible());
        EXPECT_EQ(k.label.getText(), Ostrum::juce_ext::toJuceString(k.label.getMapper().textWithUnitOf(static_cast<float>(expected))));
    }
}

TEST(ValueLabel, AFormatterOfTheViewNotifiesLater)
{
    LabelledKnob k;
    k.label.textToValue = [](const juce::String& text) { return text.getFloatValue() / 100.0f; };
    k.label.showEditor();
    k.label.getCurrentTextEditor()->setText("12.5", false);
    k.label.textEditorReturnKeyPressed(*k.label.getCurrentTextEditor());
    EXPECT_EQ(k.knob->getValue(), 0.125);
    EXPECT_EQ(k.heard.changes, 0);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return k.heard.changes == 1; }));

    // Escape sets nothing.
    k.label.showEditor();
    k.label.getCurrentTextEditor()->setText("90", false);
    k.label.textEditorEscapeKeyPressed(*k.label.getCurrentTextEditor());
    EXPECT_FALSE(k.label.isBeingEdited());
    UiHarness::dispatchPendingMessages();
    EXPECT_EQ(k.knob->getValue(), 0.125);
    EXPECT_EQ(k.heard.changes, 1);
}

TEST(ValueLabel, ShowsTheMapperTextOnlyWhenTheKnobTellsIt)
{
    LabelledKnob k;
    k.knob->setValue(0.0, juce::sendNotificationSync);
    EXPECT_EQ(k.label.getText(), "-24.0 dB");
    k.knob->setValue(1.0, juce::sendNotificationSync);
    EXPECT_EQ(k.label.getText(), "24.0 dB");

    // A silent refresh leaves the text; a drag shows the label with the value and hides it after.
    k.knob->setValue(0.5, juce::dontSendNotification);
    EXPECT_EQ(k.label.getText(), "24.0 dB");
    k.label.setVisible(false);
    k.label.sliderDragStarted(k.knob.get());
    EXPECT_TRUE(k.label.isVisible());
    EXPECT_EQ(k.label.getText(), "0 dB");
    k.label.sliderDragEnded(k.knob.get());
    EXPECT_FALSE(k.label.isVisible());

    // A text change told to the label hides it, unless it is always shown.
    k.label.setVisible(true);
    k.label.setText("x", juce::sendNotificationSync);
    EXPECT_FALSE(k.label.isVisible());
    k.label.alwaysVisible = true;
    k.label.setVisible(true);
    k.label.setText("y", juce::sendNotificationSync);
    k.label.sliderDragStarted(k.knob.get());
    k.label.sliderDragEnded(k.knob.get());
    k.type("3");
    EXPECT_TRUE(k.label.isVisible());
    EXPECT_EQ(k.label.getText(), "3.0 dB");

    // The mouse leaving the knob hides a label (not while it is edited); the wheel shows it.
    k.label.alwaysVisible = false;
    const juce::MouseEvent at(juce::Desktop::getInstance().getMainMouseSource(), { 5, 5 }, {}, 0, 0, 0, 0, 0, k.knob.get(), k.knob.get(),
                              juce::Time(), { 5, 5 }, juce::Time(), 0, false);
    k.knob->mouseExit(at);
    EXPECT_FALSE(k.label.isVisible());
    k.knob->mouseWheelMove(at, juce::MouseWheelDetails{ 0.0f, 0.1f, false, false, false });
    EXPECT_TRUE(k.label.isVisible());
    k.label.showEditor();
    k.knob->mouseExit(at);
    EXPECT_TRUE(k.label.isVisible() && k.label.isBeingEdited());
}

TEST(ValueLabel, AttachingAMapperReplacesAFormatterAndKeepsItsOwnCopy)
{
    LabelledKnob k;
    k.label.valueToText = [](float v) { return "formatted " + juce::String(v); };
    k.knob->setValue(0.5, juce::sendNotificationSync);
    EXPECT_EQ(k.label.getText(), "formatted 0.5");
    {
        // The footer's gate: "OFF" at the bottom, then -92..0 dB. The label keeps a copy.
        Ostrum::Array<Ostrum::ParameterRangeSlice<float>*> slices;
        slices.add(new Ostrum::LabeledParameterRangeSlice<float>(0.0f, 1e-9f, str("OFF")));
        slices.add(
            new Ostrum::NumericParameterRangeSlice<float>(1e-9f, 1.0f, Ostrum::ParameterRange(-92.0f, 0.0f), str("dB"), str("%.1f")));
        Ostrum::GenericParameter<float> gate(str("ParameterTextToValueMapper"), 0.5f, slices);
        gate.unitText = str("dB");
        k.knob->attachValueLabel(&k.label, gate);
    }
    EXPECT_FALSE(k.label.valueToText);
    EXPECT_EQ(k.label.getText(), "-46.0 dB") << "the mapper's text at once";
    EXPECT_EQ(Ostrum::juce_ext::toJuceString(k.label.getMapper().name), "ParameterTextToValueMapper");
    EXPECT_EQ(k.label.getMapper().defaultValue, 0.5f);
    k.knob->setValue(0.0, juce::sendNotificationSync);
    EXPECT_EQ(k.label.getText(), "OFF");
    k.type("-92 dB");
    EXPECT_NEAR(k.knob->getValue(), 1e-9, 1e-12);
    EXPECT_EQ(k.label.getText(), "-92.0 dB");
}

TEST(ValueLabel, TheLabelAndItsKnobMayGoInEitherOrder)
{
    auto label = std::make_unique<KnobListeningValueLabel>();
    auto knob = std::make_unique<FilmStripKnob>(juce::Image(), 1, false, "knob");
    knob->attachValueLabel(label.get(), Ostrum::ParameterTextToValueMapper(0.0f, 10.0f, 0, 1, str("")));
    label.reset();
    knob->setValue(0.3, juce::sendNotificationSync);
    knob->mouseWheelMove(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0, knob.get(), knob.get(),
                                          juce::Time(), {}, juce::Time(), 0, false),
                         juce::MouseWheelDetails{ 0.0f, 0.1f, false, false, false });
    EXPECT_EQ(knob->getValueLabel(), nullptr);

    label = std::make_unique<KnobListeningValueLabel>();
    knob->setValueLabel(label.get());
    knob.reset();
    EXPECT_EQ(label->getAttachedSlider(), nullptr);
}

TEST(AutoResizableLabel, TheFontFollowsTheHeight)
{
    AutoResizableLabel caption("caption", "INPUT");
    caption.setSize(80, 25);
    caption.setTypefaceAndHeightRatio(juce::Font().getTypefacePtr(), 0.52f);
    EXPECT_EQ(caption.getFont().getHeight(), 13.0f);
    caption.setSize(80, 50);
    EXPECT_EQ(caption.getFont().getHeight(), 26.0f);
    caption.setEditable(true);
    caption.showEditor();
    caption.setSize(60, 20);
    ASSERT_NE(caption.getCurrentTextEditor(), nullptr);
    EXPECT_EQ(caption.getCurrentTextEditor()->getBounds(), caption.getLocalBounds());
    EXPECT_FLOAT_EQ(caption.getFont().getHeight(), 10.4f);
}
