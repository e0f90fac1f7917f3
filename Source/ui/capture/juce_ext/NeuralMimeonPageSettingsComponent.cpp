/*
 * Lets the user set a trace's controls, its cabinet and its microphone. The constructor creates
 * the children once for every trace type; layoutForTraceType then shows, hides and places them
 * from the trace type's text. Values travel in two separate directions: knob callbacks and mouse
 * drags write parameters through the trace manager, and refreshView reads them back without
 * notifying. A drag therefore moves no graphic itself; the microphone follows at the next refresh.
 * The tone stack list is filled by trace kind before its selection is set.
 */
#include "Source/ui/capture/juce_ext/NeuralMimeonPageSettingsComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/capture/juce_ext/CallOutBoxLabelComponent.h"
#include "Source/ui/capture/juce_ext/CapturePageStyle.h"
#include "Source/ui/capture/juce_ext/TonestackMenu.h"
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"

#include "framework/application/GenericParameter.h"
#include "framework/core/juce_ext/JuceString.h"

#include <algorithm>

namespace
{
namespace tv = Ostrum::TraceVocabulary;
using Page = NeuralMimeonPageSettingsComponent;

constexpr float amplifierKnobScale = 0.33f, cabinetKnobScale = 0.25f, micSideScale = 0.35f, micPointerScale = 0.3f;

// The microphone pad: the top view's square and the side view's two travels (design units).
constexpr float padLeft = 215.0f, padTop = 232.0f, padSize = 264.0f;
// X runs along the side view's horizontal travel and Z along its vertical one: x 0.5 and z 1 give
// the centre (632 + 48, 330 + 48) = (680, 378).
constexpr float sideLeft = 632.0f, sideTop = 330.0f, sideTravel = 96.0f, distanceTravel = 48.0f;

// The columns of the amplifier knobs, left to right, in both layouts.
constexpr std::array<int, 8> amplifierColumns = { Page::gainKnob,     Page::bassKnob,      Page::middleKnob, Page::trebleKnob,
                                                  Page::presenceKnob, Page::resonanceKnob, Page::masterKnob, Page::levelKnob };
// A stomp has no presence, resonance or level column; layoutForTraceType hides those three knobs.
constexpr std::array<int, 5> stompColumns = { Page::gainKnob, Page::bassKnob, Page::middleKnob, Page::trebleKnob, Page::masterKnob };
// Both rows are centred on x 490, like the titles: eight columns run from 245 to 735, five from
// 350 to 630. Adding or removing a column means moving the first x as well.
constexpr int amplifierFirstX = 245, stompFirstX = 350, columnStep = 70;

// The order in which the knobs and their name labels lie on the page (later ones above).
constexpr std::array<int, 8> amplifierStacking = { Page::bassKnob,   Page::middleKnob,   Page::trebleKnob,    Page::gainKnob,
                                                   Page::masterKnob, Page::presenceKnob, Page::resonanceKnob, Page::levelKnob };

// Where a cabinet knob and its value label have their centres, in design units; each label stands
// 30 above its knob.
struct CabinetSpot
{
    int knob, x, labelY, knobY;
};
// Two columns of two knobs with the fifth midway below. The table also drives visibility, so a
// cabinet knob left out of it would neither be placed nor hidden with the others.
constexpr std::array<CabinetSpot, 5> cabinetSpots = { {
    { Page::angleKnob, 549, 239, 269 },
    { Page::distanceKnob, 594, 239, 269 },
    { Page::highPassKnob, 549, 283, 313 },
    { Page::lowPassKnob, 594, 283, 313 },
    { Page::cabinetResonanceKnob, 572, 327, 357 },
} };

constexpr const char* disclaimer =
    "All names of amps and pedals are trademarks owned by their respective manufacturers and are in no way affiliated with "
    "Korvane Dodar or Rigvale. Amp and pedal names are simply used for the purpose of identifying the hardware chain that is used "
    "to create the digital Tone Stack.";

constexpr const char* matchInformation =
    "The 'Match Settings To Trace' option allows you to set the control positions (and cabinet microphone position) to match that "
    "of the original signal chain, allowing the saved Trace to respond to control changes like the original gear. Most notably, "
    "using tonestack matching you can select a matching Tone Stack so that the tone controls behave like that of the original Amp "
    "/ Stomp.\n\n"
    "To apply these settings, simply set any* of the above controls to the desired values / positions and then click on 'Match "
    "Settings To Trace' to revert the sound of the Trace and apply the new default control settings.\n\n"
    "Please note that certain changes to the above settings may result in a volume drop or increase - please use the Volume / "
    "Level / Master controls to adjust the level accordingly to compensate for this.\n\n"
    "*The Gain control cannot be matched by this process.";

// Relies on the enum listing the amplifier knobs first.
bool isAmplifierKnob(int knob) { return knob < Page::amplifierKnobCount; }

// The point must be in the page's coordinates, since the bounds are relative to the parent. A
// hidden graphic is not hit, which keeps the pad dead for traces without a cabinet. The test is on
// the rectangle, not on the drawn shape.
bool inside(const juce::Component& graphic, juce::Point<int> at) { return graphic.isVisible() && graphic.getBoundsInParent().contains(at); }
} // namespace

