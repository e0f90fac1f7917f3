#pragma once

#include "Source/ui/browsers/juce_ext/ProgramManagerComponent.h"
#include "Source/ui/browsers/juce_ext/TraceUploader.h"

#include <functional>

class NeuralTraceManager;

namespace RigvaleBrowsers
{

/** The traces page of the sidebar: the program manager over the user trace banks of the trace
    manager. It follows no current program (no toolbar, no marks, no current-program menu
    section); loading a trace hands it to the editor for the first capture stomp slot or the amp
    slot. Its rows offer editing the trace in the capture wizard and uploading it to the sharing
    service. Every trace saved under a new name gets a fresh "TraceUuid", every written trace the
    product's name in "PluginSavedWith". */
class TracesManagerComponent : public ProgramManagerComponent
{
public:
    enum MenuId
    {
        editTraceId = 1,
        uploadTraceId = 2
    };

    /** The slots a loaded trace goes to. */
    static constexpr int firstStompSlot = 1;
    static constexpr int ampSlot = 4;

    /** rootFolder is the user traces folder; searchText the sidebar's last search text. */
    TracesManagerComponent(Ostrum::juce_ext::AudioApplication& processor, NeuralTraceManager& traces, const juce::String& rootFolder,
                           const juce::String& searchText);

    // ---- installed by the editor -------------------------------------------------------------------

    /** A trace row became selected: (folder, trace). */
    std::function<void(const juce::String&, const juce::String&)> onTraceSelected;
    /** Loads the trace into the slot, asking first where the editor must. */
    std::function<void(const juce::String& folder, const juce::String& trace, int slot)> confirmAmpTraceLoad;
    /** The trace browser rebuilds its rows from the trace banks. */
    std::function<void()> rebuildTraceData;
    /** Shows the capture wizard (and hides the sharing view). */
    std::function<void()> showCaptureWizard;
    /** Opens the stored trace at (folder, trace) indexes for editing in the capture wizard (its
        edit mode); false when no such trace is stored. When set, the edit entry uses it. */
    std::function<bool(int bankIndex, int programIndex)> editInCaptureWizard;
    /** The sharing service's upload; none: the upload entry starts nothing. Not owned. */
    TraceUploader* uploader = nullptr;

    void paint(juce::Graphics& g) override;
    void loadProgram(int bankIndex, int programIndex) override;
    void prepareNewProgram(Ostrum::Program& program) override;
    void prepareProgramForWrite(Ostrum::Program& program) override;
    void selectionChanged(int bankIndex, int programIndex) override;
    void contentChanged() override;
    void addProgramMenuItems(juce::PopupMenu& menu) override;
    void handleMenuResult(int resultId, int bankIndex, int programIndex) override;

private:
    void editTrace(const juce::String& folder, const juce::String& trace);

    NeuralTraceManager& traceManager;
};

} // namespace RigvaleBrowsers
