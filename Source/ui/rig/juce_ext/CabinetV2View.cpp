/*
 * Builds and runs a page with two cabinet slots mirrored around a balance control, where the
 * microphone is set by dragging a pointer over a picture of a speaker. Each slot owns ten
 * consecutive host parameters starting at firstParameter, while its mode and chosen cabinet name
 * are strings in the program's metadata. User actions write to those two stores; refreshView then
 * copies the host parameters and the mode back into the controls without notification, and
 * visibilityUpdated reloads the choosers and pointer pictures. The loops and buildSlot count slots
 * from 0, but getSlot, slotInternal, selectInternalCabinet, updateMicrophonePointer and the learn
 * menu count them from 1.
 */
#include "Source/ui/rig/juce_ext/CabinetV2View.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/processor/HostParameterTable.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/ui/rig/juce_ext/CabinetV1View.h"
#include "Source/ui/rig/juce_ext/HostParameterGesture.h"
#include "Source/ui/rig/juce_ext/MicrophoneGeometry.h"
#include "Source/ui/rig/juce_ext/RigPagePlacement.h"
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include "framework/core/juce_ext/JuceString.h"

namespace
{
namespace hp = RigvaleHostParameters;

// Positions below are in design units on a 980 by 637 page, and c, 490, is the centre line. Mouse
// positions have to be divided by the current scale before they can be compared with them.
constexpr int designWidth = 980, designHeight = 637, c = designWidth / 2;
constexpr float disabledAlpha = 0.4f;

// Offsets of a slot's host parameters from its X position.
enum Offset
{
    // These are added to firstParameter, so their order must follow the numbering of the host
    // parameters: with X at n, the level is n + 7 and the status n + 9. Inserting or moving an
    // entry shifts each one after it.
    xOffset,
    yOffset,
    zOffset,
    angleOffset,
    resonanceOffset,
    highPassOffset,
    lowPassOffset,
    levelOffset,
    phaseOffset,
    statusOffset
};

// One knob of a slot. The start, end, decimals and unit shape the read-out text; the knob's own
// parameter still runs from 0 to 1, as its MIDI learn target shows.
struct KnobSpot
{
    int offset;
    const char* caption;
    float start, end;
    int decimals;
    const char* unit;
    int y; // the caption 21 units below, the read-out 30 above
};
// The entries must stay in the order of the Knob enum, because refreshView picks knobs by names
// such as distance or resonance while buildSlot fills them by position in this table. The order on
// screen comes from y alone: resonance is third here but lowest on the page, at 604.
constexpr KnobSpot knobSpots[CabinetV2View::knobsPerSlot] = {
    { zOffset, "DISTANCE", 0.0f, 100.0f, 0, "%", 404 },       { angleOffset, "ANGLE", 0.0f, 45.0f, 0, "\xc2\xb0", 454 },
    { resonanceOffset, "RESO", 0.0f, 100.0f, 0, "%", 604 },   { highPassOffset, "HIPASS", 10.0f, 400.0f, 0, "Hz", 504 },
    { lowPassOffset, "LOPASS", 6.0f, 22.05f, 1, "KHz", 554 },
};

// The two speaker faces, 250 units across around (225, 590) and (754, 590).
constexpr SpeakerFace faces[2] = { { 100.0f, 465.0f, 250.0f }, { 629.0f, 465.0f, 250.0f } };
// These must agree with the faces above, where 100 + 250 / 2 = 225 and 629 + 250 / 2 = 754.
// Otherwise the pointer would move over a different area from the one where the speaker is drawn.
constexpr int speakerX[2] = { 225, 754 };
constexpr int knobX[2] = { c - 40, c + 40 };
constexpr int sideX[2] = { 24, designWidth - 24 };
constexpr int statusX[2] = { 40, 939 }, arrowsX[2] = { 75, 904 }, chooserX[2] = { 225, 754 };
constexpr int internalRowY = 364, externalRowY = 389;

// With fades false the alpha is left as it was, so such a part changes its enabled state alone.
// With fades true the full alpha comes back when the part is enabled again.
void setUsable(juce::Component& component, bool enabled, bool fades)
{
    component.setEnabled(enabled);
    if (fades)
        component.setAlpha(enabled ? 1.0f : disabledAlpha);
}

// Learns over the parameter's whole range from 0 to 1, the same range that
// positionLearnMenuFinished passes when it arms the X or Y position.
MidiLearnTarget targetOf(int parameter) { return { parameter, 0.0f, 1.0f, {}, false }; }

/** The power or phase icon, off in the text colour and on in the accent. */
void setIcons(juce::DrawableButton& button, const char* icon, juce::Colour off, juce::Colour on)
{
    // If the icon can't be loaded, the button keeps the images it already has. The icon is fetched
    // anew for each theme, since a drawing that has been recoloured has no black left to replace.
    if (auto drawing = RigvaleResourceLoader::getDrawable(icon))
    {
        // The copy has to be made while the drawing is still black; taken after the first
        // replacement, it would keep the off colour in the on state too.
        auto lit = drawing->createCopy();
        drawing->replaceColour(juce::Colour(0xff000000), off);
        lit->replaceColour(juce::Colour(0xff000000), on);
        // The fifth argument is the normal image for the toggled-on state. DrawableButton keeps
        // its own copies, so both drawings may go when this scope ends.
        button.setImages(drawing.get(), nullptr, nullptr, nullptr, lit.get());
    }
}
} // namespace