// Rows follow the order of the Knob enum, because callers index the table by knob. The parameter
// column has an order of its own: masterKnob is row 4 but drives parameter 1, and bassKnob is row
// 1 but drives parameter 2. Never use a knob number as a parameter index.
const std::array<Page::KnobInfo, Page::knobCount>& NeuralMimeonPageSettingsComponent::knobTable()
{
    static const std::array<KnobInfo, knobCount> table{ {
        { "GAIN", 0, 0.0f, 10.0f, 1, "" },
        { "BASS", 2, 0.0f, 10.0f, 1, "" },
        { "MIDDLE", 3, 0.0f, 10.0f, 1, "" },
        { "TREBLE", 4, 0.0f, 10.0f, 1, "" },
        { "MASTER", 1, 0.0f, 10.0f, 1, "" },
        { "PRES.", 6, 0.0f, 10.0f, 1, "" },
        { "RESO.", 5, 0.0f, 10.0f, 1, "" },
        { "LEVEL", 7, 0.0f, 10.0f, 1, "" },
        { "", micZParameter, 0.0f, 100.0f, 0, "%" },
        { "", micAngleParameter, 0.0f, 45.0f, 0, "\xc2\xb0" },
        { "", 12, 0.0f, 100.0f, 0, "%" },
        { "", 13, 10.0f, 400.0f, 0, "Hz" },
        { "", 14, 6.0f, 22.05f, 0, "KHz" },
    } };
    return table;
}

