#pragma once

// The rig's pages for the editor's page factory: the tuner page, the post equaliser and the
// footer's mini tuner, on the processor and its tuner unit. A rig page not made here yet stays
// the editor's placeholder; a new page adds its entry here.

#include "Source/effects/GuitarTuner.h"
#include "Source/ui/shell/juce_ext/EditorPages.h"

/** The factory entries of the rig's pages; the other entries are left empty. */
EditorPageFactory rigEditorPages(Ostrum::juce_ext::AudioApplication& processor, Ostrum::GuitarTuner& tuner);
