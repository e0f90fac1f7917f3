#pragma once

// The editor's trace views as the sharing adapter stores a download through them: the user-traces
// manager writes the folder and the trace file (and reports its own errors), and the trace browser
// rebuilds its rows so the stored trace shows at once.

#include "Source/sharing/juce_ext/TraceLibraryViews.h"
#include "Source/ui/browsers/juce_ext/ProgramManagerComponent.h"

#include <functional>

namespace RigvaleBrowsers
{

class TraceManagerLinks : public Rigvale::Sharing::TraceLibraryViews
{
public:
    /** The manager of the user trace banks; rebuild rebuilds the trace browser's rows. */
    TraceManagerLinks(ProgramManagerComponent& traces, std::function<void()> rebuild) : manager(traces), rebuildBrowser(std::move(rebuild))
    {
    }

    std::optional<juce::MemoryBlock> encodeProgramText(const juce::String& programText) override;
    bool createFolder(const juce::String& folderName) override { return manager.createFolderNamed(folderName); }
    bool addProgram(int bankIndex, const Ostrum::Program& program, const juce::String& name) override;
    void rebuildTraceData() override;

private:
    ProgramManagerComponent& manager;
    std::function<void()> rebuildBrowser;
};

} // namespace RigvaleBrowsers
