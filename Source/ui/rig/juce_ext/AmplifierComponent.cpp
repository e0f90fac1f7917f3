/*
 * Builds the amplifier page from one table of knob positions and keeps it in step with the
 * program. The constructor makes the controls, ties them to host parameters and puts two full-page
 * cabinet views behind them. Each refreshView pulls parameter values and metadata, works out the
 * face and from it decides which controls and which cabinet view show. paint works out the same
 * face again to pick its picture, so refreshView only has to ask for a repaint when the face
 * changes. Positions are design units that layoutComponents hands to the resize helper.
 */
#include "Source/ui/rig/juce_ext/AmplifierComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/processor/HostParameterTable.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/TraceVocabulary.h"
#include "Source/ui/rig/juce_ext/RigPagePlacement.h"
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include "framework/core/juce_ext/JuceString.h"

namespace
{
namespace hp = RigvaleHostParameters;
namespace tv = Ostrum::TraceVocabulary;

constexpr int designWidth = 980, designHeight = 637;
constexpr int knobFrames = 129;
constexpr float disabledAlpha = 0.3f;

// One row per knob. The row index is the Knob value from the header, so getKnob(bias) reaches the
// Bias row only while table and enum keep the same order; a new knob needs an entry in both and a
// new knobCount.
struct KnobSpot
{
    const char* strip;
    int parameter;
    // The read-out runs from 0 to this number, while the parameter itself runs from 0 to 1.
    float end;
    const char* unit;
    float scale;
    // Centres in design units: x is shared by the knob and its read-out, y is the knob's and
    // labelY the read-out's.
    int x, y, labelY;
    // On the parameter's 0 to 1 scale, not the read-out's: 0.5 is the middle of a knob, and Sag
    // goes back to 0.
    double doubleClickValue;
};

// Member order: the panel reads Gain, Bass, Mids, Treble, Presence, Resonance, Master, Level from
// left to right, with the small Bias above the small Sag at its right end (their read-outs share
// one place).
constexpr KnobSpot knobSpots[AmplifierComponent::knobCount] = {
    { "KnobAmpGainV2.png", hp::preampGain, 10.0f, "", 0.46f, 207, 190, 140, 0.5 },
    { "KnobAmpBassV2.png", hp::preampBass, 10.0f, "", 0.46f, 287, 190, 140, 0.5 },
    { "KnobAmpMidsV2.png", hp::preampMids, 10.0f, "", 0.46f, 368, 190, 140, 0.5 },
    { "KnobAmpTrebleV2.png", hp::preampTreble, 10.0f, "", 0.46f, 449, 190, 140, 0.5 },
    { "KnobAmpMasterV2.png", hp::preampVolume, 10.0f, "", 0.46f, 693, 190, 140, 0.5 },
    { "KnobAmpResonanceV2.png", hp::powerampResonance, 10.0f, "", 0.46f, 612, 190, 140, 0.5 },
    { "KnobAmpPresenceV2.png", hp::powerampPresence, 10.0f, "", 0.46f, 530, 190, 140, 0.5 },
    { "KnobAmpLevelV2.png", hp::powerampLevel, 10.0f, "", 0.46f, 774, 190, 140, 0.5 },
    { "KnobAmpBiasV2.png", hp::powerampBias, 100.0f, "%", 0.26f, 841, 172, 140, 0.5 },
    { "KnobAmpSagV2.png", hp::powerampSag, 100.0f, "%", 0.26f, 841, 219, 140, 0.0 },
};

/** Shown at full opacity when enabled, faded when not; untouched when already so. */
void setUsable(juce::Component& c, bool enabled)
{
    c.setEnabled(enabled);
    c.setAlpha(enabled ? 1.0f : disabledAlpha);
}
} // namespace