// The controls must exist before the layout and the theme run, because applyTheme reaches into
// both slots and the balance slider without checking them for null.
CabinetV2View::CabinetV2View(Ostrum::juce_ext::AudioApplication& processor, AmpPageServices& pageServices)
    : AudioApplicationEditor(processor, "CabinetV2View"), services(pageServices)
{
    for (int i = 0; i < 2; ++i)
    {
        slots[static_cast<size_t>(i)] = std::make_unique<Slot>();
        buildSlot(*slots[static_cast<size_t>(i)], i);
    }
    balanceSlider = std::make_unique<SliderMidiAware>(juce::Slider::LinearHorizontal, juce::String());
    attachKnobToParameter(balanceSlider.get(), hp::cabsBalance, -1);
    balanceSlider->setSize(200, 20);
    balanceSlider->setMidiLearnTarget(&processor, targetOf(hp::cabsBalance));
    for (auto& text : balanceTexts)
    {
        text = std::make_unique<AutoResizableLabel>(juce::String(), juce::String());
        text->setSize(50, 20);
        text->setTypefaceAndHeightRatio(RigvaleLookAndFeel::getRegularTypeface(), 0.73f);
        text->setMinimumHorizontalScale(1.0f);
        text->setJustificationType(juce::Justification::centred);
        addAndMakeVisible(*text);
    }

    setOpaque(false);
    setDesignSize(designWidth, designHeight);
    layoutComponents();
    applyTheme();
}

// The body of the destructor runs before the members are destroyed, so the buttons still exist
// here and can let go of the look-and-feel that buildSlot gave them.
CabinetV2View::~CabinetV2View()
{
    // The buttons borrow a shared look-and-feel.
    for (auto& slot : slots)
        for (juce::Button* b :
             { static_cast<juce::Button*>(slot->phaseButton.get()), static_cast<juce::Button*>(slot->internalStatus.get()),
               static_cast<juce::Button*>(slot->externalStatus.get()) })
            b->setLookAndFeel(nullptr);
}

