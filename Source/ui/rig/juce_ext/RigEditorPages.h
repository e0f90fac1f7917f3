#pragma once

// The rig's pages for the editor's page factory: the tuner page, the stomp rack, the amplifier
// page, the post equaliser, the effects rack and the footer's mini tuner, on the processor, its
// tuner unit and the amplifier page's services. A rig page not made here yet stays the editor's
// placeholder; a new page adds its entry here.

#include "Source/effects/GuitarTuner.h"
#include "Source/ui/browsers/juce_ext/BrowserHost.h"
#include "Source/ui/rig/juce_ext/AmpPageServices.h"
#include "Source/ui/shell/juce_ext/EditorPages.h"

#include <functional>
#include <memory>

/** What the rig's pages use of the processor beyond its parameters. */
struct RigPageSources
{
    Ostrum::GuitarTuner& tuner;
    /** Makes the services of each amplifier page (the trace slots, the cabinet names); without
        it the amplifier page stays the placeholder. */
    std::function<std::unique_ptr<AmpPageServices>()> ampServices;
    /** The editor's browsers, as the capture stomp faces reach them (null: the faces work without). */
    RigvaleBrowsers::BrowserHost* browsers = nullptr;
};

/** The factory entries of the rig's pages; the other entries are left empty. */
EditorPageFactory rigEditorPages(Ostrum::juce_ext::AudioApplication& processor, const RigPageSources& sources);