AmplifierComponent::AmplifierComponent(Ostrum::juce_ext::AudioApplication& processor, AmpPageServices& pageServices)
    : AudioApplicationEditor(processor, "AmpView"), services(pageServices)
{
    for (int i = 0; i < knobCount; ++i)
    {
        knobs[static_cast<size_t>(i)] =
            std::make_unique<FilmStripKnob>(RigvaleResourceLoader::getImage(knobSpots[i].strip), knobFrames, false, juce::String());
        labels[static_cast<size_t>(i)] = std::make_unique<KnobListeningValueLabel>();
    }
    // Every control must exist before the second loop and layoutComponents run, as both
    // dereference these pointers unchecked.
    statusButton = std::make_unique<DrawableButtonMidiAware>("buttonNeuralMimeonAmpStatus");
    traceNameButton = std::make_unique<juce::TextButton>(juce::String());
    traceNameButton->setSize(300, 18);
    cabinetV1 = std::make_unique<CabinetV1View>(processor);
    addAndMakeVisible(*cabinetV1);
    // The cabinet views cover the whole page, so they go behind the panel; in front they would lie
    // over the knobs and take their clicks.
    cabinetV1->toBack();
    cabinetV2 = std::make_unique<CabinetV2View>(processor, services);
    addAndMakeVisible(*cabinetV2);
    cabinetV2->toBack();

    for (int i = 0; i < knobCount; ++i)
    {
        const KnobSpot& spot = knobSpots[i];
        FilmStripKnob& knob = getKnob(i);
        knob.attachValueLabel(&getValueLabel(i),
                              Ostrum::ParameterTextToValueMapper(0.0f, spot.end, 0, 1, Ostrum::String::fromUTF8(spot.unit)));
        attachKnobToParameter(&knob, spot.parameter, -1);
        // The panel's own double-click values replace the parameters' defaults.
        knob.setDoubleClickReturnValue(true, spot.doubleClickValue, juce::ModifierKeys::altModifier);
        addChildComponent(getValueLabel(i));
        knob.setMidiLearnTarget(&processor, { spot.parameter, 0.0f, 1.0f, {}, false });
    }

    attachButtonToParameter(statusButton.get(), hp::ampStatus, -1);
    statusButton->setEdgeIndent(0);
    statusButton->setClickingTogglesState(true);
    statusButton->setSize(18, 18);
    // The look-and-feel is a shared instance the button does not own, so the destructor has to
    // detach it again.
    statusButton->setLookAndFeel(&RigvaleAltTextButtonLookAndFeel::getInstance());
    statusButton->setMidiLearnTarget(&processor, { hp::ampStatus, 0.0f, 1.0f, {}, false });

    addButton(traceNameButton.get(), -1);
    // Hidden until refreshView finds a capture amplifier.
    traceNameButton->setVisible(false);
    traceNameButton->setLookAndFeel(&RigvaleAltLargeTextButtonLookAndFeel::getInstance());

    // An opaque component promises to fill its whole area, which paint does by stretching the
    // picture over the bounds or filling them with black.
    setOpaque(true);
    setDesignSize(designWidth, designHeight);
    layoutComponents();
    applyTheme();
}

AmplifierComponent::~AmplifierComponent()
{
    // The buttons borrow shared look-and-feels.
    statusButton->setLookAndFeel(nullptr);
    traceNameButton->setLookAndFeel(nullptr);
}

// A missing or non-string amplifier type counts as the circuit amplifier.
bool AmplifierComponent::isCaptureAmp()
{
    const auto& keys = RigvaleProcessorKeys::get();
    const Ostrum::Variant& type = application.getProgramMetadata(keys.ampType);
    return type.isString() && type.getString() == keys.neuralAmp;
}

AmplifierComponent::Face AmplifierComponent::currentFace()
{
    if (!isCaptureAmp())
        return Face::circuit;
    // The services are asked about the trace's cabinet only once the amplifier is known to be a
    // capture, so a trace left in the slot cannot change the circuit face.
    return services.isCabinetlessAmpTrace() ? Face::cabinetless : Face::capture;
}

juce::String AmplifierComponent::backgroundEntry(Face face, bool dark)
{
    switch (face)
    {
        case Face::cabinetless: return dark ? "Amp&CabViewDarkModeNeuralMimeon2.png" : "Amp&CabViewLightModeNeuralMimeon2.png";
        case Face::capture: return dark ? "Amp&CabViewDarkModeNeuralMimeon.png" : "Amp&CabViewLightModeNeuralMimeon.png";
        case Face::circuit: break;
    }
    return dark ? "Amp&CabViewDarkMode.png" : "Amp&CabViewLightMode.png";
}

// Safe to call repeatedly: the icon is loaded afresh each time, so recolouring always starts from
// its black original. The repaint is needed because the page picture depends on the theme too.
void AmplifierComponent::applyTheme()
{
    const bool dark = RigvaleLookAndFeel::getInstance().isDarkMode();
    const juce::Colour text(dark ? 0xffffffff : 0xff000000);
    const juce::Colour accent(dark ? 0xff43fe65 : 0xff8216b1);
    const juce::Colour face(dark ? 0xff161616 : 0xffb6b6b6);
    if (auto icon = RigvaleResourceLoader::getDrawable("IconPower.svg"))
    {
        // Copy before recolouring. In the dark theme the next line turns black into white, and a
        // copy taken after it would have no black left to replace with the accent.
        auto on = icon->createCopy();
        icon->replaceColour(juce::Colour(0xff000000), text);
        on->replaceColour(juce::Colour(0xff000000), accent);
        // JUCE's drawable button keeps its own copies, so both local icons may go at the end of
        // this block. The last argument is the picture for the toggled-on state.
        statusButton->setImages(icon.get(), nullptr, nullptr, nullptr, on.get());
    }
    statusButton->setColour(juce::TextButton::buttonColourId, face);
    statusButton->setColour(juce::TextButton::buttonOnColourId, face);
    statusButton->setColour(juce::ComboBox::outlineColourId, text.withAlpha(static_cast<juce::uint8>(0x80)));
    traceNameButton->setColour(juce::TextButton::textColourOffId, text);
    traceNameButton->setColour(juce::ComboBox::outlineColourId, text.withAlpha(static_cast<juce::uint8>(0x80)));
    traceNameButton->setColour(juce::TextButton::buttonColourId, face);
    cabinetV2->applyTheme();
    repaint();
}

