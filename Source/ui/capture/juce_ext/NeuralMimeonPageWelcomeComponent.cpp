/*
 * Lets the user pick what kind of rig is being traced and stores that choice in the trace's
 * metadata. One table describes the types, and its index links the buttons, labels, descriptions
 * and routing diagrams. A click goes through buttonClicked, which writes the metadata, may start a
 * match job and rebuilds the description; when the page is shown, visibilityUpdated goes the other
 * way and sets the buttons from the metadata. selectedType remembers the last choice so that a
 * repeated click does not write again.
 */
#include "Source/ui/capture/juce_ext/NeuralMimeonPageWelcomeComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/capture/juce_ext/CapturePageStyle.h"
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

namespace
{
namespace tv = Ostrum::TraceVocabulary;

// The Stomp row's index in traceTypes and in the descriptions. It must follow that row if the
// order changes, since buttonClicked uses it to pick the tone stack and to skip the match job.
constexpr int stompType = 2;

/** A run of the description: highlighted runs are in the accent green. */
struct Run
{
    // Translated run by run in updateDescription, so each piece is a translation key of its own
    // and changing its wording or spacing changes the key.
    const char* text;
    bool highlighted;
};

// The index is not checked here, so the caller must pass a valid type; updateDescription skips the
// call when no button is on.
const std::vector<Run>& descriptionOf(int type)
{
    // Built once, on first use, in the same order as traceTypes. A type left without runs would
    // show no text, and its hardware setup button would stay hidden.
    static const std::array<std::vector<Run>, NeuralMimeonPageWelcomeComponent::typeCount> runs{ {
        { { "Model an amp head, or the amp section of a combo, only.\n\nThis type of Trace will be loaded by the ", false },
          { "Rigvale Tracing Amp", true },
          { " providing controls for the amp parameters, as well as providing a ", false },
          { "cabinet simulator", true },
          { ".", false } },
        { { "Model an amp head and cabinet setup, or a combo amp.\n\nThis type of Trace will be loaded by the ", false },
          { "Rigvale Tracing Amp & Cab", true },
          { " providing controls for the amp and cab parameters.", false } },
        { { "Model one or more stomp boxes.\n\nThis type of Trace will be loaded by a single ", false },
          { "Rigvale Mimeon Stomp", true },
          { " providing controls for the stomp parameters.\n\n", false },
          { "Please note: ", false },
          { "if the Trace contains multiple stomp boxes but you want independent control of each stomp box, please trace each "
            "stomp box individually instead.",
            false } },
        { { "Model one or more stomp boxes connected to an amp head or the amp section of a combo.\n\nThis type of Trace will be "
            "loaded by the ",
            false },
          { "Rigvale Tracing Amp", true },
          { " providing controls for the amp parameters, as well as providing a ", false },
          { "cabinet simulator", true },
          { ".\n\n", false },
          { "Please note: ", false },
          { "if you want independent control of each stomp box, please trace each stomp box individually using the Stomp Trace "
            "type instead.",
            false } },
        { { "Model one or more stomp boxes connected to an amp head and cabinet setup or combo amp.\n\nThis type of Trace will "
            "be loaded by the ",
            false },
          { "Rigvale Tracing Amp & Cab", true },
          { " providing controls for the amp and cab parameters.\n\n", false },
          { "Please note: ", false },
          { "if you want independent control of each stomp box, please trace each stomp box individually using the Stomp Trace "
            "type instead.",
            false } },
    } };
    return runs[static_cast<size_t>(type)];
}
} // namespace

