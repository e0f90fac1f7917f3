/*
 * Guides the user through getting the reference tone out of the application and the recorded
 * result back in. The texts are fixed at construction, while the file name, verdict and icon are
 * read again from the trace manager by refreshFileStatus, which runs when the page becomes visible
 * and after an import. An import goes from importProcessedFile, through a reset question if a
 * model exists, to chooseRecording, whose callback clears the old result, stores the new path, has
 * the levels checked and then refreshes. The manager's levelsAccepted then decides whether the
 * wizard may move on.
 */
#include "Source/ui/capture/juce_ext/NeuralMimeonPageSetupComponent.h"

#include "Source/ui/capture/juce_ext/CapturePageStyle.h"
#include "Source/ui/platform/juce_ext/DesktopServices.h"
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"

namespace
{
// Cuts the path after its last slash: in "/a/b/tone.wav" that slash is at index 4, so the result
// is "tone.wav". A path without a slash, or an empty one, comes back whole.
juce::String toneName(const juce::String& path)
{
    const int slash = path.lastIndexOfChar('/');
    return slash < 0 ? path : path.substring(slash + 1);
}

// The operating system type is a set of bit flags, so the family is tested with & rather than ==,
// which would miss the values for individual macOS releases.
juce::String fileBrowserName() { return juce::SystemStats::getOperatingSystemType() & juce::SystemStats::MacOSX ? "Finder" : "Explorer"; }
} // namespace

NeuralMimeonPageSetupComponent::NeuralMimeonPageSetupComponent(Ostrum::juce_ext::AudioApplication& processor, NeuralTraceManager& manager,
                                                               int mode)
    : NeuralMimeonPageBase(processor, manager, mode)
{
    using CaptureStyle::makeLabel;
    // Read once, so the step texts keep this name even if the manager's reference path changes
    // while the page exists.
    const juce::String n = toneName(manager.referenceFilePath);
    const auto top = juce::Justification::centredTop;
    titleLabel = makeLabel("titleLabel", "Setup", true, 24.0f, 30.0f);
    stepOneLabel = makeLabel("stepOneLabel", "1. Locate the Mimeon Tone", true, 18.0f, 30.0f);
    stepOneText =
        makeLabel("stepOneText",
                  "Locate the '" + n + "' audio file by clicking on the 'Locate' button below which will show the file selected in a new "
                      + fileBrowserName() + " window. Import this file into your DAW.",
                  false, 14.0f, 120.0f, top);
    stepTwoLabel = makeLabel("stepTwoLabel", "2. Create the processed audio file", true, 18.0f, 30.0f);
    stepTwoText = makeLabel(
        "stepTwoText",
        "Run the '" + n
            + "' audio file from your DAW through the signal chain that you want to Trace, recording the result to a 48kHz (or above) WAV "
              "audio file. Avoid digital clipping - do not exceed 0 dBFS, aiming for a target level of around -5 dBFS at the loudest "
              "peaks. "
              "WARNING: If tracing hardware equipment, you may need to use a reamp box and a load box to prevent potential damage to your "
              "equipment and to produce the best results. Please consult your hardware's documentation.",
        false, 14.0f, 120.0f, top);
    stepThreeLabel = makeLabel("stepThreeLabel", "3. Import the processed audio file", true, 18.0f, 30.0f);
    stepThreeText =
        makeLabel("stepThreeText",
                  "1. Import the processed Mimeon audio file by clicking on the 'Import' button below.\n2. Click on the 'Proceed' "
                  "button below to begin the Tracing process.",
                  false, 14.0f, 60.0f, top);
    // Both file labels start empty and get their text from refreshFileStatus.
    selectedFileLabel = makeLabel("selectedFileLabel", "", false, 14.0f, 60.0f, top);
    fileStatusLabel = makeLabel("fileStatusLabel", "", false, 14.0f, 60.0f, top);

    // The texts go in before the buttons because later children lie in front. The first step's
    // text covers design y 75 to 195 and the Locate button 117 to 153, so the button must be on
    // top to be seen and clicked.
    for (auto* label : { titleLabel.get(), stepOneLabel.get(), stepOneText.get(), stepTwoLabel.get(), stepTwoText.get(),
                         stepThreeLabel.get(), stepThreeText.get() })
        addAndMakeVisible(*label);
    for (auto* button : { &locateButton, &importButton })
    {
        // The button does not own this shared look and feel, so the destructor has to detach it
        // again.
        button->setLookAndFeel(&RigvaleBoldTextButtonLookAndFeel::getInstance());
        addAndMakeVisible(*button);
    }
    locateButton.setButtonText(juce::translate("Locate"));
    locateButton.onClick = [this] { locateTone(); };
    importButton.setButtonText(juce::translate("Import"));
    importButton.onClick = [this] { importProcessedFile(); };
    addAndMakeVisible(*selectedFileLabel);
    fileStatusIcon.setEdgeIndent(0);
    // Added hidden: the icon appears once levels have been accepted.
    addChildComponent(fileStatusIcon);
    addAndMakeVisible(*fileStatusLabel);
    // An opaque component tells JUCE not to draw what lies behind it, so paint has to fill the
    // whole bounds.
    setOpaque(true);
    // The base sized the page before this page had children to place.
    layoutComponents();
}

