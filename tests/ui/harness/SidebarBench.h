#pragma once

// The sidebar on the stand-in processor: the browsers' stand-in host with a few packs, a trace
// manager over a temporary user traces folder, and an update checker whose version service is a
// scripted answer (no network). Tests and the screenshot tool build the sidebar, the settings
// page and the update views on it.

#include "Source/content/SoftwareUpdateChecker.h"
#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"
#include "Source/ui/shell/sidebar/juce_ext/SidebarComponent.h"
#include "tests/ui/harness/BrowserStandIns.h"
#include "tests/ui/harness/FakeEditorHost.h"
#include "tests/ui/harness/FakeRigProcessor.h"

#include <memory>

namespace UiHarness
{

/** A checker that asks no network: its queries answer with the version given (none: no answer). */
std::unique_ptr<SoftwareUpdateChecker> scriptedUpdateChecker(const juce::String& latestVersion);

class SidebarBench
{
public:
    /** The user traces folder holds one folder "Amps" with one trace file. */
    SidebarBench();
    ~SidebarBench();

    SidebarServices services();
    /** A sidebar at its design size. */
    std::unique_ptr<SidebarComponent> makeSidebar();

    FakeRigProcessor processor;
    FakeEditorHost host{ processor };
    TraceLibrary traceLibrary;
    FakeBrowserHost browsers{ traceLibrary };
    juce::TemporaryFile folderHolder;
    juce::File userPresets, userTraces;
    std::unique_ptr<NeuralTraceManager> traces;
    std::unique_ptr<SoftwareUpdateChecker> updates;
    /** What the pack picture function answers for every pack. */
    juce::Image packPicture;
};

} // namespace UiHarness
