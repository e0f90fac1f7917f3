// The dual cabinet view: which controls a slot's status and mode enable, the status buttons as a
// pair over the mode and the status, the balance shares, the level text on two lines, the
// pointers' frames and sizes, the second pointer's learn menu and reset, and the internal chooser
// with its microphone pictures.
#include "Source/content/RigvaleResourceLoader.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/ui/rig/juce_ext/CabinetV2View.h"
#include "tests/ui/harness/FakeRigProcessor.h"

#include "framework/core/juce_ext/JuceString.h"

#include <gtest/gtest.h>

using UiHarness::FakeRigProcessor;

namespace
{
// Writes down each learn request instead of acting on it. Only the scope and the target are kept,
// in that order, so "1 52" means scope 1, target 52.
class LearningProcessor : public FakeRigProcessor
{
public:
    void armMidiLearn(int32_t scope, int32_t target, float, float, const Ostrum::Variant&, bool,
                      std::optional<Ostrum::MidiBindingMessage>) override
    {
        armed.add(juce::String(scope) + " " + juce::String(target));
    }
    juce::StringArray armed;
};

// Fixed answers for what the view asks of its page. The cabinet names are deliberately out of
// order, so the chooser's own sorting shows in the test.
class Services : public AmpPageServices
{
public:
    bool isCabinetlessAmpTrace() override { return true; }
    juce::StringArray getCabinetNames() override { return { "Cab 10", "Cab 9 U87", "1x12 D112 57" }; }
    const Ostrum::Program& getTraceProgramForKey(const Ostrum::String&) override { return trace; }
    void showTraceBrowser(int, const juce::String&) override {}
    // Handed out by reference for any key, so it has to be a member that lives as long as the view
    // using it.
    Ostrum::Program trace{ Ostrum::String::fromUTF8("T"), 0, Ostrum::String::fromUTF8("Trace") };
};

class View : public CabinetV2View
{
public:
    using CabinetV2View::CabinetV2View;
    // The slots whose learn menu was asked for, in order.
    juce::Array<int> menus;

protected:
    // Takes the place of the real menu, so no popup waits for a user. The test then passes the
    // menu's results to positionLearnMenuFinished itself.
    void showPositionLearnMenu(int slot) override { menus.add(slot); }
};

// A view at full page size on its own processor and services. Each test or case builds a new one,
// so no parameter or mode carries over.
struct Dual
{
    Dual()
    {
        view.setSize(980, 637);
        // Becoming visible is what fills the internal chooser, so a test can rely on its items
        // straight after construction.
        view.setVisible(true);
    }

    // Slots count from 1 while the key array counts from 0. A null mode stores an empty string,
    // which is the case of a slot where no mode was chosen.
    void setMode(int slot, const Ostrum::String* mode)
    {
        const auto& k = RigvaleProcessorKeys::get();
        processor.setProgramMetadata(k.cabIRModes[slot - 1],
                                     mode != nullptr ? Ostrum::Variant::fromString(*mode) : Ostrum::Variant::fromUTF8(""));
    }
    juce::String mode(int slot)
    {
        return Ostrum::juce_ext::toJuceString(processor.getProgramMetadata(RigvaleProcessorKeys::get().cabIRModes[slot - 1]).getString());
    }

    // The view takes the processor and the services by reference, so both are declared before it
    // and outlive it.
    LearningProcessor processor;
    Services services;
    View view{ processor, services };
};
} // namespace