const std::array<NeuralMimeonPageWelcomeComponent::TraceTypeInfo, NeuralMimeonPageWelcomeComponent::typeCount>&
NeuralMimeonPageWelcomeComponent::traceTypes()
{
    // The last number is the design centre x, and the rows are not in screen order. From left to
    // right the centres are 270, 380, 490, 600 and 710, which puts Amp + Cab first, Amp in the
    // middle and Stomp last. Moving a row changes its index but not its place on the page.
    static const std::array<TraceTypeInfo, typeCount> types{ {
        { "Amp", "buttonTraceTypeAmp", "IconTraceTypeAmp.svg", "Amp", "Amp Routing Diagram", "MimeonHardwareSetupAmp.png", 490 },
        { "Amp + Cab", "buttonTraceTypeAmpCab", "IconTraceTypeAmpCab.svg", "Amp + Cab", "Amp + Cab Routing Diagram",
          "MimeonHardwareSetupAmpCab.png", 270 },
        { "Stomp", "buttonTraceTypeStomp", "IconTraceTypeStomp.svg", "Stomp", "Stomp Routing Diagram", "MimeonHardwareSetupStomp.png",
          710 },
        { "Stomp + Amp", "buttonTraceTypeStompAmp", "IconTraceTypeStompAmp.svg", "Stomp + Amp", "Stomp + Amp Routing Diagram",
          "MimeonHardwareSetupStompAmp.png", 600 },
        { "Stomp + Amp + Cab", "buttonTraceTypeStompAmpCab", "IconTraceTypeStompAmpCab.svg", "Rig", "Rig Routing Diagram",
          "MimeonHardwareSetupStompAmpCab.png", 380 },
    } };
    return types;
}

NeuralMimeonPageWelcomeComponent::NeuralMimeonPageWelcomeComponent(Ostrum::juce_ext::AudioApplication& processor,
                                                                   NeuralTraceManager& manager, int mode)
    : NeuralMimeonPageBase(processor, manager, mode)
    , titleLabel(CaptureStyle::makeLabel("titleLabel", "Welcome", true, 24.0f, 30.0f))
    , welcomeTextLabel(CaptureStyle::makeLabel("welcomeTextLabel", "", false, 14.0f, 60.0f))
    , selectTypeLabel(CaptureStyle::makeLabel("selectTypeLabel", "Select the Trace type:", true, 18.0f, 30.0f))
    , noteLabel(CaptureStyle::makeLabel("noteLabel",
                                        "Please note: Tracing cannot capture time-based or phase-based effects such as gates, reverbs, "
                                        "delays, compressors, pitch-shifters, choruses, phasers, tremolos etc...",
                                        true, 14.0f, 60.0f))
{
    for (auto* label : { titleLabel.get(), welcomeTextLabel.get(), selectTypeLabel.get() })
        addAndMakeVisible(*label);
    // Buttons and labels are created in table order, so index i means the same type in both arrays
    // and in traceTypes.
    for (int i = 0; i < typeCount; ++i)
    {
        const TraceTypeInfo& type = traceTypes()[static_cast<size_t>(i)];
        auto& button = typeButtons[static_cast<size_t>(i)];
        button = std::make_unique<juce::DrawableButton>(type.buttonName, juce::DrawableButton::ImageFitted);
        CaptureStyle::makeIconToggle(*button, type.icon, 2);
        addDrawableButton(button.get(), -1);
        auto& label = typeLabels[static_cast<size_t>(i)];
        label = CaptureStyle::makeLabel(juce::String(type.buttonName) + "Label", type.label, true, 15.0f, 25.0f);
        addAndMakeVisible(*label);
    }
    // The editor is used as a display because it can hold runs in different colours. It takes no
    // input, and its mouse clicks pass through.
    descriptionEditor.setReadOnly(true);
    descriptionEditor.setMultiLine(true, true);
    descriptionEditor.setCaretVisible(false);
    descriptionEditor.setJustification(juce::Justification::centredTop);
    descriptionEditor.setScrollbarsShown(false);
    descriptionEditor.setPopupMenuEnabled(false);
    descriptionEditor.setInterceptsMouseClicks(false, false);
    descriptionEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    descriptionEditor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    descriptionEditor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(descriptionEditor);

    hardwareSetupButton.setButtonText(juce::translate("Hardware Setup Example"));
    hardwareSetupButton.setLookAndFeel(&RigvaleBoldTextButtonLookAndFeel::getInstance());
    hardwareSetupButton.onClick = [this] { showRoutingDiagram(); };
    // Added hidden; updateDescription shows it once there is a description to go with it.
    addChildComponent(hardwareSetupButton);

    addAndMakeVisible(*noteLabel);
    // Added last so that it lies in front of the page's other children, whose area it covers when
    // shown.
    routingDiagram = std::make_unique<NeuralMimeonGraphicComponent>(processor, "routingDiagramPopup");
    addChildComponent(*routingDiagram);
    setOpaque(true);
    // The base sized the page before this page had children to place.
    layoutComponents();
}