// The order of the steps matters: children are created, added from back to front, wired to the
// trace, and placed last, when everything the layout dereferences exists.
NeuralMimeonPageSettingsComponent::NeuralMimeonPageSettingsComponent(Ostrum::juce_ext::AudioApplication& processor,
                                                                     NeuralTraceManager& manager, PreviewMetadata preview, int mode)
    : NeuralMimeonPageBase(processor, manager, mode), previewMetadata(std::move(preview))
{
    using CaptureStyle::makeLabel;
    // Left empty here because refreshView sets the text by wizard mode.
    titleLabel = makeLabel("titleLabel", "", true, 24.0f, 30.0f);
    sectionLabel = makeLabel("sectionLabel", "Amplifier:", true, 18.0f, 30.0f);
    toneStackLabel = makeLabel("toneStackLabel", "Tone Stack:", false, 14.0f, 30.0f);
    cabinetLabel = makeLabel("cabinetLabel", "Cabinet:", true, 18.0f, 30.0f);
    disclaimerLabel = makeLabel("disclaimerLabel", disclaimer, false, 14.0f, 50.0f, juce::Justification::centredTop);
    // Just the amplifier knobs have name labels, so getNameLabel must not be called with a cabinet
    // knob: the array has eight entries.
    for (int k = 0; k < amplifierKnobCount; ++k)
        nameLabels[static_cast<size_t>(k)] = makeLabel(juce::String(knobTable()[static_cast<size_t>(k)].name) + "Label",
                                                       knobTable()[static_cast<size_t>(k)].name, false, 14.0f, 30.0f);
    // The labels only show text: presses near them belong to the page (the microphone pad).
    for (auto* label : { titleLabel.get(), sectionLabel.get(), toneStackLabel.get(), cabinetLabel.get(), disclaimerLabel.get() })
        label->setInterceptsMouseClicks(false, false);
    for (auto& label : nameLabels)
        label->setInterceptsMouseClicks(false, false);

    const juce::Image amplifierStrip = RigvaleResourceLoader::getImage("KnobFooterDarkMode.png");
    const juce::Image cabinetStrip = RigvaleResourceLoader::getImage("KnobCabV2.png");
    for (int k = 0; k < knobCount; ++k)
    {
        knobs[static_cast<size_t>(k)] = std::make_unique<FilmStripKnob>(isAmplifierKnob(k) ? amplifierStrip : cabinetStrip, 111, false, "");
        valueLabels[static_cast<size_t>(k)] = std::make_unique<KnobListeningValueLabel>();
    }
    // Both graphics are knobs used as pictures: refreshView gives them the microphone's angle as
    // their value, and they have no change callback here.
    micSide = std::make_unique<FilmStripKnob>(RigvaleResourceLoader::getImage("KnobMicrophone.png"), 16, true, "");
    micPointer = std::make_unique<FilmStripKnob>(RigvaleResourceLoader::getImage("KnobMicrophonePointer.png"), 45, false, "");

    const juce::Image background = RigvaleResourceLoader::getImage("MimeonCabSettingsBackground.png");
    cabinetBackground.setImage(background, juce::RectanglePlacement::centred);
    // The picture lies under the microphone pad; without this it would take the presses meant for
    // the page.
    cabinetBackground.setInterceptsMouseClicks(false, false);
    // The picture's size in design units, with fractions cut off: 101 pixels become 37. It is
    // scaled to the page later, in the layout.
    cabinetBackgroundSize = { static_cast<int>(static_cast<float>(background.getWidth()) * 0.37f),
                              static_cast<int>(static_cast<float>(background.getHeight()) * 0.37f) };

    // JUCE draws later siblings above earlier ones, so the background has to be added first.
    addAndMakeVisible(cabinetBackground);
    addAndMakeVisible(toneStackBox);
    for (int k : amplifierStacking)
        addAndMakeVisible(getKnob(k));
    for (int k = amplifierKnobCount; k < knobCount; ++k)
        addAndMakeVisible(getKnob(k));
    // Added after the knobs and the background, so the microphone is drawn over both.
    addAndMakeVisible(*micSide);
    addAndMakeVisible(*micPointer);
    for (auto* label : { titleLabel.get(), toneStackLabel.get(), sectionLabel.get(), cabinetLabel.get() })
        addAndMakeVisible(*label);
    for (int k : amplifierStacking)
        addAndMakeVisible(getNameLabel(k));
    addAndMakeVisible(matchButton);
    addAndMakeVisible(*disclaimerLabel);

    // Forced because tonestackListIsStomp starts at 0: for a trace that is no stomp the list would
    // pass as already filled and stay empty.
    rebuildTonestackList(true);
    CaptureStyle::styleComboBox(toneStackBox);
    toneStackBox.onChange = [this] { applyTonestackChoice(); };

    for (int k = 0; k < knobCount; ++k)
    {
        const KnobInfo& info = knobTable()[static_cast<size_t>(k)];
        FilmStripKnob& knob = getKnob(k);
        // The units are UTF-8 text, the degree sign being two bytes, hence the explicit
        // conversion.
        knob.attachValueLabel(&getValueLabel(k), Ostrum::ParameterTextToValueMapper(info.start, info.end, 0, info.decimals,
                                                                                    Ostrum::String::fromUTF8(info.unit)));
        // Added without being made visible; the layout moves the label but does not show it.
        addChildComponent(getValueLabel(k));
        // The reference names the knob object held by the page, not the loop's variable, so it
        // stays valid after the loop. The parameter index is copied.
        knob.onValueChange = [this, &knob, index = info.parameter] {
            traceManager.setTraceParameter(index, static_cast<float>(knob.getValue()));
        };
    }

    matchButton.setButtonText(juce::translate("Match Settings To Trace"));
    matchButton.setLookAndFeel(&RigvaleBoldTextButtonLookAndFeel::getInstance());
    // The callback is tested at each click because the wizard sets it after construction, or not
    // at all.
    matchButton.onClick = [this] {
        if (onRunMatchJob)
            onRunMatchJob(juce::translate(matchJobTitle));
    };
    CaptureStyle::makeInfoButton(matchInfoButton);
    matchInfoButton.onClick = [this] { showMatchInfo(); };
    addAndMakeVisible(matchInfoButton);

    // The page moves the microphone itself: presses on the graphics come to it.
    micSide->setInterceptsMouseClicks(false, false);
    micPointer->setInterceptsMouseClicks(false, false);
    // JUCE then skips what lies behind the page, so paint has to cover all of it.
    setOpaque(true);
    // The base sized the page before this page had children to place.
    layoutComponents();
}

