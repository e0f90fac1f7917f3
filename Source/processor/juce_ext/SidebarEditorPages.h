#pragma once

// The editor factory's entries for the sidebar and the software-update view, and the process's
// update checker they both listen to.

#include "Source/content/SoftwareUpdateChecker.h"
#include "Source/ui/browsers/juce_ext/BrowserHost.h"
#include "Source/ui/shell/juce_ext/EditorPages.h"

class RigvaleProfilerAudioProcessor;

/** The one checker of the process, with the product's version service and the real transport;
    made by the first editor, which starts the first check. */
SoftwareUpdateChecker& productUpdateChecker();

/** The sidebar over the processor's trace manager and user folders; its pack list asks the
    browsers' host of the editor's other browsers (not owned; it outlives the editors). */
EditorPageFactory::Maker<SidebarPage> sidebarPageMaker(RigvaleProfilerAudioProcessor& processor, RigvaleBrowsers::BrowserHost& browsers);

/** The software-update overlay over the product's checker. */
EditorPageFactory::Maker<juce::Component> softwareUpdatePageMaker();
