#pragma once

// The trace views that the processor's capture wizard and sharing page store traces through: a
// user-traces manager of their own (the sidebar's is never in the editor's tree, so it cannot be
// borrowed), and the open editor's trace browser, whose rows are read again after a store.
// Message thread only.

#include "Source/ui/browsers/juce_ext/TracesManagerComponent.h"

#include <memory>

class RigvaleProfilerAudioProcessor;
class RigEditorHost;

/** A user-traces manager, never shown, over the processor's trace banks and the user traces folder. */
std::unique_ptr<RigvaleBrowsers::TracesManagerComponent> makeUnshownTracesManager(RigvaleProfilerAudioProcessor& processor);

/** The open editor's trace browser reads its rows again; nothing while no editor is open. */
void rebuildEditorTraceBrowser(RigEditorHost& editors);
