#pragma once

#include "framework/application/units/Program.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace Rigvale::Sharing
{

/** What the sharing adapter needs of the editor's trace views while an editor exists: the
    user-traces manager's trace-file encoder, folder creation and adding of a program (which
    writes the trace file and reports its own errors), and the trace browser's rebuild so a stored
    download shows at once. The editor hands one to the adapter when it has been built and takes
    it back (null) before it is destroyed. Message thread. */
class TraceLibraryViews
{
public:
    virtual ~TraceLibraryViews() = default;

    /** The trace-file bytes of a program's JSON text, or none. */
    virtual std::optional<juce::MemoryBlock> encodeProgramText(const juce::String& programText) = 0;

    /** Creates a user trace folder (and its bank) without asking; false when that failed. */
    virtual bool createFolder(const juce::String& folderName) = 0;

    /** Adds the program under the name to the bank at that index of the user-trace banks,
        writing its file without asking for a name; false when that failed. */
    virtual bool addProgram(int bankIndex, const Ostrum::Program& program, const juce::String& name) = 0;

    virtual void rebuildTraceData() = 0;
};

} // namespace Rigvale::Sharing