// The button is destroyed after this body has run, so it lets go of the shared look and feel
// first.
NeuralMimeonPageSettingsComponent::~NeuralMimeonPageSettingsComponent() { matchButton.setLookAndFeel(nullptr); }

// An index the program does not have reads as 0, so callers need no check of their own.
float NeuralMimeonPageSettingsComponent::parameter(int index) const
{
    const Ostrum::Program& trace = traceManager.currentTrace;
    return trace.isValidIndex(index) ? trace.getParameter(index).value : 0.0f;
}

// Compares the stored text exactly; a type that matches no known text counts as no stomp and gets
// the amplifier layout.
bool NeuralMimeonPageSettingsComponent::isStompTrace() const
{
    return metadataText(tv::traceTypeKey) == tv::traceTypeTexts[tv::stompChoice];
}

// The two trace types that include a cabinet; with other text the cabinet's controls and the
// microphone stay hidden.
bool NeuralMimeonPageSettingsComponent::hasCabinet() const
{
    const juce::String type = metadataText(tv::traceTypeKey);
    return type == tv::traceTypeTexts[tv::ampCabChoice] || type == tv::traceTypeTexts[tv::stompAmpCabChoice];
}

void NeuralMimeonPageSettingsComponent::resetPage()
{
    // Calling an empty std::function would throw. The trace's parameters are left as they are.
    if (previewMetadata)
        previewMetadata(Ostrum::String::fromUTF8("PreviewRawTrace"), Ostrum::Variant::fromBool(false));
}

// ---- placement ---------------------------------------------------------------------------------

void NeuralMimeonPageSettingsComponent::placeAt(juce::Component& child, float w, float h, float x, float y)
{
    // One scale serves both axes, so the child keeps its proportions in a page of another shape.
    const double s = scale();
    // The size comes first: setCentrePosition works out the top left corner from the current size.
    child.setSize(juce::roundToInt(w * s), juce::roundToInt(h * s));
    child.setCentrePosition(juce::roundToInt(x * s), juce::roundToInt(y * s));
}

void NeuralMimeonPageSettingsComponent::placeKnob(FilmStripKnob& knob, float displayScale, float x, float y)
{
    placeAt(knob, static_cast<float>(knob.getFrameWidth()) * displayScale, static_cast<float>(knob.getFrameHeight()) * displayScale, x, y);
}

void NeuralMimeonPageSettingsComponent::placeTopLeft(juce::Component& child, int w, int h, int x, int y)
{
    // The y position follows the page's height, while x and both sizes follow the common scale, so
    // the child moves with the height without being stretched.
    const double s = scale(), t = getHeight() / static_cast<double>(designHeight);
    child.setBounds(juce::roundToInt(x * s), juce::roundToInt(y * t), juce::roundToInt(w * s), juce::roundToInt(h * s));
}

