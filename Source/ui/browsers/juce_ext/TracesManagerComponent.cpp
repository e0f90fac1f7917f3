/*
 * Adapts the general program manager to user traces: it strips the toolbar and current-program
 * handling, stamps metadata on traces being saved, and passes selection, loading, editing and
 * uploading on to callbacks and the uploader. Base class hooks arrive with bank and program
 * indexes, which are turned into folder and trace names early. Actions that wait for a
 * confirmation carry those names and look the indexes up again when the user agrees. Each callback
 * is optional, and an unset one makes its action do nothing, except that editing without
 * editInCaptureWizard fills the trace manager directly.
 */
#include "Source/ui/browsers/juce_ext/TracesManagerComponent.h"

#include "Source/neural_mimeon/training/TraceProgram.h"
#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"
#include "Source/processor/TraceVocabulary.h"
#include "Source/ui/browsers/juce_ext/BrowserTypefaces.h"

#include "framework/core/Variant.h"

namespace RigvaleBrowsers
{
namespace
{
Ostrum::String text(const char* s) { return Ostrum::String::fromUTF8(s); }

void stamp(Ostrum::Program& program, const char* key, const Ostrum::String& value)
{
    Ostrum::stampTraceMetadata(program, text(key), Ostrum::Variant::fromString(value));
}

juce::String metadataText(const Ostrum::Program& program, const char* key)
{
    return Ostrum::traceMetadataText(program, text(key)).toJuceString();
}
} // namespace

TracesManagerComponent::TracesManagerComponent(Ostrum::juce_ext::AudioApplication& processor, NeuralTraceManager& traces,
                                               const juce::String& rootFolder, const juce::String& searchText)
    : ProgramManagerComponent(processor, &traces.getTraceBanks(), rootFolder, "kvntrc", "Trace", searchText), traceManager(traces)
{
    setName("TracesManagerComponent");
    disableCurrentProgramTracking();
    canSaveToFolder = false;
    getToolbarButton(addProgramButton).setVisible(false);
    canSave = false;
    getToolbarButton(saveProgramButton).setVisible(false);
    canRevert = false;
    canCopySettings = false;
    showToolbar = false;
    for (auto& button : toolbarButtons)
        button->setVisible(false);
    repaint();
    // Laid out last, once the flags and button visibility above have their final values.
    layoutComponents();
}

void TracesManagerComponent::paint(juce::Graphics& g)
{
    ProgramManagerComponent::paint(g);
    // The hint is drawn only while the tree has no root item or a root without children.
    if (tree.getRootItem() != nullptr && tree.getRootItem()->getNumSubItems() > 0)
        return;
    g.setColour(juce::Colour(isDarkTheme() ? 0xffffffff : 0xff000000));
    // The text scales with the page: a height of 500 pixels gives a font height of 20.
    g.setFont(juce::Font(BrowserTypefaces::regular()).withHeight(0.04f * static_cast<float>(getHeight())));
    g.drawFittedText("Add Traces here using the\nMimeon or the Swapdeck...", getLocalBounds(), juce::Justification::centred, 2, 1.0f);
}

void TracesManagerComponent::loadProgram(int bankIndex, int programIndex)
{
    const juce::String trace = programName(bankIndex, programIndex);
    // An empty name means the indexes point at no trace, such as a folder row, so this test must
    // precede the bank access below.
    if (trace.isEmpty())
        return;
    const Ostrum::Program& program = *aggregator->banks[bankIndex].getProgram(programIndex);
    // Only the exact type "Stomp" goes to slot 1. A combined type such as "Stomp + Amp", or a
    // missing one, goes to slot 4, the same split that TraceRows::modeKeeps makes.
    const int slot = metadataText(program, "TraceType") == "Stomp" ? firstStompSlot : ampSlot;
    if (confirmAmpTraceLoad)
        confirmAmpTraceLoad(bankName(bankIndex), trace, slot);
}

void TracesManagerComponent::prepareNewProgram(Ostrum::Program& program)
{
    // A new random id keeps a trace saved under another name distinct from its source; with a
    // shared id, findTraceByUuid would return whichever comes first.
    stamp(program, "TraceUuid", Ostrum::String::fromJuceString(juce::Uuid().toString()));
}

void TracesManagerComponent::prepareProgramForWrite(Ostrum::Program& program)
{
    stamp(program, "PluginSavedWith", Ostrum::TraceVocabulary::pluginSavedWithName());
}

void TracesManagerComponent::selectionChanged(int bankIndex, int programIndex)
{
    // An index of -1 is a folder selection, which is not reported.
    if (onTraceSelected && programIndex != -1)
        onTraceSelected(bankName(bankIndex), programName(bankIndex, programIndex));
}

void TracesManagerComponent::contentChanged()
{
    if (rebuildTraceData)
        rebuildTraceData();
}

void TracesManagerComponent::addProgramMenuItems(juce::PopupMenu& menu)
{
    menu.addItem(editTraceId, "Edit " + kindName);
    menu.addItem(uploadTraceId, "Upload to Swapdeck");
}

void TracesManagerComponent::handleMenuResult(int resultId, int bankIndex, int programIndex)
{
    const juce::String folder = bankName(bankIndex);
    const juce::String trace = programName(bankIndex, programIndex);
    if (trace.isEmpty())
        return;
    if (resultId == editTraceId)
    {
        // An empty "TraceType" on the trace manager's current trace is taken to mean there is no
        // unsaved work, so editing starts without a question.
        if (metadataText(traceManager.currentTrace, "TraceType").isEmpty())
            editTrace(folder, trace);
        else
            confirm("Warning", "The Mimeon contains an unsaved Trace that will be discarded. Do you wish to continue?",
                    [folder, trace](ProgramManagerComponent& manager) {
                        // The callback receives the base type; the cast relies on confirm passing
                        // back the component it was called on.
                        static_cast<TracesManagerComponent&>(manager).editTrace(folder, trace);
                    });
    }
    else if (resultId == uploadTraceId)
    {
        confirm("Upload", "Are you sure you want to upload '" + trace + "' to the Swapdeck?",
                [folder, trace](ProgramManagerComponent& manager) {
                    auto& self = static_cast<TracesManagerComponent&>(manager);
                    // The banks may have changed while the question was open, so the trace is
                    // found again by name. Only p is tested, which relies on findProgram answering
                    // -1 for a folder that was not found.
                    const int b = self.findBank(folder);
                    const int p = self.findProgram(b, trace);
                    if (p != -1 && self.uploader != nullptr)
                        self.uploader->uploadTrace(*self.getTopLevelComponent(), *self.aggregator->banks[b].getProgram(p));
                });
    }
}

void TracesManagerComponent::editTrace(const juce::String& folder, const juce::String& trace)
{
    const int b = findBank(folder);
    const int p = findProgram(b, trace);
    if (p == -1)
        return;
    // The wizard's own entry remembers which stored trace the edit writes back to.
    if (editInCaptureWizard)
    {
        editInCaptureWizard(b, p);
        return;
    }
    // The reset comes first, so that it cannot undo the trace and folder name set below. The
    // metadata is applied only after the stored trace has been copied in, since it is read from
    // that copy, and the wizard is shown last, when everything is in place.
    traceManager.resetCurrentTrace();
    traceManager.currentTrace = *aggregator->banks[b].getProgram(p);
    traceManager.applyTraceMetadata();
    traceManager.saveFolderName = folder;
    if (showCaptureWizard)
        showCaptureWizard();
}

} // namespace RigvaleBrowsers
