#pragma once

// The editor factory's entries for the sidebar and the software-update view, and the process's
// update checker they both listen to.

#include "Source/content/SoftwareUpdateChecker.h"
#include "Source/ui/browsers/juce_ext/BrowserHost.h"
#include "Source/ui/shell/juce_ext/EditorPages.h"

#include <memory>

class RigvaleProfilerAudioProcessor;

/** The one checker of the process, with the product's version service and the real transport;
    made by the first editor, which starts the first check. */
SoftwareUpdateChecker& productUpdateChecker();

/** The sidebar over the processor's trace manager and user folders; the pack list asks the
    browsers' host (not owned), or, when there is none, one the sidebar owns (see
    makeSidebarBrowserHost). */
EditorPageFactory::Maker<SidebarPage> sidebarPageMaker(RigvaleProfilerAudioProcessor& processor, RigvaleBrowsers::BrowserHost* browsers);

/** The software-update overlay over the product's checker. */
EditorPageFactory::Maker<juce::Component> softwareUpdatePageMaker();

/** The browsers' host the sidebar's pack list asks when the factory has no other: the installed
    packs, a memory of its own and the global settings; the editor's requests go to the open
    editor. */
std::unique_ptr<RigvaleBrowsers::BrowserHost> makeSidebarBrowserHost(RigvaleProfilerAudioProcessor& processor, RigEditorHost& editors);
