/*
 * Builds and runs the page that holds the eight effect pedal faces, an options menu and, in the
 * standalone application, the tempo controls. The constructor creates every child before it sizes
 * the page, because sizing runs layoutComponents, which reaches them through their pointers. A
 * typed tempo and a tapped one both end in setTempoBpm, which writes the program's metadata;
 * refreshView reads it back into the field, so the display follows undo and preset changes as
 * well. The menu's choice goes to a host parameter as one gesture.
 */
#include "Source/ui/rig/juce_ext/EffectsComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/processor/HostParameterTable.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/ui/rig/juce_ext/HostParameterGesture.h"
#include "Source/ui/rig/juce_ext/RigPagePlacement.h"
#include "Source/ui/rig/juce_ext/TempoEntry.h"
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include "framework/application/MidiBinding.h"

#include <cmath>

namespace
{
namespace hp = RigvaleHostParameters;

// The centre of a face in design units.
struct FacePlace
{
    int x, y;
};
// The faces' centres in member order: delay and reverb on top, the four modulation faces in the
// middle row (tremolo first from the left), the space reverb and the doubler at the bottom.
constexpr FacePlace facePlaces[] = { { 244, 154 }, { 732, 154 }, { 366, 462 }, { 610, 462 },
                                     { 854, 462 }, { 122, 462 }, { 244, 770 }, { 732, 770 } };

// The metadata key under which the tempo is both read and written, so the two cannot drift apart.
const Ostrum::String& tempoMetadataKey() { return RigvaleProcessorKeys::get().tempoBpm; }

/** The drop-down icon recoloured from its black. */
std::unique_ptr<juce::Drawable> recoloured(const juce::Drawable& icon, juce::Colour colour)
{
    // Works on a copy, so the icon stays black and can be recoloured again for the button's other
    // state.
    auto copy = icon.createCopy();
    copy->replaceColour(juce::Colour(0xff000000), colour);
    return copy;
}
} // namespace

EffectsComponent::EffectsComponent(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name, bool isStandalone)
    : AudioApplicationEditor(processor, name), clock([] { return juce::Time::currentTimeMillis(); }), standalone(isStandalone)
{
    // The faces are created before setDesignSize below, whose layout dereferences each of them.
    delay = std::make_unique<PedalDelayComponent>(processor, "PedalDelayComponent");
    reverb = std::make_unique<PedalReverbComponent>(processor, "PedalReverbComponent");
    chorus = std::make_unique<PedalChorusComponent>(processor, "PedalChorusComponent");
    flanger = std::make_unique<PedalFlangerComponent>(processor, "PedalFlangerComponent");
    phaser = std::make_unique<PedalPhaserComponent>(processor, "PedalPhaserComponent");
    tremolo = std::make_unique<PedalTremoloComponent>(processor, "PedalTremoloComponent");
    zuzederuv = std::make_unique<PedalZuzederuvComponent>(processor, "PedalZuzederuvComponent");
    doubler = std::make_unique<PedalDoublerComponent>(processor, "PedalDoublerComponent");
    for (PedalView* face : getFaces())
        addAndMakeVisible(*face);

    optionsButton = std::make_unique<juce::DrawableButton>("buttonOptions", juce::DrawableButton::ImageFitted);
    addAndMakeVisible(*optionsButton);
    if (auto icon = RigvaleResourceLoader::getDrawable("IconDropDown.svg"))
    {
        const auto normal = recoloured(*icon, juce::Colour(0xccffffff));
        const auto over = recoloured(*icon, juce::Colour(0xffffffff));
        // The button copies both drawings, so they may go at the end of this block. The normal one
        // is white at 0xcc, which is 204 of 255 or 80 % opacity; under the mouse it is fully
        // white.
        optionsButton->setImages(normal.get(), over.get());
    }
    optionsButton->onClick = [this] { showOptionsMenu(); };

    // These three exist inside a host too, though never shown there: the design sizes below, the
    // accessors and the destructor use them without a check.
    tempoCaption = std::make_unique<AutoResizableLabel>(juce::String(), juce::String());
    tempoField = std::make_unique<AutoResizableLabel>(juce::String(), juce::String());
    tapButton = std::make_unique<TextButtonMidiAware>(juce::String());
    if (standalone)
        setUpTempoControls();

    // An opaque component promises to cover its whole area, since JUCE does not draw what lies
    // behind it; paint keeps the promise by filling everything.
    setOpaque(true);
    setDesignSize(designWidth, designHeight);
    resizeHelper->setDesignSize(optionsButton.get(), 16, 16);
    resizeHelper->setDesignSize(tempoCaption.get(), 100, 26);
    resizeHelper->setDesignSize(tempoField.get(), 54, 26);
    resizeHelper->setDesignSize(tapButton.get(), 42, 26);
    // Sizing the rack laid it out before its small controls had their design sizes.
    layoutComponents();
}

