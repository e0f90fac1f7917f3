#pragma once

// The sharing page of the plug-in's editor on the processor's sharing manager. While the page
// lives, the processor's sharing adapter stores downloads through the editor's trace views: a
// user-traces manager over the trace manager's banks (writing the folders and files) and the
// editor's trace browser (showing a stored trace at once).

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <memory>

class RigvaleProfilerAudioProcessor;
class RigEditorHost;

std::unique_ptr<Ostrum::juce_ext::AudioApplicationEditor> makeEditorSharingPage(RigvaleProfilerAudioProcessor& processor,
                                                                                RigEditorHost& editors);