// Detaches the shared look and feel, which the button does not own, before the button is
// destroyed.
NeuralMimeonPageWelcomeComponent::~NeuralMimeonPageWelcomeComponent() { hardwareSetupButton.setLookAndFeel(nullptr); }

// Looks up the stored value by comparing text, and gives -1 when the metadata has no type or one
// that is not in the table. Callers must check for that before using the result as an index.
int NeuralMimeonPageWelcomeComponent::typeOfTrace() const
{
    const juce::String value = metadataText(tv::traceTypeKey);
    for (int i = 0; i < typeCount; ++i)
        if (value == traceTypes()[static_cast<size_t>(i)].value)
            return i;
    return -1;
}

// Asks the metadata rather than the buttons, so a trace that already carries a type can go on
// without a new click.
bool NeuralMimeonPageWelcomeComponent::canProceed() { return metadataText(tv::traceTypeKey).isNotEmpty(); }

// Passing -1 matches no index and so puts the labels back to the plain text colour.
void NeuralMimeonPageWelcomeComponent::colourTypeLabels(int selected)
{
    for (int i = 0; i < typeCount; ++i)
        getTypeLabel(i).setColour(juce::Label::textColourId, i == selected ? CaptureStyle::good : CaptureStyle::text);
}

void NeuralMimeonPageWelcomeComponent::buttonClicked(juce::Button* button)
{
    for (int i = 0; i < typeCount; ++i)
    {
        if (button != typeButtons[static_cast<size_t>(i)].get())
            continue;
        // Compared before selectedType is updated below; the other way round no click would count
        // as a change. With type 0 selected, a click that switches on type 2 counts, and a second
        // click on type 2 does not.
        const bool turnedOn = button->getToggleState() && selectedType != i;
        // A button that ends up off leaves the remembered type alone.
        selectedType = button->getToggleState() ? i : selectedType;
        if (!turnedOn)
            return;
        const juce::String value = traceTypes()[static_cast<size_t>(i)].value;
        // Written before the match job is requested, so the job starts with the new type and tone
        // stack in place. showRoutingDiagram also relies on this value.
        writeMetadata(tv::traceTypeKey, value);
        // Only the plain Stomp type gets the stomp tone stack; Stomp + Amp and the full rig count
        // as amps.
        writeMetadata(tv::tonestackModelKey, i == stompType ? "TonestackModelGenericStomp" : "TonestackModelGenericAmp");
        colourTypeLabels(i);
        // The job is needed only when a compensation spectrum is already stored, and never for a
        // plain stomp. The callback is optional, so it is tested before the call.
        if (metadataText(tv::compensationSpectrumKey).isNotEmpty() && i != stompType && onRunMatchJob)
            onRunMatchJob(juce::translate("Configuring Trace type - please wait..."));
        updateDescription();
        return;
    }
}