void AmplifierComponent::paint(juce::Graphics& g)
{
    // Uses the current face rather than shownFace, so a repaint that comes before the next refresh
    // already has the right picture.
    const juce::Image picture =
        RigvaleResourceLoader::getImage(backgroundEntry(currentFace(), RigvaleLookAndFeel::getInstance().isDarkMode()));
    if (picture.isValid())
        g.drawImage(picture, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    else
        g.fillAll(juce::Colour(0xff000000));
}

// Pulls state one way, from processor to controls. Values and toggle state are set without
// notification, as a refresh would otherwise write back to the parameters it has just read.
void AmplifierComponent::refreshView()
{
    const auto& keys = RigvaleProcessorKeys::get();
    // The switch is a 0 to 1 parameter, on from 0.5 upwards. It sets the toggle and enables the
    // name button but leaves the knobs alone.
    const bool on = application.getHostParameterValue(hp::ampStatus) >= 0.5f;
    for (int i = 0; i < knobCount; ++i)
        getKnob(i).setValue(application.getHostParameterValue(knobSpots[i].parameter), juce::dontSendNotification);

    const Face face = currentFace();
    const bool capture = face != Face::circuit;
    getKnob(bias).setVisible(!capture);
    getKnob(sag).setVisible(!capture);
    statusButton->setVisible(capture);
    traceNameButton->setVisible(capture);
    statusButton->setToggleState(on, juce::dontSendNotification);

    const Ostrum::Variant& trace = application.getProgramMetadata(keys.ampTrace);
    // An empty slot shows a placeholder, and its trace program is not asked for a name.
    const bool hasTrace = trace.isString() && !trace.getString().isEmpty();
    const juce::String name =
        hasTrace ? Ostrum::juce_ext::toJuceString(services.getTraceProgramForKey(keys.ampTrace).name) : juce::String("<Empty>");
    traceNameButton->setButtonText(name);
    traceNameButton->setEnabled(on);

    // The trace's tonestack decides which of the lower tone controls it has.
    int lowerControls = 2;
    if (capture)
    {
        // The count works from Bass upwards: 0 fades Bass and Mids, 1 keeps Bass only, 2 keeps
        // both. The circuit amplifier stays at the initial 2, so leaving a capture enables both
        // again.
        const Ostrum::Program& program = services.getTraceProgramForKey(keys.ampTrace);
        lowerControls = tv::findTonestackModelEntry(program.metadataValue(tv::traceKey(tv::tonestackModelKey)).toString()).toneControls;
    }
    setUsable(getKnob(bass), lowerControls >= 1);
    setUsable(getKnob(mids), lowerControls >= 2);

    // The two conditions are opposites, so exactly one cabinet view is visible.
    cabinetV1->setVisible(face != Face::cabinetless);
    cabinetV2->setVisible(face == Face::cabinetless);
    refreshChild(cabinetV1.get());
    refreshChild(cabinetV2.get());

    // The picture follows the face; an idle refresh repaints nothing.
    if (face != shownFace)
    {
        shownFace = face;
        repaint();
    }
}

void AmplifierComponent::layoutComponents()
{
    // Without a resize helper there is no scale to place anything by.
    if (resizeHelper == nullptr)
        return;
    for (int i = 0; i < knobCount; ++i)
    {
        const KnobSpot& spot = knobSpots[i];
        RigPage::placeCentred(*resizeHelper, getKnob(i), { spot.x, spot.y }, spot.scale);
        RigPage::placeCentred(*resizeHelper, getValueLabel(i), { spot.x, spot.labelY });
    }
    // The name button is 300 wide around x 490, so it starts at 340. The 18 wide status button is
    // centred on 490 - 163 = 327 and ends at 336, which leaves a gap of 4 at design size.
    RigPage::placeCentred(*resizeHelper, *statusButton, { designWidth / 2 - 163, 15 });
    RigPage::placeCentred(*resizeHelper, *traceNameButton, { designWidth / 2, 15 });
    // The cabinet views take the real bounds, not scaled design ones, since each lays out its own
    // page inside them.
    cabinetV1->setBounds(getLocalBounds());
    cabinetV2->setBounds(getLocalBounds());
}

void AmplifierComponent::buttonClicked(juce::Button* button)
{
    if (button != traceNameButton.get())
        return;
    const auto& keys = RigvaleProcessorKeys::get();
    const Ostrum::Variant& trace = application.getProgramMetadata(keys.ampTrace);
    // Stays empty when the slot holds no trace, and the browser then opens with no trace named.
    Ostrum::String uuid;
    if (trace.isString() && !trace.getString().isEmpty())
        uuid = services.getTraceProgramForKey(keys.ampTrace).metadataValue(tv::traceKey(tv::traceUuidKey)).toString();
    services.showTraceBrowser(4, Ostrum::juce_ext::toJuceString(uuid));
}
