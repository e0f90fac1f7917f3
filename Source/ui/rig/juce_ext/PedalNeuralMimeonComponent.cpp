/*
 * Draws one of three stomp slots on the common pedal face and adds a clickable trace name. One row
 * of the slot table supplies the host parameters for the base class's controls, and also the
 * metadata key and browser tab used later. The metadata string under that key is the shared state:
 * refreshView turns it into the name, a click uses it to pick the browser's selection, and removal
 * overwrites it. The menu and the confirmation answer through callbacks, so each checks that the
 * face still exists.
 */
#include "Source/ui/rig/juce_ext/PedalNeuralMimeonComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/browsers/juce_ext/MetadataText.h"
#include "Source/ui/platform/juce_ext/DesktopServices.h"
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"

namespace
{
// Each row follows Slot's member order: status, gain, volume, tone1, tone2, tone3, then the
// metadata key and the browser tab. The tab counts from 1 while the row index counts from 0, so
// slot index 1 has status 168 and tab 2.
const std::array<PedalNeuralMimeonComponent::Slot, 3> slots{ {
    { 162, 163, 164, 165, 166, 167, "MimeonStomp1Trace", 1 },
    { 168, 169, 170, 171, 172, 173, "MimeonStomp2Trace", 2 },
    { 174, 175, 176, 177, 178, 179, "MimeonStomp3Trace", 3 },
} };

// The order of the controls sets the index that getControl and getValueLabel take. It is not the
// order in Slot: tone1 sits rightmost and comes last, at index 4.
PedalDescription describeSlot(const PedalNeuralMimeonComponent::Slot& slot)
{
    // A knob position of 0.55 reads as 5.5.
    const PedalValueText zeroToTen = PedalValueText::mapped(0.0f, 10.0f, 1);
    PedalDescription face;
    face.background = "PedalMimeon3Knobs.png"; // the design size; the face draws the five-knob picture
    face.statusParameter = slot.status;
    face.led.centre = { 1, 33 };
    face.controls = {
        pedalKnob(slot.gain, zeroToTen, 39, 64),           pedalKnob(slot.volume, zeroToTen, -38, 64),
        pedalKnob(slot.tone2, zeroToTen, -43, 150, 0.26f), pedalKnob(slot.tone3, zeroToTen, 0, 150, 0.26f),
        pedalKnob(slot.tone1, zeroToTen, 45, 150, 0.26f),
    };
    return face;
}

const char* const removeTraceQuestion = "Are you sure you want to remove the current Trace from this Mimeon Stomp?";
} // namespace

const PedalNeuralMimeonComponent::Slot& PedalNeuralMimeonComponent::slotOf(int slotIndex)
{
    // An index outside the table picks the nearest slot: -1 gives the first and 7 the last. The
    // reference stays valid because the table is static.
    return slots[static_cast<size_t>(juce::jlimit(0, 2, slotIndex))];
}

// The base is built from the slot before this class's members exist, so slotOf clamps the raw
// index itself. slotIndex repeats the same clamp to agree with it.
PedalNeuralMimeonComponent::PedalNeuralMimeonComponent(Ostrum::juce_ext::AudioApplication& processor,
                                                       RigvaleBrowsers::BrowserHost* browserHost, int index, const juce::String& name)
    : PedalView(processor, name, describeSlot(slotOf(index)))
    , host(browserHost)
    , slotIndex(juce::jlimit(0, 2, index))
    , slot(slotOf(index))
    , picture(RigvaleResourceLoader::getImage("PedalMimeon5Knobs.png"))
{
    // The size must be set before the first placement, which records it as the name's design size.
    traceName.setSize(130, 17);
    traceName.setLookAndFeel(&RigvaleAltLargeTextButtonLookAndFeel::getInstance());
    traceName.setColour(juce::TextButton::textColourOffId, juce::Colour(0xffd0d0d0));
    traceName.setColour(juce::ComboBox::outlineColourId, juce::Colour(0x00ffffff));
    traceName.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff000000));
    // The face takes the clicks: it tells a right-click from any other on release.
    traceName.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(traceName, -1);
    // The base laid the face out while it was built, before the name existed.
    layoutComponents();
}

PedalNeuralMimeonComponent::~PedalNeuralMimeonComponent() { traceName.setLookAndFeel(nullptr); }