// Creates the controls of one slot, with index 0 for the left and 1 for the right. Sizes are set
// here and positions later in layoutComponents; colours and button icons come from applyTheme.
void CabinetV2View::buildSlot(Slot& slot, int index)
{
    auto& application = this->application;
    const auto& keys = RigvaleProcessorKeys::get();
    // This has to come before the first call of parameter(), since every attachment and learn
    // target below is worked out from it.
    slot.firstParameter = index == 0 ? hp::cabMicXPosition : hp::cab2MicXPosition;

    const juce::Image speaker = RigvaleResourceLoader::getImage("CabSpeakerFull.png");
    slot.speaker.setImage(speaker, juce::RectanglePlacement(juce::RectanglePlacement::centred));
    // Neither the speaker nor the pointer takes clicks, so a press on them lands on the view,
    // whose mouse methods find the slot themselves.
    slot.speaker.setInterceptsMouseClicks(false, false);
    slot.speaker.setSize(static_cast<int>(static_cast<float>(speaker.getWidth()) * 0.33f),
                         static_cast<int>(static_cast<float>(speaker.getHeight()) * 0.33f));
    addAndMakeVisible(slot.speaker);

    for (int k = 0; k < knobsPerSlot; ++k)
    {
        const KnobSpot& spot = knobSpots[k];
        auto& knob = slot.knobs[static_cast<size_t>(k)];
        knob = std::make_unique<FilmStripKnob>(RigvaleLookAndFeel::getInstance().getKnobFooterImage(), 111, false, juce::String());
        auto& label = slot.labels[static_cast<size_t>(k)];
        label = std::make_unique<KnobListeningValueLabel>();
        knob->attachValueLabel(
            label.get(), Ostrum::ParameterTextToValueMapper(spot.start, spot.end, 0, spot.decimals, Ostrum::String::fromUTF8(spot.unit)));
        attachKnobToParameter(knob.get(), slot.parameter(spot.offset), -1);
        // The read-out is added hidden, while the caption below is visible from the start. The two
        // need the same room: the read-out of the knob at 454 sits at 424, and the caption of the
        // knob at 404 sits at 425.
        addChildComponent(*label);
        knob->setMidiLearnTarget(&application, targetOf(slot.parameter(spot.offset)));

        auto& caption = slot.captions[static_cast<size_t>(k)];
        caption = std::make_unique<AutoResizableLabel>(juce::String(), spot.caption);
        caption->setSize(100, 20);
        caption->setTypefaceAndHeightRatio(RigvaleLookAndFeel::getBoldTypeface(), 0.65f);
        caption->setMinimumHorizontalScale(1.0f);
        caption->setJustificationType(juce::Justification::centred);
        caption->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(*caption);
    }

    slot.levelSlider = std::make_unique<SliderMidiAware>(juce::Slider::LinearVertical, juce::String());
    attachKnobToParameter(slot.levelSlider.get(), slot.parameter(levelOffset), -1);
    slot.levelSlider->setSize(20, 180);
    slot.levelSlider->setMidiLearnTarget(&application, targetOf(slot.parameter(levelOffset)));
    slot.levelText = std::make_unique<AutoResizableLabel>(juce::String(), juce::String());
    slot.levelText->setSize(50, 40);
    slot.levelText->setTypefaceAndHeightRatio(RigvaleLookAndFeel::getRegularTypeface(), 0.37f);
    slot.levelText->setMinimumHorizontalScale(1.0f);
    slot.levelText->setJustificationType(juce::Justification::centred);
    addAndMakeVisible(*slot.levelText);

    slot.phaseButton = std::make_unique<DrawableButtonMidiAware>(index == 0 ? "buttonPhase" : "buttonPhase2");
    attachButtonToParameter(slot.phaseButton.get(), slot.parameter(phaseOffset), -1);
    slot.phaseButton->setTooltip(TRANS("Invert phase"));
    slot.phaseButton->setMidiLearnTarget(&application, targetOf(slot.parameter(phaseOffset)));

    slot.pointer =
        std::make_unique<FilmStripKnob>(RigvaleResourceLoader::getImage("KnobMicrophonePointerSM57Tilted.png"), 45, false, juce::String());
    addAndMakeVisible(*slot.pointer);
    slot.pointer->setInterceptsMouseClicks(false, false);

    slot.internalStatus = std::make_unique<DrawableButtonMidiAware>(index == 0 ? "buttonInternalIRStatus" : "buttonInternalIRStatus2");
    slot.externalStatus = std::make_unique<DrawableButtonMidiAware>(index == 0 ? "buttonExternalIRStatus" : "buttonExternalIRStatus2");
    // Both status buttons share a single on/off parameter and the mode is kept in the metadata, so
    // they are not attached to the parameter like the phase button. buttonClicked does the work
    // instead. A MIDI learn on either one reaches the on/off parameter and not the mode.
    for (DrawableButtonMidiAware* status : { slot.internalStatus.get(), slot.externalStatus.get() })
    {
        addButton(status, -1);
        status->setMidiLearnTarget(&application, targetOf(slot.parameter(statusOffset)));
    }
    for (DrawableButtonMidiAware* b : { slot.phaseButton.get(), slot.internalStatus.get(), slot.externalStatus.get() })
    {
        b->setEdgeIndent(0);
        // JUCE flips the toggle state before it reports the click, so buttonClicked sees the state
        // the user has just asked for.
        b->setClickingTogglesState(true);
        b->setSize(20, 20);
        b->setLookAndFeel(&RigvaleAltTextButtonLookAndFeel::getInstance());
    }

    const juce::String number(index + 1);
    for (juce::ComboBox* box : { &slot.internalBox, &slot.externalBox })
    {
        addAndMakeVisible(*box);
        box->setSize(250, 20);
    }
    slot.internalBox.setTooltip(TRANS("Internal cabinet") + " " + number);
    slot.externalBox.setTooltip(TRANS("External impulse response") + " " + number);
    // The index is turned into the slot number that selectInternalCabinet expects. Capturing this
    // is sound because the box belongs to a slot that the view owns.
    slot.internalBox.onChange = [this, index] { selectInternalCabinet(index + 1); };
    slot.internalArrows = std::make_unique<ComboBoxCycleButtons>(slot.internalBox);
    slot.externalArrows = std::make_unique<ComboBoxCycleButtons>(slot.externalBox);
    for (ComboBoxCycleButtons* arrows : { slot.internalArrows.get(), slot.externalArrows.get() })
    {
        addAndMakeVisible(*arrows);
        arrows->setSize(40, 20);
    }
    // The chooser is given references to the box and the arrows, so it must not outlive them. Slot
    // declares it after both, which means it is destroyed before them; keep that order when adding
    // members.
    slot.externalChooser =
        std::make_unique<ExternalIRChooser>(application, keys.externalCabIRs[index], slot.externalBox, *slot.externalArrows);
}

