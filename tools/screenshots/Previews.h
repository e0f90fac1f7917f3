#pragma once

// The views the screenshot tool renders, by name. Until the editor's views exist they are
// previews composed from the resource archive at the places and scales the views use.

#include "tools/screenshots/Composition.h"

#include <functional>
#include <memory>
#include <vector>

namespace Screenshots
{

struct View
{
    const char* name;
    std::function<std::unique_ptr<juce::Component>(bool dark)> make;
};

/** Every view the tool knows, in the order it renders them. */
const std::vector<View>& views();

// The compositions the views are made of.
std::unique_ptr<Composition> stompRack();
std::unique_ptr<Composition> effectsRack();
std::unique_ptr<Composition> amplifierPage(bool dark, int face); // 0 built-in, 1 capture, 2 without cabinet
std::unique_ptr<Composition> iconSheet(bool dark);
std::unique_ptr<Composition> capturePictures();

/** The product's editor window on the stand-in processor at 100 %, showing the view, with the
    preset browser open or not; pages not built yet are the editor's placeholders. */
std::unique_ptr<juce::Component> editorWindow(bool dark, int view, bool presetBrowserOpen);

/** What the plug-in's own editor shows over its main area besides the amplifier page. */
enum class PluginEditorShows
{
    nothing,
    presetBrowser,
    traceBrowser,
    sharing
};

/** The editor the plug-in opens on its real processor at 100 %, with the product's pages. */
std::unique_ptr<juce::Component> pluginEditorWindow(bool dark, PluginEditorShows shows);

/** The sharing manager's user-name form in its alert box, in the theme. */
std::unique_ptr<juce::Component> registerForm(bool dark);

/** The account sign-in screen idle, waiting and after a refused attempt. */
std::unique_ptr<juce::Component> loginScreenBoard(bool dark);

/** The sharing browser's item list on the test service's seed data: the most popular items, or
    one user's items under the user's header. */
std::unique_ptr<juce::Component> sharingList(bool dark, bool ofOneUser);

/** The sharing browser showing one user's items under the user's profile (seed data). */
std::unique_ptr<juce::Component> sharingBrowser();

/** The profile editor with a chosen picture beside a followers list. */
std::unique_ptr<juce::Component> profileBoard();

/** The rig's real pages: the post equaliser with its switch on or off, the tuner hearing an A. */
std::unique_ptr<juce::Component> postEqualiserView(bool on);
std::unique_ptr<juce::Component> tunerView();

/** The stomp rack's eleven pedal faces on the stand-in processor, on the theme's canvas. */
std::unique_ptr<juce::Component> stompPedalBoard(bool dark);

/** The effects rack as a host shows it, or as the standalone application does (with its tempo
    controls), in the theme. */
std::unique_ptr<juce::Component> effectsRackView(bool dark, bool standalone);

/** The amplifier page: 0 the circuit amplifier, 1 a capture with its cabinet, 2 one without. */
std::unique_ptr<juce::Component> amplifierPageView(bool dark, int face);

/** Mini tuners hearing a flat, an in-tune and a sharp A, an A sharp, and an inactive one, in the theme. */
std::unique_ptr<juce::Component> miniTunerBoard(bool dark);

/** The editor's controls themselves (not a composition), in the theme. */
std::unique_ptr<juce::Component> widgetBoard(bool dark);

/** The shell's helpers: search fields, sidebar pages, close buttons and an embedded box. */
std::unique_ptr<juce::Component> shellHelpersBoard(bool dark);

/** The sidebar's program tree with its toolbar, built on the stand-in processor. */
std::unique_ptr<juce::Component> programTree(bool dark);

/** The user presets and user traces managers with their context menus, in the theme. */
std::unique_ptr<juce::Component> managersBoard(bool dark);

/** A browser's filter panel with values, a selection and a hidden list, and its header menu. */
std::unique_ptr<juce::Component> filterPanelBoard(bool dark);

/** The MIDI settings page on its two tabs, with a realistic set of bindings. */
std::unique_ptr<juce::Component> midiSettingsBoard(bool dark);

/** A capture wizard page in the wizard's panel: "welcome", "routing", "setup", "setup-advice",
    "setup-rejected", "tracing", "tracing-done", "tracing-cloud-kept", "save" or "info". */
std::unique_ptr<juce::Component> capturePage(bool dark, const juce::String& which);
/** The capture wizard's settings page in the wizard's panel: "cabinet" (a trace with its cabinet),
    "amp" (an amplifier trace without) or "stomp". */
std::unique_ptr<juce::Component> captureSettingsPage(bool dark, const juce::String& which);
/** The whole capture wizard: a new capture on its setup page with an accepted recording, or the
    edit of a saved trace on its settings page. */
std::unique_ptr<juce::Component> captureWizard(bool editing);
/** The trace browser over generated traces, the preset browser on the core pack, the pack list,
    the information strip for a pack preset and for an
    amplifier trace, and the stomp rack's real faces, on the stand-in processor. */
std::unique_ptr<juce::Component> traceBrowser(bool dark);
std::unique_ptr<juce::Component> presetBrowser(bool dark);
std::unique_ptr<juce::Component> packList(bool dark);
std::unique_ptr<juce::Component> presetInfoStrips(bool dark);
std::unique_ptr<juce::Component> stompRackView();

/** The software-update overlay in its four outcomes, the sidebar's "Update" header with its
    badges, the sidebar with its pages open, and the settings page. */
std::unique_ptr<juce::Component> updateOverlayBoard();
std::unique_ptr<juce::Component> updateBadgeBoard(bool dark);
std::unique_ptr<juce::Component> sidebarBoard(bool dark);
std::unique_ptr<juce::Component> settingsPageBoard(bool dark);

} // namespace Screenshots