MicrophonePad::Position NeuralMimeonPageSettingsComponent::shownPosition() const
{
    // Limits a copy for display; the trace keeps its raw values. Z and the angle pass through
    // unchanged.
    MicrophonePad::Position p{ parameter(micXParameter), std::clamp(parameter(micYParameter), 0.0f, MicrophonePad::maximumY),
                               parameter(micZParameter), parameter(micAngleParameter) };
    // Adjusts x and y in place, after Y has been limited.
    MicrophonePad::clampToUnitCircle(p.x, p.y);
    return p;
}

void NeuralMimeonPageSettingsComponent::placeMicrophone(const MicrophonePad::Position& p)
{
    const auto frame = [](const FilmStripKnob& knob, float displayScale) {
        return juce::Point<float>(static_cast<float>(knob.getFrameWidth()), static_cast<float>(knob.getFrameHeight())) * displayScale;
    };
    const juce::Point<float> pointer = frame(*micPointer, micPointerScale), side = frame(*micSide, micSideScale);
    // X and Y are fractions of the pad's side: (0.5, 0.5) puts the pointer's centre at (215 + 132,
    // 232 + 132) = (347, 364).
    placeAt(*micPointer, pointer.x, pointer.y, padLeft + padSize * p.x, padTop + padSize * p.y);
    // X moves both graphics, Y just the pointer and Z just the side view.
    placeAt(*micSide, side.x, side.y, sideLeft + sideTravel * p.x, sideTop + distanceTravel * p.z);
}

void NeuralMimeonPageSettingsComponent::layoutComponents()
{
    // These two stand in the same place for every trace type.
    placeCentred(*titleLabel, 400, 30, 490, 20);
    placeCentred(*disclaimerLabel, 580, 50, 490, 490);
    layoutForTraceType();
}

// Sets visibility both ways on each call, so it can run again after the trace type has changed in
// either direction.
void NeuralMimeonPageSettingsComponent::layoutForTraceType()
{
    const bool stomp = isStompTrace();
    sectionLabel->setText(juce::translate(stomp ? "Stomp:" : "Amplifier:"), juce::dontSendNotification);
    placeCentred(*sectionLabel, 200, 30, 490, 60);

    for (int k : { presenceKnob, resonanceKnob, levelKnob })
    {
        getKnob(k).setVisible(!stomp);
        getNameLabel(k).setVisible(!stomp);
    }
    toneStackLabel->setVisible(!stomp);
    toneStackBox.setVisible(!stomp);
    // One column from top to bottom: value label, knob, name. The value label is moved without
    // being resized.
    const auto placeColumn = [this](int knob, int x) {
        moveCentre(getValueLabel(knob), x, 60);
        placeKnob(getKnob(knob), amplifierKnobScale, static_cast<float>(x), 105.0f);
        placeCentred(getNameLabel(knob), 200, 30, x, 140);
    };
    if (stomp)
        for (size_t c = 0; c < stompColumns.size(); ++c)
            placeColumn(stompColumns[c], stompFirstX + columnStep * static_cast<int>(c));
    else
        for (size_t c = 0; c < amplifierColumns.size(); ++c)
            placeColumn(amplifierColumns[c], amplifierFirstX + columnStep * static_cast<int>(c));
    // Placed even while hidden for a stomp, which does no harm.
    placeTopLeft(*toneStackLabel, 80, 30, 325, 150);
    placeTopLeft(toneStackBox, 250, 25, 405, 155);

    const bool cabinet = hasCabinet();
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{ &cabinetBackground, cabinetLabel.get(), micSide.get(), micPointer.get() })
        c->setVisible(cabinet);
    for (const CabinetSpot& spot : cabinetSpots)
        getKnob(spot.knob).setVisible(cabinet);
    // Hidden cabinet controls keep stale places; that is fine because showing them again passes
    // through this block.
    if (cabinet)
    {
        placeCentred(*cabinetLabel, 200, 30, 490, 210);
        placeCentred(cabinetBackground, cabinetBackgroundSize.x, cabinetBackgroundSize.y, 490, 310);
        for (const CabinetSpot& spot : cabinetSpots)
        {
            moveCentre(getValueLabel(spot.knob), spot.x, spot.labelY);
            placeKnob(getKnob(spot.knob), cabinetKnobScale, static_cast<float>(spot.x), static_cast<float>(spot.knobY));
        }
        // Placed here directly because refreshView skips an unchanged position, and a resized page
        // needs new pixels for the same values.
        placeMicrophone(shownPosition());
    }

    for (juce::Component* c : std::initializer_list<juce::Component*>{ &matchButton, &matchInfoButton, disclaimerLabel.get() })
        c->setVisible(!stomp);
    placeCentred(matchButton, 270, 36, 490, 432);
    placeCentred(matchInfoButton, 20, 20, 645, 432);
}