// The status is a float parameter, so 0.5 and above counts as on. buttonClicked uses the same
// limit when it decides whether the slot still has to be switched on.
bool CabinetV2View::slotOn(const Slot& slot) const { return application.getHostParameterValue(slot.parameter(statusOffset)) >= 0.5f; }

// Takes slot 1 or 2. A mode that is absent or not a string counts as external, so a slot that is
// switched on before a mode was stored shows its external button lit.
bool CabinetV2View::slotInternal(int slot)
{
    const auto& keys = RigvaleProcessorKeys::get();
    const Ostrum::Variant& mode = application.getProgramMetadata(keys.cabIRModes[slot - 1]);
    return mode.isString() && mode.getString() == keys.cabIRModeInternal;
}

void CabinetV2View::applyTheme()
{
    const bool dark = RigvaleLookAndFeel::getInstance().isDarkMode();
    const juce::Colour text(dark ? 0xffffffff : 0xff000000), panel(dark ? 0xff161616 : 0xffb6b6b6);
    const juce::Colour accent(dark ? 0xff43fe65 : 0xff8216b1), faint(dark ? 0xff959595 : 0xff6b6b6b);
    const juce::Colour outline = text.withAlpha(static_cast<juce::uint8>(0x80));
    for (auto& slot : slots)
    {
        for (juce::ComboBox* box : { &slot->internalBox, &slot->externalBox })
        {
            box->setColour(juce::ComboBox::backgroundColourId, panel);
            box->setColour(juce::ComboBox::textColourId, text);
            box->setColour(juce::ComboBox::arrowColourId, text);
            box->setColour(juce::ComboBox::focusedOutlineColourId, text);
            box->setColour(juce::ComboBox::outlineColourId, outline);
        }
        for (auto& knob : slot->knobs)
            knob->setFilmStrip(RigvaleLookAndFeel::getInstance().getKnobFooterImage(), 111);
        setIcons(*slot->phaseButton, "IconNull.svg", text, accent);
        setIcons(*slot->internalStatus, "IconPower.svg", text, accent);
        setIcons(*slot->externalStatus, "IconPower.svg", text, accent);
        for (juce::DrawableButton* b :
             { static_cast<juce::DrawableButton*>(slot->phaseButton.get()), static_cast<juce::DrawableButton*>(slot->internalStatus.get()),
               static_cast<juce::DrawableButton*>(slot->externalStatus.get()) })
        {
            // The on and off backgrounds are the same, which leaves the icon's colour as the sign
            // that a button is on.
            b->setColour(juce::TextButton::buttonColourId, panel);
            b->setColour(juce::TextButton::buttonOnColourId, panel);
            b->setColour(juce::ComboBox::outlineColourId, outline);
        }
        for (auto& caption : slot->captions)
            caption->setColour(juce::Label::textColourId, text);
        slot->levelText->setColour(juce::Label::textColourId, text);
        slot->internalArrows->updateIcons();
        slot->externalArrows->updateIcons();
    }
    for (auto& t : balanceTexts)
        t->setColour(juce::Label::textColourId, text);
    for (juce::Slider* s : { slots[0]->levelSlider.get(), slots[1]->levelSlider.get(), balanceSlider.get() })
    {
        // The background and track share one faint colour, so the line looks alike on both sides
        // of the thumb and the accent marks just the thumb.
        s->setColour(juce::Slider::thumbColourId, accent);
        s->setColour(juce::Slider::backgroundColourId, faint);
        s->setColour(juce::Slider::trackColourId, faint);
    }
    // A new strip resets the knobs' sizes: lay them out again.
    layoutComponents();
    repaint();
}