NeuralMimeonPageSetupComponent::~NeuralMimeonPageSetupComponent()
{
    locateButton.setLookAndFeel(nullptr);
    importButton.setLookAndFeel(nullptr);
}

// An empty or relative path gives an empty File, for which existsAsFile is false. The test comes
// first because juce::File expects an absolute path.
juce::File NeuralMimeonPageSetupComponent::testTone() const
{
    return juce::File::isAbsolutePath(traceManager.referenceFilePath) ? juce::File(traceManager.referenceFilePath) : juce::File();
}

void NeuralMimeonPageSetupComponent::locateTone() { DesktopServices::get().revealToUser(testTone()); }

void NeuralMimeonPageSetupComponent::importProcessedFile()
{
    if (!testTone().existsAsFile())
    {
        showError("MimeonTone.wav does not exist. Please reinstall Rigvale.");
        return;
    }
    // A null and an empty model both mean that there is no result to lose, so the file chooser
    // opens without a question.
    if (traceManager.trainedModel.is_null() || traceManager.trainedModel.empty())
    {
        chooseRecording();
        return;
    }
    // A yes resets nothing by itself; the old model goes in chooseRecording's callback, once a
    // file has been picked.
    confirm("Importing a new file will reset the current Tracing progress. Do you wish to continue?", [this](bool ok) {
        if (ok)
            chooseRecording();
    });
}

void NeuralMimeonPageSetupComponent::chooseRecording()
{
    DesktopServices::FileChooserRequest request;
    request.title = juce::translate("Open the processed Mimeon WAV audio file...");
    request.filePatterns = "*.wav";
    // Without the flag for multiple selection the chooser yields one file, which is why the
    // callback takes just the first entry.
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    // The answer arrives later, when the page may already be gone. The SafePointer then turns
    // null, where a plain this would dangle.
    DesktopServices::get().chooseFiles(
        request, [self = juce::Component::SafePointer<NeuralMimeonPageSetupComponent>(this)](const juce::Array<juce::File>& chosen) {
            // A cancelled chooser changes nothing, also after a confirmed reset question.
            if (self == nullptr || chosen.isEmpty())
                return;
            NeuralTraceManager& manager = self->traceManager;
            // The run of the last recording goes with it: its result must never be taken for
            // the model of this one.
            manager.trainingWrapper->forgetRun();
            manager.setTrainedModel({});
            // The path has to be in place before the check, and the refresh must come last because
            // it shows the status and message that the check leaves in the manager.
            manager.processedFilePath = chosen.getFirst().getFullPathName();
            manager.checkTracingLevels();
            self->refreshFileStatus();
        });
}

