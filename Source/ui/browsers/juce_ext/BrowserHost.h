#pragma once

// What the browsers, the preset information strip and the capture stomp faces ask of the main
// editor and of the processor. The main editor answers for both; a test or the screenshot tool
// answers with a stand-in, so each view can be built and driven on its own.

#include "Source/ui/browsers/juce_ext/BrowserMemory.h"
#include "Source/ui/browsers/juce_ext/PackCatalogue.h"

#include "Source/content/PluginGlobalSettings.h"

#include "framework/application/ProgramBank.h"
#include "framework/application/units/Program.h"

#include <juce_core/juce_core.h>

namespace RigvaleBrowsers
{

class BrowserHost
{
public:
    virtual ~BrowserHost() = default;

    // ---- the main editor ----------------------------------------------------------------------

    /** Loads the user trace into the slot (1 to 3 a capture stomp, 4 the amplifier), asking first
        where the editor asks, and closes the trace browser. */
    virtual void confirmAmpTraceLoad(const juce::String& folderName, const juce::String& traceName, int slot) = 0;

    /** Shows the trace browser in the mode (hiding the preset browser), or hides it. */
    virtual void showTraceBrowser(bool show, int mode) = 0;
    virtual bool isTraceBrowserVisible() const = 0;

    /** Shows the preset browser (hiding the trace browser), or hides it. */
    virtual void showPresetBrowser(bool show) = 0;
    virtual bool isPresetBrowserVisible() const = 0;

    /** With an amplifier trace loaded, the trace browser on it; otherwise the preset browser reset
        to the current program's pack (shown when that pack cannot be shown as a table). */
    virtual void showBrowserForCurrentProgram() = 0;

    /** Selects the trace of that "TraceUuid" in the trace browser (an empty id resets its search
        and filters). */
    virtual void selectTraceInBrowser(const juce::String& traceUuid) = 0;

    // ---- the processor ------------------------------------------------------------------------

    /** The user trace banks the trace manager publishes now. They are replaced whole, never
        filled in place, so a reader asks for them again instead of keeping the reference. */
    virtual const Ostrum::ProgramBankAggregator& getUserTraceBanks() = 0;

    /** The trace held for a slot's metadata key ("MimeonAmpTrace", "MimeonStomp1Trace" to
        "MimeonStomp3Trace"). */
    virtual const Ostrum::Program& getTraceProgramForKey(const Ostrum::String& key) = 0;

    /** The preset of that name in the pack of that name (the pack is loaded first when it is not),
        or null when the pack is not installed or has no such preset. */
    virtual const Ostrum::Program* findPackPreset(const Ostrum::String& pack, const Ostrum::String& preset) = 0;

    /** Applies the pack preset through the host parameters (its outcome is not shown). */
    virtual void loadPackPreset(const juce::String& pack, const juce::String& preset) = 0;

    /** Loads the next (or previous) preset of the current program's pack, wrapping at the ends. */
    virtual void selectAdjacentPackPreset(bool forward) = 0;

    /** The installed packs and their ratings. */
    virtual PackCatalogue& getPackCatalogue() = 0;

    virtual BrowserMemory& getBrowserMemory() = 0;

    /** The global settings store (the saved default layouts of the browsers). */
    virtual PluginGlobalSettings& getGlobalSettings() = 0;
};

} // namespace RigvaleBrowsers