// Puts the pointer's centre at the shown position on the speaker and scales it by distance, from
// 0.45 at z = 0 to 0.5 at z = 1. The three last values let refreshView skip this when nothing has
// moved. The resize helper is used unchecked, so callers must test it first.
void CabinetV2View::placePointer(Slot& slot, int index)
{
    const juce::Point<float> p = SpeakerFace::displayPosition(application.getHostParameterValue(slot.parameter(xOffset)),
                                                              application.getHostParameterValue(slot.parameter(yOffset)));
    const float z = application.getHostParameterValue(slot.parameter(zOffset));
    RigPage::placeCentred(*resizeHelper, *slot.pointer, faces[index].pointerCentre(p), 0.45f + 0.05f * z);
    slot.lastX = p.x;
    slot.lastY = p.y;
    slot.lastZ = z;
}

void CabinetV2View::layoutComponents()
{
    // A layout request can arrive while the view is still being constructed. The balance slider is
    // created after both slots have been built, so once it exists their controls do too.
    if (resizeHelper == nullptr || slots[1] == nullptr || balanceSlider == nullptr)
        return;
    for (int i = 0; i < 2; ++i)
    {
        Slot& slot = *slots[static_cast<size_t>(i)];
        RigPage::placeCentred(*resizeHelper, slot.speaker, { speakerX[i], 590 });
        for (int k = 0; k < knobsPerSlot; ++k)
        {
            const int y = knobSpots[k].y;
            RigPage::placeCentred(*resizeHelper, *slot.knobs[static_cast<size_t>(k)], { knobX[i], y }, 0.2f);
            RigPage::placeCentred(*resizeHelper, *slot.captions[static_cast<size_t>(k)], { knobX[i], y + 21 });
            RigPage::placeCentred(*resizeHelper, *slot.labels[static_cast<size_t>(k)], { knobX[i], y - 30 });
        }
        RigPage::placeCentred(*resizeHelper, *slot.levelText, { sideX[i], 420 });
        RigPage::placeCentred(*resizeHelper, *slot.levelSlider, { sideX[i], 520 });
        RigPage::placeCentred(*resizeHelper, *slot.phaseButton, { sideX[i], 620 });
        RigPage::placeCentred(*resizeHelper, *slot.internalStatus, { statusX[i], internalRowY });
        RigPage::placeCentred(*resizeHelper, *slot.externalStatus, { statusX[i], externalRowY });
        RigPage::placeCentred(*resizeHelper, *slot.internalArrows, { arrowsX[i], internalRowY });
        RigPage::placeCentred(*resizeHelper, *slot.externalArrows, { arrowsX[i], externalRowY });
        RigPage::placeCentred(*resizeHelper, slot.internalBox, { chooserX[i], internalRowY });
        RigPage::placeCentred(*resizeHelper, slot.externalBox, { chooserX[i], externalRowY });
        placePointer(slot, i);
    }
    RigPage::placeCentred(*resizeHelper, *balanceSlider, { c, internalRowY });
    RigPage::placeCentred(*resizeHelper, *balanceTexts[0], { c - 113, internalRowY });
    RigPage::placeCentred(*resizeHelper, *balanceTexts[1], { c + 113, internalRowY });
}