// ---- the trace into the controls ---------------------------------------------------------------

void NeuralMimeonPageSettingsComponent::refreshView()
{
    // Without dontSendNotification each refresh would write the values back into the trace through
    // onValueChange.
    for (int k = 0; k < knobCount; ++k)
        getKnob(k).setValue(parameter(knobTable()[static_cast<size_t>(k)].parameter), juce::dontSendNotification);
    const float angle = parameter(micAngleParameter);
    micSide->setValue(angle, juce::dontSendNotification);
    micPointer->setValue(angle, juce::dontSendNotification);

    const bool stomp = isStompTrace();
    const int controls = NeuralTraceManager::getTonestackModel(traceManager.currentTrace).toneControls;
    // With 0 tone controls only treble stays active, with 1 bass joins it, with 2 middle as well.
    // A stomp has all three whatever its model says.
    const bool bass = stomp || controls == 1 || controls == 2, middle = stomp || controls == 2;
    for (const auto& [knob, enabled] : { std::pair{ bassKnob, bass }, std::pair{ middleKnob, middle } })
    {
        getKnob(knob).setEnabled(enabled);
        // Unused knobs are dimmed, not hidden, so the row keeps its columns.
        getKnob(knob).setAlpha(enabled ? 1.0f : 0.2f);
        getNameLabel(knob).setEnabled(enabled);
    }
    // A model with a single tone control uses the treble knob for it, hence the other name.
    getNameLabel(trebleKnob).setText(juce::translate(stomp || controls != 0 ? "TREBLE" : "TONE"), juce::dontSendNotification);

    const MicrophonePad::Position p = shownPosition();
    // Compares the limited position, so a change in the trace that is cut back to the same point
    // moves nothing. The angle is not needed here: it was set above.
    if (p.x != shownX || p.y != shownY || p.z != shownZ)
    {
        placeMicrophone(p);
        shownX = p.x, shownY = p.y, shownZ = p.z;
    }
    titleLabel->setText(juce::translate(wizardMode == 1 ? "Settings" : "Settings (Optional)"), juce::dontSendNotification);
}

void NeuralMimeonPageSettingsComponent::visibilityUpdated()
{
    if (!isVisible())
        return;
    // The trace type may have changed while the page was hidden, so the layout and the list are
    // checked each time it is shown.
    layoutForTraceType();
    rebuildTonestackList(false);
    // The list must be right before an item is selected in it. Item ids are the model's id plus 1,
    // because JUCE uses 0 for no selection; model 0 is item 1. Selecting silently keeps
    // applyTonestackChoice, and with it a job, from running whenever the page appears.
    toneStackBox.setSelectedId(NeuralTraceManager::getTonestackModel(traceManager.currentTrace).id + 1, juce::dontSendNotification);
}

// ---- the tone stack ----------------------------------------------------------------------------

void NeuralMimeonPageSettingsComponent::rebuildTonestackList(bool force)
{
    const int stomp = isStompTrace() ? 1 : 0;
    // Refilling just on a change of kind leaves the list alone when the page is merely shown
    // again.
    if (stomp == tonestackListIsStomp && !force)
        return;
    TonestackMenu::fill(toneStackBox, stomp == 1);
    tonestackListIsStomp = stomp;
}

void NeuralMimeonPageSettingsComponent::applyTonestackChoice()
{
    const int chosen = toneStackBox.getSelectedId();
    // Undoes the shift by 1 and stores the model's key, not its number. The metadata is written
    // before the job is requested.
    for (const tv::TonestackModelEntry& entry : tv::tonestackModelTable())
        if (entry.id + 1 == chosen)
            traceManager.setTraceMetadata(tv::traceKey(tv::tonestackModelKey), Ostrum::Variant::fromString(entry.key));
    // Asked for even when the choice matched no model, as the wizard expects.
    if (onRunMatchJob)
        onRunMatchJob(juce::translate(tonestackJobTitle));
}