// The offsets depend on the message's width, since the text is centred on 490: status 0 gives x
// 413, status 1 gives 210 for a wider text, and other values give 390.
int NeuralMimeonPageSetupComponent::statusIconX(int levelStatus)
{
    if (levelStatus == 0)
        return 490 - 77;
    return levelStatus == 1 ? 490 - 280 : 490 - 100;
}

void NeuralMimeonPageSetupComponent::refreshFileStatus()
{
    const juce::String& path = traceManager.processedFilePath;
    // The path is tested before a File is made from it. A recording that has since been moved or
    // deleted is shown as "None".
    const bool present = path.isNotEmpty() && juce::File::isAbsolutePath(path) && juce::File(path).exists();
    selectedFileLabel->setText(juce::translate("Selected file: ") + (present ? path : juce::translate("None")), juce::dontSendNotification);
    if (traceManager.levelsAccepted)
    {
        // Accepted levels with a status other than 0 are a warning: the icon and its colour
        // change, but canProceed still returns true.
        const bool good = traceManager.levelStatus == 0;
        if (auto icon =
                CaptureStyle::recolouredIcon(good ? "checked.svg" : "IconWarning.svg", good ? CaptureStyle::good : CaptureStyle::warning))
            fileStatusIcon.setImages(icon.get());
        // The icon's x follows levelStatus, so the layout is repeated before the icon is shown.
        layoutComponents();
        fileStatusLabel->setText(traceManager.levelMessage, juce::dontSendNotification);
        fileStatusLabel->setColour(juce::Label::textColourId, CaptureStyle::text);
        fileStatusIcon.setVisible(true);
    }
    else
    {
        // With no message, as before a first import, the line stays blank instead of showing a
        // bare "Error: ".
        fileStatusLabel->setText(traceManager.levelMessage.isNotEmpty() ? juce::translate("Error: ") + traceManager.levelMessage
                                                                        : juce::String(),
                                 juce::dontSendNotification);
        fileStatusLabel->setColour(juce::Label::textColourId, CaptureStyle::error);
        fileStatusIcon.setVisible(false);
    }
}

void NeuralMimeonPageSetupComponent::visibilityUpdated()
{
    if (isVisible())
        refreshFileStatus();
}

void NeuralMimeonPageSetupComponent::layoutComponents()
{
    placeCentred(*titleLabel, 400, 30, 490, 13);
    placeCentred(*stepOneLabel, 400, 30, 490, 60);
    placeCentred(*stepOneText, 580, 120, 490, 135);
    placeCentred(locateButton, 90, 36, 490, 135);
    placeCentred(*stepTwoLabel, 400, 30, 490, 192);
    placeCentred(*stepTwoText, 580, 120, 490, 265);
    placeCentred(*stepThreeLabel, 400, 30, 490, 311);
    placeCentred(*stepThreeText, 580, 60, 490, 363);
    placeCentred(importButton, 90, 36, 490, 395);
    placeCentred(*selectedFileLabel, 580, 60, 490, 455);
    // Depends on the manager's current level status, so this layout must run again when the status
    // changes as well as on a resize.
    placeCentred(fileStatusIcon, 16, 16, statusIconX(traceManager.levelStatus), 473);
    placeCentred(*fileStatusLabel, 580, 60, 490, 495);
}

void NeuralMimeonPageSetupComponent::paint(juce::Graphics& g)
{
    // The panels are given as fractions of the page, so they scale with it; the last one ends at
    // 0.575 + 0.425 = 1, the bottom edge.
    CaptureStyle::paintPanels(
        g, getLocalBounds(),
        { { 0.2f, 0.0f, 0.6f, 0.06f }, { 0.2f, 0.085f, 0.6f, 0.235f }, { 0.2f, 0.345f, 0.6f, 0.205f }, { 0.2f, 0.575f, 0.6f, 0.425f } });
}