EffectsComponent::~EffectsComponent()
{
    // The tap button borrows a shared look-and-feel.
    tapButton->setLookAndFeel(nullptr);
}

// Runs once, from the constructor, and only in the standalone application; without it the three
// controls are not added to the page.
void EffectsComponent::setUpTempoControls()
{
    addAndMakeVisible(*tempoCaption);
    tempoCaption->setText(TRANS("TEMPO (BPM)"), juce::dontSendNotification);
    tempoCaption->setTypefaceAndHeightRatio(RigvaleLookAndFeel::getBoldTypeface(), 0.52f);
    tempoCaption->setJustificationType(juce::Justification::centred);
    // A scale of 1 keeps JUCE from squeezing the letters to fit the width.
    tempoCaption->setMinimumHorizontalScale(1.0f);

    // One click opens the field; leaving it commits what was typed, as Return does.
    addAndMakeVisible(*tempoField);
    tempoField->setEditable(true, false, false);
    tempoField->setTypefaceAndHeightRatio(RigvaleLookAndFeel::getBoldTypeface(), 0.57f);
    tempoField->setJustificationType(juce::Justification::centred);
    tempoField->setMinimumHorizontalScale(1.0f);
    tempoField->setColour(juce::Label::textColourId, juce::Colour(0xffffffff));
    tempoField->setColour(juce::Label::outlineColourId, juce::Colour(0xffffffff));
    tempoField->setColour(juce::Label::outlineWhenEditingColourId, juce::Colour(0xffc78bd5));
    // A label makes a new text editor each time it is opened, so the restrictions have to be
    // applied on every opening.
    tempoField->onEditorShow = [this] {
        if (auto* editor = tempoField->getCurrentTextEditor())
        {
            // The 0 sets no length limit. The filter works on single characters, so a text such as
            // 1.2.3 can still reach readTempoText.
            editor->setInputRestrictions(0, "1234567890.");
            editor->setJustification(juce::Justification::centred);
            editor->setIndents(0, 0);
        }
    };
    // The label takes the typed text when the editor closes by Return or by losing the focus;
    // Escape keeps the text shown before, whose tempo is the stored one.
    tempoField->onTextChange = [this] { setTempoBpm(TempoEntry::readTempoText(tempoField->getText())); };

    addAndMakeVisible(*tapButton);
    tapButton->setButtonText(TRANS("TAP"));
    tapButton->setLookAndFeel(&RigvaleBoldAltTextButtonLookAndFeel::getInstance());
    tapButton->setColour(juce::TextButton::buttonColourId, RigvaleLookAndFeel::getInstance().getAccentColour(true));
    tapButton->setColour(juce::TextButton::textColourOffId, juce::Colour(0xffffffff));
    tapButton->setColour(juce::ComboBox::outlineColourId, juce::Colour(0xffffffff));
    // The tap is measured by the time of the click, not by when the posted call runs.
    tapButton->onClick = [this] {
        const int64_t ms = clock();
        // The rack may be deleted before the posted call runs; the safe pointer is then null and
        // the tap is dropped.
        juce::MessageManager::callAsync([rack = juce::Component::SafePointer<EffectsComponent>(this), ms] {
            if (rack != nullptr)
                rack->processTap(ms);
        });
    };
    tapButton->setMenuStateProvider(getGlobalOnlyMidiLearnMenuState());
    // The target names a global action rather than a host parameter, unlike the delay face's
    // footswitch, which names the delay time.
    tapButton->setMidiLearnTarget(&application, { Ostrum::GlobalMidiAction::TapTempo, 0.0f, 1.0f, {}, false });
}

// The order has to match facePlaces, since layoutComponents pairs the two by index; a face added
// here needs a place at the same position there.
std::array<PedalView*, 8> EffectsComponent::getFaces() const
{
    return { delay.get(), reverb.get(), chorus.get(), flanger.get(), phaser.get(), tremolo.get(), zuzederuv.get(), doubler.get() };
}

void EffectsComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff000000)); }