void NeuralMimeonPageSettingsComponent::showMatchInfo()
{
    CallOutBoxLabelComponent::launch(*this, matchInfoButton, matchInformation, 0.06f, 0.5f, 0.5f);
}

// ---- the microphone pad ------------------------------------------------------------------------

bool NeuralMimeonPageSettingsComponent::onPointer(juce::Point<int> at) const { return inside(*micPointer, at); }

bool NeuralMimeonPageSettingsComponent::onSideView(juce::Point<int> at) const { return inside(*micSide, at); }

void NeuralMimeonPageSettingsComponent::mouseDown(const juce::MouseEvent& e)
{
    const juce::Point<int> at = e.getPosition();
    // The pointer is tested first, so it wins where the two graphics overlap.
    const bool pointer = onPointer(at);
    if (!pointer && !onSideView(at))
        return;
    // The raw values at the press. Side view drags and rotations are worked out from these and the
    // whole distance moved, so rounding does not add up from one event to the next.
    dragStart = { parameter(micXParameter), parameter(micYParameter), parameter(micZParameter), parameter(micAngleParameter) };
    // The left button moves the microphone in the view that was pressed; the right one rotates it
    // from either graphic. Other buttons start nothing.
    if (e.mods.isLeftButtonDown())
        (pointer ? dragTopView : dragSideView) = true;
    else if (e.mods.isRightButtonDown())
        dragRotate = true;
}

void NeuralMimeonPageSettingsComponent::mouseDrag(const juce::MouseEvent& e)
{
    const double s = scale();
    const int dx = juce::roundToInt(e.getDistanceFromDragStartX()), dy = juce::roundToInt(e.getDistanceFromDragStartY());
    // Should more than one flag be set, the side view goes first, then rotation.
    if (dragSideView)
    {
        const MicrophonePad::SideViewResult r = MicrophonePad::sideViewDrag(dragStart, dx, dy, s);
        traceManager.setTraceParameter(micZParameter, r.z);
        // X is written only when the result asks for it; otherwise the trace keeps the X it has.
        if (r.writeX)
            traceManager.setTraceParameter(micXParameter, r.x);
    }
    else if (dragRotate)
        traceManager.setTraceParameter(micAngleParameter, MicrophonePad::rotateDrag(dragStart, dy, s));
    else if (dragTopView)
    {
        // The top view uses the mouse's place on the page, not dragStart: a press at 300 moved by
        // 30 at scale 1.5 gives 220 design units.
        const juce::Point<int> down = e.getMouseDownPosition();
        const MicrophonePad::TopViewResult r = MicrophonePad::topViewDrag((down.x + dx) / s, (down.y + dy) / s);
        traceManager.setTraceParameter(micXParameter, r.x);
        traceManager.setTraceParameter(micYParameter, r.y);
    }
}

// Ends every kind of drag, whichever button was released.
void NeuralMimeonPageSettingsComponent::mouseUp(const juce::MouseEvent&) { dragSideView = dragTopView = dragRotate = false; }

void NeuralMimeonPageSettingsComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    const juce::Point<int> at = e.getPosition();
    if (!onPointer(at) && !onSideView(at))
        return;
    // Back to the pad's centre with distance and angle at 0. All four parameters are written,
    // whichever graphic was clicked.
    traceManager.setTraceParameter(micXParameter, 0.5f);
    traceManager.setTraceParameter(micYParameter, 0.5f);
    traceManager.setTraceParameter(micZParameter, 0.0f);
    traceManager.setTraceParameter(micAngleParameter, 0.0f);
}

void NeuralMimeonPageSettingsComponent::paint(juce::Graphics& g)
{
    CaptureStyle::paintPanels(g, getLocalBounds(), { { 0.2f, 0.0f, 0.6f, 1.0f } });
}
