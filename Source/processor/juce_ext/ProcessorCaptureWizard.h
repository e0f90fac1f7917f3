#pragma once

// The capture wizard of the plug-in's editor: the wizard over the rig processor, its trace
// manager, its training and its preview player, saving through the traces manager of the open
// editor. Included by the processor's own sources only.

#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonComponent.h"

#include <memory>

/** The wizard for the editor's page factory. */
std::unique_ptr<NeuralMimeonComponent> makeProcessorCaptureWizard(RigvaleProfilerAudioProcessor& processor, RigEditorHost& editorHost);