// Values are set without notification, because a refresh that triggered the controls' listeners
// could write the same values back as if the user had changed them.
void CabinetV2View::refreshView()
{
    bool anyOn = false;
    for (int i = 0; i < 2; ++i)
    {
        Slot& slot = *slots[static_cast<size_t>(i)];
        const bool on = slotOn(slot), internal = slotInternal(i + 1);
        anyOn = anyOn || on;
        for (int k = 0; k < knobsPerSlot; ++k)
            slot.knobs[static_cast<size_t>(k)]->setValue(application.getHostParameterValue(slot.parameter(knobSpots[k].offset)),
                                                         juce::dontSendNotification);
        slot.levelSlider->setValue(application.getHostParameterValue(slot.parameter(levelOffset)), juce::dontSendNotification);
        slot.phaseButton->setToggleState(application.getHostParameterValue(slot.parameter(phaseOffset)) >= 0.5f,
                                         juce::dontSendNotification);
        // The space before the unit becomes a line break, which makes a text such as "-3 dB" fit
        // the narrow label beside the fader on two lines.
        if (auto* level = application.getHostParameter(slot.parameter(levelOffset)))
            slot.levelText->setText(level->getCurrentValueAsText().replaceCharacter(' ', '\n'), juce::dontSendNotification);
        // At most one of the two buttons is lit, and neither when the slot is off, even though the
        // stored mode remains.
        slot.internalStatus->setToggleState(on && internal, juce::dontSendNotification);
        slot.externalStatus->setToggleState(on && !internal, juce::dontSendNotification);

        // The pointer's size follows the distance, its frame the angle (frames 0 to 18).
        slot.pointer->setValue(0.4 * application.getHostParameterValue(slot.parameter(angleOffset)), juce::dontSendNotification);
        // The comparison uses the position as displayed, so a parameter change that
        // displayPosition maps to the same point doesn't move the picture.
        const juce::Point<float> p = SpeakerFace::displayPosition(application.getHostParameterValue(slot.parameter(xOffset)),
                                                                  application.getHostParameterValue(slot.parameter(yOffset)));
        if (resizeHelper != nullptr
            && (p.x != slot.lastX || p.y != slot.lastY || application.getHostParameterValue(slot.parameter(zOffset)) != slot.lastZ))
            placePointer(slot, i);

        const bool cabinet = on && internal;
        // Distance, angle, pointer and speaker describe the microphone at an internal cabinet, so
        // they fade when the slot is off or runs an external response. Resonance, the two filters,
        // level and phase further down apply in both modes and depend on the slot being on.
        for (juce::Component* part :
             { static_cast<juce::Component*>(slot.knobs[distance].get()), static_cast<juce::Component*>(slot.knobs[angle].get()),
               static_cast<juce::Component*>(slot.pointer.get()), static_cast<juce::Component*>(&slot.speaker) })
            setUsable(*part, cabinet, true);
        setUsable(slot.internalBox, cabinet, false);
        setUsable(*slot.internalArrows, cabinet, false);
        setUsable(slot.externalBox, on && !internal, false);
        setUsable(*slot.externalArrows, on && !internal, false);
        for (juce::Component* part :
             { static_cast<juce::Component*>(slot.knobs[resonance].get()), static_cast<juce::Component*>(slot.knobs[highPass].get()),
               static_cast<juce::Component*>(slot.knobs[lowPass].get()), static_cast<juce::Component*>(slot.levelSlider.get()) })
            setUsable(*part, on, true);
        setUsable(*slot.phaseButton, on, false);
        // Captions copy the enabled state of their knobs, so this has to follow the two loops that
        // set it. The level text does the same with the fader.
        for (int k = 0; k < knobsPerSlot; ++k)
            setUsable(*slot.captions[static_cast<size_t>(k)], slot.knobs[static_cast<size_t>(k)]->isEnabled(), false);
        setUsable(*slot.levelText, slot.levelSlider->isEnabled(), false);
    }
    const double b = application.getHostParameterValue(hp::cabsBalance);
    balanceSlider->setValue(b, juce::dontSendNotification);
    // The two texts show complementary shares: a balance of 0.25 reads 75% on the left and 25% on
    // the right.
    balanceTexts[0]->setText(juce::String(juce::roundToInt((1.0 - b) * 100.0)) + "%", juce::dontSendNotification);
    balanceTexts[1]->setText(juce::String(juce::roundToInt(b * 100.0)) + "%", juce::dontSendNotification);
    // One running slot is enough to keep the balance usable; it fades when both are off.
    setUsable(*balanceSlider, anyOn, true);
    for (auto& t : balanceTexts)
        setUsable(*t, balanceSlider->isEnabled(), false);
}