TEST(DualCabinetView, StatusAndModeEnableTheSlotsControls)
{
    const auto& k = RigvaleProcessorKeys::get();
    struct Case
    {
        const char* what;
        float status1, status2;
        // Points into the shared key table, which outlives the cases; null means no mode is
        // stored.
        const Ostrum::String* mode1;
        bool internalLit, externalLit, cabinetControls, fileControls, slotControls, balance;
    };
    // A status button is lit only while its slot is on, and a slot without a mode counts as
    // external. The mode then decides between the cabinet's controls and the file's controls. The
    // balance looks at both slots: it stays enabled in the fourth case because slot 2 is on, and
    // goes dead only when both are off.
    const Case cases[] = {
        { "on, external", 1.0f, 0.0f, &k.cabIRModeExternal, false, true, false, true, true, true },
        { "on, internal", 1.0f, 0.0f, &k.cabIRModeInternal, true, false, true, false, true, true },
        { "on, no mode: external", 1.0f, 0.0f, nullptr, false, true, false, true, true, true },
        { "off, other slot on", 0.0f, 1.0f, &k.cabIRModeInternal, false, false, false, false, false, true },
        { "both off", 0.0f, 0.0f, &k.cabIRModeInternal, false, false, false, false, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Dual d;
        d.processor.automate("CabStatus", c.status1);
        d.processor.automate("Cab2Status", c.status2);
        d.setMode(1, c.mode1);
        // Parameters and metadata reach the controls through the refresh, so it comes after all
        // three settings and before any check.
        d.view.refreshView();
        auto& slot = d.view.getSlot(1);
        EXPECT_EQ(slot.internalStatus->getToggleState(), c.internalLit);
        EXPECT_EQ(slot.externalStatus->getToggleState(), c.externalLit);
        // The casts give parts of different types one common pointer type for the list. These
        // parts are also dimmed to 0.4 when disabled, while the boxes and arrows below are checked
        // for their enabled state alone.
        for (juce::Component* part : { static_cast<juce::Component*>(slot.knobs[CabinetV2View::distance].get()),
                                       static_cast<juce::Component*>(slot.knobs[CabinetV2View::angle].get()),
                                       static_cast<juce::Component*>(slot.pointer.get()), static_cast<juce::Component*>(&slot.speaker) })
        {
            EXPECT_EQ(part->isEnabled(), c.cabinetControls);
            EXPECT_NEAR(part->getAlpha(), c.cabinetControls ? 1.0f : 0.4f, 0.01f);
        }
        EXPECT_EQ(slot.internalBox.isEnabled(), c.cabinetControls);
        EXPECT_EQ(slot.internalArrows->isEnabled(), c.cabinetControls);
        EXPECT_EQ(slot.externalBox.isEnabled(), c.fileControls);
        EXPECT_EQ(slot.externalArrows->isEnabled(), c.fileControls);
        // These work on the slot's sound whichever mode it is in, so they need only the slot to be
        // on.
        for (juce::Component* part :
             { static_cast<juce::Component*>(slot.knobs[CabinetV2View::resonance].get()),
               static_cast<juce::Component*>(slot.knobs[CabinetV2View::lowPass].get()),
               static_cast<juce::Component*>(slot.levelSlider.get()), static_cast<juce::Component*>(slot.phaseButton.get()) })
            EXPECT_EQ(part->isEnabled(), c.slotControls);
        EXPECT_EQ(slot.captions[CabinetV2View::distance]->isEnabled(), c.cabinetControls);
        EXPECT_EQ(slot.levelText->isEnabled(), c.slotControls);
        // The status button stays enabled in every case, also with the slot off, because it is the
        // way to turn the slot on again.
        EXPECT_TRUE(slot.internalStatus->isEnabled());
        EXPECT_EQ(d.view.getBalanceSlider().isEnabled(), c.balance);
        EXPECT_EQ(d.view.getBalanceText(1).isEnabled(), c.balance);
    }
}

TEST(DualCabinetView, StatusButtonsActAsAPair)
{
    const auto& k = RigvaleProcessorKeys::get();
    Dual d;
    d.processor.automate("CabStatus", 0.0f);
    d.setMode(1, &k.cabIRModeExternal);
    d.view.refreshView();
    // Drops the events made by the setup, so the lines compared below come from the click alone.
    d.processor.clearEvents();
    auto& slot = d.view.getSlot(1);

    // The dark internal button of a slot that is off: the internal mode (one undo step), then on.
    slot.internalStatus->setToggleState(true, juce::dontSendNotification);
    // A real click flips the button's toggle state before its listeners are called, so the test
    // sets the state first and then calls the handler.
    d.view.buttonClicked(slot.internalStatus.get());
    // The order matters: the mode is stored before the slot is switched on, so it does not start
    // in the old mode. Parameter 50 is slot 1's status, and its change is wrapped in one begin/end
    // gesture for the host.
    EXPECT_EQ(d.processor.eventLines(),
              juce::StringArray({ "program MimeonAmpCabIRMode1 MimeonAmpCabIRModeInternal", "begin 50", "set 50 1.0000", "end 50" }));
    EXPECT_FALSE(slot.externalStatus->getToggleState());

    // The lit button again: off, the mode stays.
    d.processor.clearEvents();
    slot.internalStatus->setToggleState(false, juce::dontSendNotification);
    d.view.buttonClicked(slot.internalStatus.get());
    EXPECT_EQ(d.processor.eventLines(), juce::StringArray({ "begin 50", "set 50 0.0000", "end 50" }));
    EXPECT_EQ(d.mode(1), "MimeonAmpCabIRModeInternal");

    // The external button of a slot that is on internally: the mode changes, the status stays on.
    d.processor.automate("CabStatus", 1.0f);
    d.processor.clearEvents();
    // Both buttons are lit at this moment, as after a real click on the second one: the new one
    // has just flipped on and the old one is still on. The handler has to put the old one out.
    slot.externalStatus->setToggleState(true, juce::dontSendNotification);
    slot.internalStatus->setToggleState(true, juce::dontSendNotification);
    d.view.buttonClicked(slot.externalStatus.get());
    // There is no begin, set or end line here, since the status is already on and must not be
    // written again.
    EXPECT_EQ(d.processor.eventLines(), juce::StringArray({ "program MimeonAmpCabIRMode1 MimeonAmpCabIRModeExternal" }));
    EXPECT_FALSE(slot.internalStatus->getToggleState());
}

TEST(DualCabinetView, BalanceSharesLevelTextAndPointers)
{
    Dual d;
    // The balance b gives slot 1 the share 1 - b and slot 2 the share b, so 0.25 reads 75% and
    // 25%, and 1.0 leaves slot 1 with nothing.
    for (const auto& [balance, first, second] :
         { std::tuple{ 0.25f, "75%", "25%" }, std::tuple{ 0.5f, "50%", "50%" }, std::tuple{ 1.0f, "0%", "100%" } })
    {
        d.processor.automate("CabsBalance", balance);
        d.view.refreshView();
        EXPECT_EQ(d.view.getBalanceText(1).getText(), first);
        EXPECT_EQ(d.view.getBalanceText(2).getText(), second);
    }
    auto* level = d.processor.getHostParameter(FakeRigProcessor::indexOf("CabLevel"));
    // The expected text is the parameter's own text with each space turned into a line break, so
    // the test does not depend on the value itself.
    EXPECT_EQ(d.view.getSlot(1).levelText->getText(), level->getCurrentValueAsText().replaceCharacter(' ', '\n'));

    auto& pointer = *d.view.getSlot(2).pointer;
    // The width of one frame of the film strip before scaling; the sizes below are worked out from
    // it.
    const int natural = pointer.getFrameWidth();
    // The depth parameter sets the drawn size: 1.0 gives half the frame's width and 0.0 gives 0.45
    // of it.
    for (const auto& [z, scale] : { std::pair{ 1.0f, 0.5f }, std::pair{ 0.0f, 0.45f } })
    {
        d.processor.automate("Cab2MicZPosition", z);
        d.processor.automate("Cab2MicAngle", 1.0f);
        d.view.refreshView();
        EXPECT_EQ(pointer.getWidth(), juce::roundToInt(natural * scale));
        EXPECT_EQ(pointer.getFrameIndex(), 18); // the angle uses frames 0 to 18
    }
}

TEST(DualCabinetView, SecondPointerLearnsAndResetsItsOwnSlot)
{
    Dual d;
    // Moves the pointer off its centre, so the press below has to be found where the pointer now
    // is.
    d.processor.automate("Cab2MicXPosition", 0.7f);
    d.view.refreshView();
    d.processor.clearEvents();
    auto& pointer = *d.view.getSlot(2).pointer;
    // The middle of slot 2's pointer, so the press falls on that one and the menu must name slot
    // 2.
    const juce::Point<float> at = pointer.getBounds().getCentre().toFloat();

    juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f, 0.0f,
                           0.0f, 0.0f, &d.view, &d.view, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    d.view.mouseDown(press);
    d.view.mouseUp(press);
    EXPECT_EQ(d.view.menus, juce::Array<int>({ 2 }));
    // Results 1 and 2 concern parameter 51, and 3 and 4 concern parameter 52; within each pair the
    // odd result arms scope 0 and the even one scope 1.
    for (const int r : { 1, 2, 3, 4 })
        d.view.positionLearnMenuFinished(2, r);
    EXPECT_EQ(d.processor.armed, juce::StringArray({ "0 51", "1 51", "0 52", "1 52" }));

    // Resets four parameters of slot 2, each in a gesture of its own: 51 and 52 go to the middle,
    // 53 and 54 to zero.
    d.view.mouseDoubleClick(press);
    EXPECT_EQ(d.processor.eventLines(),
              juce::StringArray({ "begin 51", "set 51 0.5000", "end 51", "begin 52", "set 52 0.5000", "end 52", "begin 53", "set 53 0.0000",
                                  "end 53", "begin 54", "set 54 0.0000", "end 54" }));
}

TEST(DualCabinetView, InternalChooserStoresEachChoiceAndPicksItsMicrophone)
{
    Dual d;
    auto& slot = d.view.getSlot(1);
    // The checks below index into the list, so the test stops here if it was not filled.
    ASSERT_EQ(slot.internalBox.getNumItems(), 3); // filled when the view became visible
    EXPECT_EQ(slot.internalBox.getItemText(0), "1x12 D112 57");
    // Numbers inside the names are compared as numbers: "Cab 9" comes before "Cab 10", which plain
    // character order would put first.
    EXPECT_EQ(slot.internalBox.getItemText(1), "Cab 9 U87");
    d.processor.clearEvents();
    for (int i = 0; i < 2; ++i)
    {
        // The selection is set silently, so the events come only from the direct call below and
        // not also from the box's own notification.
        slot.internalBox.setSelectedItemIndex(1, juce::dontSendNotification);
        d.view.selectInternalCabinet(1); // the same name twice: two undo steps
    }
    EXPECT_EQ(d.processor.eventLines(),
              juce::StringArray({ "program MimeonAmpInternalCabIR1 Cab 9 U87", "program MimeonAmpInternalCabIR1 Cab 9 U87" }));
    const juce::Image u87 = RigvaleResourceLoader::getImage("KnobMicrophonePointerU87.png");
    // Compares the pixel data by identity, not pixel by pixel, so it relies on the loader handing
    // out the same shared image for the same name. The "U87" in the chosen cabinet's name is what
    // picks this picture.
    EXPECT_TRUE(slot.pointer->getFilmStrip().getPixelData() == u87.getPixelData());
}