void PedalNeuralMimeonComponent::paint(juce::Graphics& g)
{
    // The base's paint is not called, so its three-knob picture gives the face its size but is not
    // drawn.
    if (picture.isValid())
        g.drawImage(picture, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void PedalNeuralMimeonComponent::layoutComponents()
{
    // The name is placed after the base's own controls. The check matters because placeControl
    // uses the resize helper without testing it.
    PedalView::layoutComponents();
    if (getResizeHelper() != nullptr && getResizeHelper()->getDesignWidth() > 0)
        placeControl(traceName, { 0, 112 }, 1.0f);
}

bool PedalNeuralMimeonComponent::slotHoldsTrace() const
{
    // A value that is missing, not a string or an empty string counts as no trace; the empty
    // string is what removeTrace stores.
    const Ostrum::Variant& value = getApplication().getProgramMetadata(Ostrum::String::fromUTF8(slot.traceKey));
    return value.isString() && !value.getString().isEmpty();
}

void PedalNeuralMimeonComponent::refreshView()
{
    PedalView::refreshView();
    // Without a host the name stays at the empty text even when the slot holds a trace, because
    // the host supplies the program's name.
    juce::String text = emptyName;
    if (host != nullptr && slotHoldsTrace())
        text = host->getTraceProgramForKey(Ostrum::String::fromUTF8(slot.traceKey)).name.toJuceString();
    if (traceName.getButtonText() != text)
        traceName.setButtonText(text);
}

int PedalNeuralMimeonComponent::menuItemHeight() const
{
    // The height follows the face's width and is cut to whole pixels: at 1.25 times the design
    // width it is 27 (27.5 cut). Without a design width it is 22.
    const auto* helper = getResizeHelper();
    const double ratio =
        helper != nullptr && helper->getDesignWidth() > 0 ? getWidth() / static_cast<double>(helper->getDesignWidth()) : 1.0;
    return static_cast<int>(ratio * 22.0);
}

juce::PopupMenu PedalNeuralMimeonComponent::makeTraceMenu() const
{
    juce::PopupMenu menu;
    // On an empty slot the item still shows but is disabled.
    menu.addItem(removeTraceItem, juce::translate("Remove Trace"), slotHoldsTrace(), false);
    return menu;
}

void PedalNeuralMimeonComponent::mouseUp(const juce::MouseEvent& event)
{
    // The name button lets clicks through, so the event arrives in the face's coordinates and is
    // converted before the hit test.
    const auto inButton = event.getEventRelativeTo(&traceName).position;
    if (!traceName.getLocalBounds().toFloat().contains(inButton))
        return;
    if (event.mods.isRightButtonDown())
    {
        // The menu returns at once and answers later, when the face may have been deleted; the
        // safe pointer is null by then. A right-click needs no host.
        juce::Component::SafePointer<PedalNeuralMimeonComponent> face(this);
        makeTraceMenu().showMenuAsync(juce::PopupMenu::Options().withMousePosition().withStandardItemHeight(menuItemHeight()),
                                      [face](int result) {
                                          if (face != nullptr)
                                              face->traceMenuChosen(result);
                                      });
        return;
    }
    if (host == nullptr)
        return;
    // The browser is opened on the slot's tab before the selection is made. An empty slot passes
    // an empty uuid instead of skipping the call.
    host->showTraceBrowser(true, slot.browserTab);
    juce::String uuid;
    if (slotHoldsTrace())
        uuid = RigvaleBrowsers::metadataText(
            host->getTraceProgramForKey(Ostrum::String::fromUTF8(slot.traceKey)).metadataValue(Ostrum::String::fromUTF8("TraceUuid")));
    host->selectTraceInBrowser(uuid);
}

void PedalNeuralMimeonComponent::traceMenuChosen(int result)
{
    // A menu closed without a choice answers 0 and stops here.
    if (result != removeTraceItem)
        return;
    juce::Component::SafePointer<PedalNeuralMimeonComponent> face(this);
    const auto options = juce::MessageBoxOptions()
                             .withIconType(juce::MessageBoxIconType::NoIcon)
                             .withTitle(juce::translate("Warning"))
                             .withMessage(juce::translate(removeTraceQuestion))
                             .withButton(juce::translate("OK"))
                             .withButton(juce::translate("Cancel"))
                             .withAssociatedComponent(getTopLevelComponent());
    // The slot is emptied on answer 1 alone, and only if the face still exists.
    DesktopServices::get().showMessageBox(options, [face](int answer) {
        if (face != nullptr && answer == 1)
            face->removeTrace();
    });
}

void PedalNeuralMimeonComponent::removeTrace()
{
    // The key is kept with an empty string, and the next refresh then shows the empty name.
    getApplication().setProgramMetadataUndoable(Ostrum::String::fromUTF8(slot.traceKey), Ostrum::Variant::fromString(Ostrum::String()));
}