// Rebuilds the text from the first button that is on, not from the metadata, so the toggle states
// must be right before this runs.
void NeuralMimeonPageWelcomeComponent::updateDescription()
{
    descriptionEditor.clear();
    // Stays at -1 when no button is on, which leaves the editor empty.
    int on = -1;
    for (int i = 0; i < typeCount && on < 0; ++i)
        if (getTypeButton(i).getToggleState())
            on = i;
    if (on >= 0)
    {
        const juce::Font font(RigvaleLookAndFeel::getRegularTypeface());
        // The size follows the page height, for example 14 at a height of 500, which is why
        // layoutComponents calls this method too.
        descriptionEditor.setFont(font.withHeight(0.028f * static_cast<float>(getHeight())));
        for (const Run& run : descriptionOf(on))
        {
            // The colour applies to text inserted after it, so it has to be set before each run
            // goes in.
            descriptionEditor.setColour(juce::TextEditor::textColourId, run.highlighted ? CaptureStyle::good : CaptureStyle::text);
            descriptionEditor.moveCaretToEnd();
            descriptionEditor.insertTextAtCaret(juce::translate(run.text));
        }
    }
    // Follows the text: with no type chosen there is no diagram to offer.
    hardwareSetupButton.setVisible(!descriptionEditor.isEmpty());
}

void NeuralMimeonPageWelcomeComponent::visibilityUpdated()
{
    if (!isVisible())
        return;
    // Switched off first because the metadata may name no known type, in which case an old
    // selection must not remain. No notification is sent, so showing the page does not write
    // metadata or start a job.
    for (int i = 0; i < typeCount; ++i)
        getTypeButton(i).setToggleState(false, juce::dontSendNotification);
    const int type = typeOfTrace();
    if (type >= 0)
        getTypeButton(type).setToggleState(true, juce::dontSendNotification);
    // Brought into line with the metadata so that clicking the type already stored is not taken
    // for a change.
    selectedType = type;
    colourTypeLabels(type);
    updateDescription();
    welcomeTextLabel->setText(
        juce::translate(wizardMode == 1
                            ? "Welcome to the Trace Editor.\nThis setup will walk you through each step of the editing process."
                            : "Welcome to the Rigvale Mimeon.\nThis setup will walk you through each step of the Tracing process."),
        juce::dontSendNotification);
    // The warning about effects that cannot be captured belongs to mode 0; the editing mode, 1,
    // goes without it.
    noteLabel->setVisible(wizardMode == 0);
}

void NeuralMimeonPageWelcomeComponent::showRoutingDiagram()
{
    // Taken from the metadata, so a missing or unknown type opens nothing instead of indexing the
    // table with -1.
    const int type = typeOfTrace();
    if (type < 0)
        return;
    const TraceTypeInfo& info = traceTypes()[static_cast<size_t>(type)];
    routingDiagram->show(RigvaleResourceLoader::getImage(info.diagramImage), juce::translate(info.diagramTitle), getParentComponent());
}

void NeuralMimeonPageWelcomeComponent::layoutComponents()
{
    placeCentred(*titleLabel, 400, 30, 490, 20);
    placeCentred(*welcomeTextLabel, 400, 60, 490, 55);
    placeCentred(*selectTypeLabel, 400, 30, 490, 125);
    for (int i = 0; i < typeCount; ++i)
    {
        // Button and label share the row's centre x, which keeps the name under its icon.
        const int x = traceTypes()[static_cast<size_t>(i)].x;
        placeCentred(getTypeButton(i), 65, 65, x, 200);
        placeCentred(getTypeLabel(i), 200, 25, x, 245);
    }
    placeCentred(descriptionEditor, 580, 120, 490, 330);
    placeCentred(hardwareSetupButton, 180, 36, 490, 415);
    // The diagram gets the whole page instead of a design position, so it must be resized along
    // with it.
    routingDiagram->setBounds(getLocalBounds());
    placeCentred(*noteLabel, 600, 60, 490, 470);
    // Comes last because the description's font height depends on the page's new height.
    updateDescription();
}

void NeuralMimeonPageWelcomeComponent::paint(juce::Graphics& g)
{
    // Fractions of the page: the upper panel ends at 0.175 and the lower one runs from 0.2 to the
    // bottom edge, leaving a gap of 0.025 between them.
    CaptureStyle::paintPanels(g, getLocalBounds(), { { 0.2f, 0.0f, 0.6f, 0.175f }, { 0.2f, 0.2f, 0.6f, 0.8f } });
}