// Runs its work when the view is shown and returns at once when it is hidden. Stored names that
// changed in the meantime are therefore picked up here, as refreshView doesn't touch the choosers'
// contents or the pointer strips.
void CabinetV2View::visibilityUpdated()
{
    if (!isVisible())
        return;
    const auto& keys = RigvaleProcessorKeys::get();
    const juce::StringArray names = services.getCabinetNames();
    for (int i = 0; i < 2; ++i)
    {
        const Ostrum::Variant& stored = application.getProgramMetadata(keys.internalCabIRs[i]);
        fillCabinetChooser(slots[static_cast<size_t>(i)]->internalBox, names,
                           stored.isString() ? Ostrum::juce_ext::toJuceString(stored.getString()) : juce::String());
    }
    for (auto& slot : slots)
        slot->externalChooser->rebuild();
    updateMicrophonePointer(1);
    updateMicrophonePointer(2);
}

// The name must be stored before the pointer is updated, because updateMicrophonePointer reads the
// metadata and not the box.
void CabinetV2View::selectInternalCabinet(int slot)
{
    const juce::String name = getSlot(slot).internalBox.getText();
    application.setProgramMetadataUndoable(RigvaleProcessorKeys::get().internalCabIRs[slot - 1],
                                           Ostrum::Variant::fromString(Ostrum::String::fromUTF8(name.toRawUTF8())));
    updateMicrophonePointer(slot);
}

// A missing or non-string entry is treated as an empty cabinet name. The layout is run again at
// the end because a new strip resets the pointer's size.
void CabinetV2View::updateMicrophonePointer(int slot)
{
    const Ostrum::Variant& stored = application.getProgramMetadata(RigvaleProcessorKeys::get().internalCabIRs[slot - 1]);
    const juce::String name = stored.isString() ? Ostrum::juce_ext::toJuceString(stored.getString()) : juce::String();
    getSlot(slot).pointer->setFilmStrip(RigvaleResourceLoader::getImage(microphonePointerStrip(name)), 45);
    getSlot(slot).pointer->repaint();
    layoutComponents();
}

void CabinetV2View::write(int index, float value) { writeAsOneGesture(application, index, value); }

// Handles the four status buttons; a click from another button matches no slot and falls through.
// Clicking the lit button switches the slot off. Clicking the unlit one selects its mode and
// switches the slot on if needed, so going from internal to external leaves the status at 1 and
// changes just the mode.
void CabinetV2View::buttonClicked(juce::Button* button)
{
    const auto& keys = RigvaleProcessorKeys::get();
    for (int i = 0; i < 2; ++i)
    {
        Slot& slot = *slots[static_cast<size_t>(i)];
        const bool internal = button == slot.internalStatus.get();
        if (!internal && button != slot.externalStatus.get())
            continue;
        const int status = slot.parameter(statusOffset);
        if (!button->getToggleState())
        {
            write(status, 0.0f); // the mode stays for the next switch-on
            return;
        }
        // The mode is stored before the status is raised, so a slot that was off comes on already
        // in the chosen mode. An unchanged mode is not written again, which avoids an undo step
        // that would do nothing.
        const Ostrum::String& mode = internal ? keys.cabIRModeInternal : keys.cabIRModeExternal;
        const Ostrum::Variant& stored = application.getProgramMetadata(keys.cabIRModes[i]);
        if (!stored.isString() || !(stored.getString() == mode))
            application.setProgramMetadataUndoable(keys.cabIRModes[i], Ostrum::Variant::fromString(mode));
        if (application.getHostParameterValue(status) < 0.5f)
            write(status, 1.0f);
        (internal ? slot.externalStatus : slot.internalStatus)->setToggleState(false, juce::dontSendNotification);
        return;
    }
}

// Returns slot 1 or 2, or 0 when the point is on neither pointer. The test uses the pointer's
// rectangle in the view's coordinates, including any transform, so transparent corners of the
// picture count as hits.
int CabinetV2View::slotOfPointerAt(juce::Point<int> at) const
{
    for (int i = 0; i < 2; ++i)
        if (slots[static_cast<size_t>(i)]->pointer->getBoundsInParent().contains(at))
            return i + 1;
    return 0;
}