void EffectsComponent::refreshView()
{
    for (PedalView* face : getFaces())
        refreshChild(face);
    // The field is left alone while it is edited, or each refresh would overwrite the typing. The
    // text is set without notification because onTextChange would otherwise store the displayed,
    // rounded tempo over the exact one.
    if (standalone && !tempoField->isBeingEdited())
        tempoField->setText(TempoEntry::tempoText(storedTempo()), juce::dontSendNotification);
}

void EffectsComponent::layoutComponents()
{
    // A layout can be asked for before the resize helper exists; there is nothing to place with
    // yet.
    if (resizeHelper == nullptr)
        return;
    const auto faces = getFaces();
    for (size_t i = 0; i < faces.size(); ++i)
        RigPage::placeCentred(*resizeHelper, *faces[i], { facePlaces[i].x, facePlaces[i].y });
    resizeHelper->setDesignPosition(optionsButton.get(), 8, 8);
    if (!standalone)
        return;
    // The caption spans x 440 to 540. Below it the field spans 439 to 493 and the tap button 499
    // to 541, so the pair is centred on 490, the middle of the 980 units.
    resizeHelper->setDesignPosition(tempoCaption.get(), 440, 0);
    resizeHelper->setDesignPosition(tempoField.get(), 439, 26);
    resizeHelper->setDesignPosition(tapButton.get(), 499, 26);
}

// Multiplies before dividing, as the integer division drops the fraction: a width of 490 gives
// 10780 / 980 = 11, where 490 / 980 first would give 0.
int EffectsComponent::optionsMenuItemHeight() const { return 22 * getWidth() / designWidth; }

juce::PopupMenu EffectsComponent::buildOptionsMenu() const
{
    const bool on = application.getHostParameterValue(hp::effectsTailSpillover) >= 0.5f;
    juce::PopupMenu menu;
    menu.addItem(spilloverItem, TRANS("FX Tail Spillover"), true, on);
    return menu;
}

void EffectsComponent::showOptionsMenu()
{
    // The state is taken when the menu opens and handed to the callback, so a choice reverses what
    // the tick showed even if the host changes the parameter in the meantime.
    const bool wasOn = application.getHostParameterValue(hp::effectsTailSpillover) >= 0.5f;
    buildOptionsMenu().showMenuAsync(juce::PopupMenu::Options().withMousePosition().withStandardItemHeight(optionsMenuItemHeight()),
                                     [rack = juce::Component::SafePointer<EffectsComponent>(this), wasOn](int result) {
                                         // The menu is asynchronous and can outlive the rack.
                                         if (rack != nullptr)
                                             rack->optionsMenuFinished(result, wasOn);
                                     });
}

void EffectsComponent::optionsMenuFinished(int result, bool wasOn)
{
    // JUCE reports a dismissed menu as 0, which cannot match the item's id of 1.
    if (result == spilloverItem)
        writeAsOneGesture(application, hp::effectsTailSpillover, wasOn ? 0.0f : 1.0f);
}

// Accepts a whole number as well as a double, so a tempo stored as the integer 120 reads as 120.0.
// A missing value or one of another type gives the default.
double EffectsComponent::storedTempo() const
{
    const Ostrum::Variant& stored = application.getProgramMetadata(tempoMetadataKey());
    if (stored.isDouble())
        return stored.getDouble();
    if (stored.isInt())
        return stored.getInt();
    return 120.0; // the tempo the processor declares
}

void EffectsComponent::setTempoBpm(double bpm)
{
    // Brought to its storable form first, so that the comparison below sets like against like.
    const double tempo = TempoEntry::storableTempo(bpm);
    const Ostrum::Variant& stored = application.getProgramMetadata(tempoMetadataKey());
    // The type check matters because storedTempo falls back to 120: without it, setting 120 on a
    // program with no stored tempo would look unchanged and never be written. An equal tempo
    // returns early and so adds no undo step.
    if ((stored.isDouble() || stored.isInt()) && storedTempo() == tempo)
        return;
    application.setProgramMetadataUndoable(tempoMetadataKey(), Ostrum::Variant::fromDouble(tempo));
}

void EffectsComponent::processTap(int64_t ms)
{
    // The history is shared by the process, so taps from elsewhere count too. Until the taps make
    // a tempo the result is empty and nothing is stored.
    if (const auto tempo = TempoEntry::TapHistory::shared().tap(ms))
        setTempoBpm(*tempo);
}
