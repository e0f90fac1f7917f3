// Previews of the editor's shell: the icons in both themes and the capture wizard's pictures (the
// editor window itself is in EditorPreviews.cpp).

#include "tools/screenshots/Previews.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "tests/ui/harness/LookAndFeelBoard.h"

namespace Screenshots
{
namespace
{
juce::Colour textOf(bool dark) { return dark ? juce::Colours::white : juce::Colours::black; }
} // namespace

// Lays the icons out row by row in cells of 130 by 92, seven to a row, tinted for the theme with
// the file name as caption. The sheet's height follows from the number of names, so a new icon
// only has to be added to the list.
std::unique_ptr<Composition> iconSheet(bool dark)
{
    const char* names[] = { "IconDropDown.svg",
                            "IconPower.svg",
                            "IconPowerButton.svg",
                            "IconTunerMuteOff.svg",
                            "IconTunerMuteOn.svg",
                            "IconNull.svg",
                            "IconArrowLeft.svg",
                            "IconArrowRight.svg",
                            "IconAddFolder.svg",
                            "IconAddFile.svg",
                            "IconSave.svg",
                            "IconFile.svg",
                            "IconFolder.svg",
                            "IconFolderOpen.svg",
                            "IconReset.svg",
                            "IconSearch.svg",
                            "IconClose.svg",
                            "IconDice.svg",
                            "IconBrowserFilter.svg",
                            "IconResetArrow.svg",
                            "IconStar.svg",
                            "IconSpeaker.svg",
                            "IconArtist.svg",
                            "IconResize.svg",
                            "IconInputLevelListener.svg",
                            "IconLock2Open.svg",
                            "IconLock2Closed.svg",
                            "IconLock.svg",
                            "IconFolderStack.svg",
                            "IconNeuralMimeon.svg",
                            "IconSwapdeck.svg",
                            "IconGear.svg",
                            "IconUpdate.svg",
                            "IconTraceTypeAmp.svg",
                            "IconTraceTypeAmpCab.svg",
                            "IconTraceTypeStomp.svg",
                            "IconTraceTypeStompAmp.svg",
                            "IconTraceTypeStompAmpCab.svg",
                            "IconTraceModeDefault.svg",
                            "IconTraceModeAdvanced.svg",
                            "IconInfo.svg",
                            "IconWarning.svg",
                            "checked.svg",
                            "down-arrow.svg",
                            "trash-can.svg",
                            "IconHeartFilled.svg",
                            "IconHeartEmpty.svg",
                            "IconLocalLibrary.svg",
                            "Artist Pack Icon.svg" };
    const int columns = 7;
    // Rounding up the division gives a last, partly filled row its full height: 49 names give (49
    // + 6) / 7 = 7 rows and a sheet of 910 by 644, while a 50th name would give 56 / 7 = 8 rows.
    const int count = static_cast<int>(std::size(names));
    auto sheet = std::make_unique<Composition>(columns * 130, ((count + columns - 1) / columns) * 92,
                                               dark ? juce::Colour(0xff101012) : juce::Colour(0xffeeeded));
    for (int i = 0; i < count; ++i)
    {
        // Integer remainder and quotient pick the cell. For i = 9 they are column 2 and row 1, so
        // x = 260 and y = 92. The division must be done before the cast to float, or the rows
        // would become fractions.
        const float x = static_cast<float>(i % columns) * 130.0f, y = static_cast<float>(i / columns) * 92.0f;
        // Picks out "IconLocalLibrary.svg" and "Artist Pack Icon.svg", which are given black in
        // both themes instead of the text colour. "IconArtist.svg" does not match, since the
        // second test needs the word "Pack" as well.
        const bool grey = juce::String(names[i]).contains("Library") || juce::String(names[i]).contains("Artist Pack");
        // The icon is centred across its cell, 45 + 40 + 45 = 130. It ends at y + 54, which leaves
        // a gap of 8 above the caption at y + 62.
        sheet->icon(names[i], grey ? juce::Colours::black : textOf(dark), { x + 45, y + 14, 40, 40 });
        // Cuts at the last dot and drops it, so "trash-can.svg" is captioned "trash-can". The
        // caption is as wide as the cell and ends at y + 80, 12 above the next row.
        sheet->caption(juce::String(names[i]).upToLastOccurrenceOf(".", false, false), { x, y + 62, 130, 18 }, textOf(dark).withAlpha(0.7f),
                       9.5f);
    }
    return sheet;
}

// Takes no theme: the background is a fixed dark colour, and the view list calls it the same way
// for both themes. All positions are absolute on the 1060 by 1560 sheet, so moving the panel does
// not move the knobs drawn over it.
std::unique_ptr<Composition> capturePictures()
{
    // The wizard's settings page around its cabinet panel, the five routing diagrams, and the
    // browsers' loading strip in a column of its own beside them.
    auto sheet = std::make_unique<Composition>(1060, 1560, juce::Colour(0xff0c0c0e));
    // Loaded here only to read its size; the sheet draws the picture by its file name below.
    const juce::Image panel = RigvaleResourceLoader::getImage("MimeonCabSettingsBackground.png");
    // The scaled size is cut down to whole pixels before it is used: a width of 1001 gives 370.37
    // and so 370. The height is treated the same way.
    const float w = static_cast<float>(static_cast<int>(static_cast<float>(panel.getWidth()) * 0.37f));
    const float h = static_cast<float>(static_cast<int>(static_cast<float>(panel.getHeight()) * 0.37f));
    // The rectangle is made at the origin and then moved to its centre, so a different image size
    // grows or shrinks it evenly around (490, 310). The knobs come after it because they are
    // painted over the panel.
    sheet->picture("MimeonCabSettingsBackground.png", juce::Rectangle<float>(w, h).withCentre({ 490, 310 }));
    // Two rows of two, 45 apart across and 44 down, with the fifth 44 below and midway between the
    // columns: (549 + 594) / 2 = 571.5, rounded to 572.
    const juce::Point<float> knobs[] = { { 549, 269 }, { 594, 269 }, { 549, 313 }, { 594, 313 }, { 572, 357 } };
    for (auto at : knobs)
        sheet->knob("KnobFooterDarkMode.png", 111, 0.4f, at, 0.25f);
    // Placed as the corner of an area plus a fraction of its size: x = 215 + 118.8 = 333.8 and y =
    // 232 + 79.2 = 311.2. The next knob uses the same fractions, 0.45 and 0.3, in an area of 96 by
    // 48, giving (675.2, 344.4), so both sit at the same relative spot. Change the fractions in
    // both lines together.
    sheet->knob("KnobMicrophonePointer.png", 45, 0.3f, { 215 + 264 * 0.45f, 232 + 264 * 0.3f }, 0.3f);
    sheet->knob("KnobMicrophone.png", 16, 0.3f, { 632 + 96 * 0.45f, 330 + 48 * 0.3f }, 0.35f, true);
    const char* diagrams[] = { "MimeonHardwareSetupAmp.png", "MimeonHardwareSetupAmpCab.png", "MimeonHardwareSetupStomp.png",
                               "MimeonHardwareSetupStompAmp.png", "MimeonHardwareSetupStompAmpCab.png" };
    // Fills two columns from the left. For k = 3 the remainder is 1 and the quotient 1, so the
    // diagram is at x = 500 and y = 740; k = 4 starts a third row at x = 10 and y = 1020, which
    // ends at 1282. The quotient is taken on integers before the cast, so both diagrams of a row
    // share one y.
    for (int k = 0; k < 5; ++k)
        sheet->fitted(diagrams[k],
                      { static_cast<float>(k % 2) * 490.0f + 10.0f, 460.0f + static_cast<float>(k / 2) * 280.0f, 470.0f, 262.0f });
    // The area is 24 times as tall as it is wide, 56 by 1344, and ends at y = 1356. It starts at x
    // = 992, clear of the second diagram column, which ends at 500 + 470 = 970.
    sheet->fitted("AnimationLoading.png", { 992, 12, 56, 56 * 24 });
    return sheet;
}

// Pairs each view's name with a function that builds it for a given theme. Looking through the
// list builds nothing; a view comes into being when its function is called, and each call makes a
// new one that the caller owns. To add a view, declare its builder in Previews.h and add an entry
// here.
const std::vector<View>& views()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Entries whose lambda leaves its bool unnamed ignore the theme and call their builder
    // the same way for light and dark. The literal passed to postEqualiserView and captureWizard
    // selects a variant of the view, not the theme. The "amp" and "amp-page" groups call different
    // builders, amplifierPage and amplifierPageView, with the same face numbers 0, 1 and 2.
    static const std::vector<View> list{
        { "editor", [](bool dark) { return editorWindow(dark, 1, false); } },
        { "editor-browser", [](bool dark) { return editorWindow(dark, 2, true); } },
        { "editor-tuner", [](bool dark) { return editorWindow(dark, 5, false); } },
        { "plugin-editor", [](bool dark) { return pluginEditorWindow(dark, PluginEditorShows::nothing); } },
        { "plugin-editor-presets", [](bool dark) { return pluginEditorWindow(dark, PluginEditorShows::presetBrowser); } },
        { "plugin-editor-traces", [](bool dark) { return pluginEditorWindow(dark, PluginEditorShows::traceBrowser); } },
        { "plugin-editor-sharing", [](bool dark) { return pluginEditorWindow(dark, PluginEditorShows::sharing); } },
        { "stomps", [](bool) { return stompRack(); } },
        { "stomp-pedals", [](bool dark) { return stompPedalBoard(dark); } },
        { "effects", [](bool dark) { return effectsRackView(dark, false); } },
        { "effects-standalone", [](bool dark) { return effectsRackView(dark, true); } },
        { "amp", [](bool dark) { return amplifierPage(dark, 0); } },
        { "amp-capture", [](bool dark) { return amplifierPage(dark, 1); } },
        { "amp-cabinetless", [](bool dark) { return amplifierPage(dark, 2); } },
        { "amp-page", [](bool dark) { return amplifierPageView(dark, 0); } },
        { "amp-page-capture", [](bool dark) { return amplifierPageView(dark, 1); } },
        { "amp-page-cabinetless", [](bool dark) { return amplifierPageView(dark, 2); } },
        { "posteq", [](bool) { return postEqualiserView(true); } },
        { "posteq-off", [](bool) { return postEqualiserView(false); } },
        { "tuner", [](bool) { return tunerView(); } },
        { "mini-tuner", [](bool dark) { return miniTunerBoard(dark); } },
        { "icons", [](bool dark) { return iconSheet(dark); } },
        { "capture", [](bool) { return capturePictures(); } },
        { "widgets", [](bool dark) { return widgetBoard(dark); } },
        { "shell-helpers", [](bool dark) { return shellHelpersBoard(dark); } },
        { "midi-settings", [](bool dark) { return midiSettingsBoard(dark); } },
        { "looks", [](bool dark) { return std::make_unique<UiHarness::LookAndFeelBoard>(dark, UiHarness::BoardLooks::ofProduct(dark)); } },
        { "programs", [](bool dark) { return programTree(dark); } },
        { "managers", [](bool dark) { return managersBoard(dark); } },
        { "filter-panel", [](bool dark) { return filterPanelBoard(dark); } },
        { "register", [](bool dark) { return registerForm(dark); } },
        { "sign-in", [](bool dark) { return loginScreenBoard(dark); } },
        { "sharing-list", [](bool dark) { return sharingList(dark, false); } },
        { "sharing-list-user", [](bool dark) { return sharingList(dark, true); } },
        { "sharing-browser", [](bool) { return sharingBrowser(); } },
        { "sharing-profiles", [](bool) { return profileBoard(); } },
        { "capture-welcome", [](bool dark) { return capturePage(dark, "welcome"); } },
        { "capture-routing", [](bool dark) { return capturePage(dark, "routing"); } },
        { "capture-setup", [](bool dark) { return capturePage(dark, "setup"); } },
        { "capture-setup-advice", [](bool dark) { return capturePage(dark, "setup-advice"); } },
        { "capture-setup-rejected", [](bool dark) { return capturePage(dark, "setup-rejected"); } },
        { "capture-tracing", [](bool dark) { return capturePage(dark, "tracing"); } },
        { "capture-tracing-done", [](bool dark) { return capturePage(dark, "tracing-done"); } },
        { "capture-tracing-cloud-kept", [](bool dark) { return capturePage(dark, "tracing-cloud-kept"); } },
        { "capture-save", [](bool dark) { return capturePage(dark, "save"); } },
        { "capture-info", [](bool dark) { return capturePage(dark, "info"); } },
        { "capture-settings", [](bool dark) { return captureSettingsPage(dark, "cabinet"); } },
        { "capture-settings-amp", [](bool dark) { return captureSettingsPage(dark, "amp"); } },
        { "capture-settings-stomp", [](bool dark) { return captureSettingsPage(dark, "stomp"); } },
        { "capture-wizard", [](bool) { return captureWizard(false); } },
        { "capture-wizard-edit", [](bool) { return captureWizard(true); } },
        { "trace-browser", [](bool dark) { return traceBrowser(dark); } },
        { "preset-browser", [](bool dark) { return presetBrowser(dark); } },
        { "pack-list", [](bool dark) { return packList(dark); } },
        { "preset-info", [](bool dark) { return presetInfoStrips(dark); } },
        { "stomp-rack", [](bool) { return stompRackView(); } },
        { "update-overlay", [](bool) { return updateOverlayBoard(); } },
        { "update-badge", [](bool dark) { return updateBadgeBoard(dark); } },
        { "sidebar", [](bool dark) { return sidebarBoard(dark); } },
        { "settings-page", [](bool dark) { return settingsPageBoard(dark); } },
    };
    return list;
}

} // namespace Screenshots