void CabinetV2View::mouseDown(const juce::MouseEvent& e)
{
    const int n = slotOfPointerAt(e.getPosition());
    if (n == 0)
        return;
    Slot& slot = getSlot(n);
    // The angle drag needs its starting value, since it is worked out from the press. The position
    // drag needs none, because it follows the mouse's absolute place.
    slot.pressAngle = application.getHostParameterValue(slot.parameter(angleOffset));
    if (e.mods.isLeftButtonDown())
        slot.pointerDragActive = true;
    else if (e.mods.isRightButtonDown())
        slot.angleDragActive = true;
}

// Goes by the flags set in mouseDown and not by a new hit test, so a drag goes on after the mouse
// has left the pointer.
void CabinetV2View::mouseDrag(const juce::MouseEvent& e)
{
    const double s = resizeHelper != nullptr ? resizeHelper->getScale() : 1.0;
    const double dx = juce::roundToInt(e.getDistanceFromDragStartX());
    const double dy = juce::roundToInt(e.getDistanceFromDragStartY());
    for (int i = 0; i < 2; ++i)
    {
        Slot& slot = *slots[static_cast<size_t>(i)];
        if (slot.angleDragActive)
        {
            // The angle is recomputed from the press value and the whole distance each time, so
            // rounding errors don't build up over a long drag. The flag set next tells mouseUp not
            // to open the menu.
            write(slot.parameter(angleOffset), angleAfterDrag(slot.pressAngle, dy, s));
            slot.angleDragged = true;
        }
        else if (slot.pointerDragActive)
        {
            // Press point plus drag distance gives the mouse position, and dividing by the scale
            // gives design units. At scale 2, a press at 400 dragged by 50 gives 450 / 2 = 225,
            // the middle of the left speaker. Vertically, 1400 / 2 = 700 is held to the page
            // height of 637.
            const double x = (juce::roundToInt(e.getMouseDownX()) + dx) / s;
            const double y = std::clamp((juce::roundToInt(e.getMouseDownY()) + dy) / s, 0.0, static_cast<double>(designHeight));
            const juce::Point<float> p = faces[i].positionAt(x, y);
            write(slot.parameter(xOffset), p.x);
            write(slot.parameter(yOffset), p.y);
        }
    }
}

// JUCE still reports the released button in the event's modifiers, so the right button can be
// tested here. The menu opens if the release is on a pointer and no angle drag took place. The
// flags are cleared after that test and for both slots, wherever the mouse was released.
void CabinetV2View::mouseUp(const juce::MouseEvent& e)
{
    const int n = slotOfPointerAt(e.getPosition());
    if (n != 0 && e.mods.isRightButtonDown() && !getSlot(n).angleDragged)
        showPositionLearnMenu(n);
    for (auto& slot : slots)
        slot->pointerDragActive = slot->angleDragActive = slot->angleDragged = false;
}

void CabinetV2View::showPositionLearnMenu(int slot)
{
    // The menu returns at once and answers later, by which time the view may have been deleted;
    // the safe pointer then reads as null and the answer is dropped.
    CabinetV1View::buildPositionLearnMenu().showMenuAsync(juce::PopupMenu::Options(),
                                                          [view = juce::Component::SafePointer<CabinetV2View>(this), slot](int r) {
                                                              if (view != nullptr)
                                                                  view->positionLearnMenuFinished(slot, r);
                                                          });
}

void CabinetV2View::positionLearnMenuFinished(int slot, int result)
{
    // A menu closed without a choice gives 0 and stops here. Items 1 and 2 mean X, 3 and 4 mean Y,
    // and the even ones use scope 1: item 3 for slot 2 arms that slot's Y position with scope 0.
    if (result < 1 || result > 4)
        return;
    const int32_t scope = (result == 2 || result == 4) ? 1 : 0;
    application.armMidiLearn(scope, getSlot(slot).parameter(result <= 2 ? xOffset : yOffset), 0.0f, 1.0f, Ostrum::Variant(), false);
}

// Resets the microphone of the slot under the mouse: halfway on both axes, with distance and angle
// at 0. Resonance, filters, level and phase keep their values. The pointer picture follows on the
// next refreshView, which notices the changed position.
void CabinetV2View::mouseDoubleClick(const juce::MouseEvent& e)
{
    const int n = slotOfPointerAt(e.getPosition());
    if (n == 0)
        return;
    const Slot& slot = getSlot(n);
    write(slot.parameter(xOffset), 0.5f);
    write(slot.parameter(yOffset), 0.5f);
    write(slot.parameter(zOffset), 0.0f);
    write(slot.parameter(angleOffset), 0.0f);
}
