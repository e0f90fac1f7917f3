// Previews of the editor's shell: the footer, the whole window around the amplifier page, the
// icons in both themes and the capture wizard's pictures.

#include "tools/screenshots/Previews.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "tests/ui/harness/LookAndFeelBoard.h"

namespace Screenshots
{
namespace
{
juce::Colour textOf(bool dark) { return dark ? juce::Colours::white : juce::Colours::black; }
juce::String themed(const char* base, bool dark) { return juce::String(base) + (dark ? "DarkMode.png" : "LightMode.png"); }
} // namespace

std::unique_ptr<Composition> footer(bool dark)
{
    // The footer's own places (987 x 104): column c centred at 89 c + 88.
    auto f = std::make_unique<Composition>(987, 104, juce::Colours::transparentBlack);
    const juce::Colour text = textOf(dark);
    f->knob(themed("KnobFooter", dark), 111, 0.5f, { 88, 48 }, 0.33f);
    f->knob(themed("KnobFooter", dark), 111, 0.25f, { 177, 48 }, 0.26f);
    f->frame(themed("ButtonTuner", dark), 2, 1, { 266, 48 }, 0.4f);
    f->frame(themed("ButtonStompsViewSelector", dark), 2, 0, { 355, 48 }, 0.35f);
    f->frame(themed("ButtonAmpCabViewSelector", dark), 2, 0, { 444, 48 }, 0.35f);
    f->frame(themed("ButtonEqViewSelector", dark), 2, 1, { 533, 48 }, 0.4f);
    f->frame(themed("ButtonFxViewSelector", dark), 2, 0, { 622, 48 }, 0.4f);
    f->frame(themed("ButtonMidi", dark), 2, 1, { 711, 48 }, 0.4f);
    f->frame(themed("ButtonThreeWayToggle", dark), 3, 1, { 784, 48 }, 0.35f);
    f->knob(themed("KnobFooter", dark), 111, 0.62f, { 889, 48 }, 0.33f);
    const char* captions[] = { "INPUT", "GATE", "TUNER", "STOMPS", "AMP & CAB", "EQ", "EFFECTS", "MIDI", "ROUTING", "OUTPUT" };
    for (int c = 0; c < 10; ++c)
        f->caption(captions[c], juce::Rectangle<float>(89, 26).withCentre({ 89.0f * static_cast<float>(c) + 88.0f, 84.0f }), text, 13.5f);
    const char* routing[] = { "MONO", "M->S", "STEREO" };
    for (int k = 0; k < 3; ++k)
        f->caption(routing[k], juce::Rectangle<float>(89, 26).withCentre({ 810.0f + 14.0f, 35.0f + 13.0f * static_cast<float>(k) }),
                   k == 1 ? text : text.withAlpha(0.5f), 9.0f);
    const juce::Colour dim = text.withAlpha(0.2f);
    f->icon("IconInputLevelListener.svg", text, juce::Rectangle<float>(13, 13).withCentre({ 120, 24 }));
    f->icon("IconPowerButton.svg", text, juce::Rectangle<float>(13, 13).withCentre({ 296, 24 }));
    f->icon("IconLock2Closed.svg", text, juce::Rectangle<float>(13, 13).withCentre({ 375, 24 }));
    for (float x : { 563.0f, 652.0f, 833.0f })
        f->icon("IconLock2Open.svg", dim, juce::Rectangle<float>(13, 13).withCentre({ x, 24 }));
    return f;
}

std::unique_ptr<Composition> editorWindow(bool dark)
{
    auto window = std::make_unique<Composition>(1200, 843);
    const juce::Colour text = textOf(dark);
    window->picture(dark ? "BackgroundDarkMode.jpg" : "BackgroundLightMode.png", { 0, 0, 1200, 843 });
    window->fitted(themed("SolaLogo", dark), juce::Rectangle<float>(12, 12).withCentre({ 166, 39 }));
    window->icon("IconResize.svg", text.withAlpha(0.4f), { 13, 25, 16, 16 });

    // The preset information strip's first column, the sidebar's picture, search and pages.
    window->caption("Rhythm Crunch", { 190, 26, 160, 26 }, text, 13.0f);
    window->caption("Rigvale Sola Core", { 190, 54, 160, 26 }, text.withAlpha(0.6f), 11.0f);
    window->fitted("DefaultPack.jpg", juce::Rectangle<float>(165, 142).withCentre({ 92, 166 }));
    window->icon("IconSearch.svg", text.withAlpha(0.7f), { 12, 253, 18, 18 });
    const char* pages[] = { "User Presets", "Packs", "Mimeon", "Swapdeck", "Settings", "Update" };
    const char* icons[] = { "IconFolderStack.svg", "IconArtist.svg", "IconNeuralMimeon.svg",
                            "IconSwapdeck.svg",    "IconGear.svg",   "IconUpdate.svg" };
    for (int k = 0; k < 6; ++k)
    {
        const float y = 278.0f + 34.0f * static_cast<float>(k);
        window->icon(icons[k], text, { 10, y + 7, 18, 18 });
        window->caption(pages[k], { 34, y + 3, 120, 26 }, text, 12.0f);
    }
    window->include(*amplifierPage(dark, 0), { 202, 96 });
    window->include(*footer(dark), { 200, 739 });
    return window;
}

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
    const int count = static_cast<int>(std::size(names));
    auto sheet = std::make_unique<Composition>(columns * 130, ((count + columns - 1) / columns) * 92,
                                               dark ? juce::Colour(0xff101012) : juce::Colour(0xffeeeded));
    for (int i = 0; i < count; ++i)
    {
        const float x = static_cast<float>(i % columns) * 130.0f, y = static_cast<float>(i / columns) * 92.0f;
        const bool grey = juce::String(names[i]).contains("Library") || juce::String(names[i]).contains("Artist Pack");
        sheet->icon(names[i], grey ? juce::Colours::black : textOf(dark), { x + 45, y + 14, 40, 40 });
        sheet->caption(juce::String(names[i]).upToLastOccurrenceOf(".", false, false), { x, y + 62, 130, 18 }, textOf(dark).withAlpha(0.7f),
                       9.5f);
    }
    return sheet;
}

std::unique_ptr<Composition> capturePictures()
{
    // The wizard's settings page around its cabinet panel, the five routing diagrams, and the
    // browsers' loading strip in a column of its own beside them.
    auto sheet = std::make_unique<Composition>(1060, 1560, juce::Colour(0xff0c0c0e));
    const juce::Image panel = RigvaleResourceLoader::getImage("MimeonCabSettingsBackground.png");
    const float w = static_cast<float>(static_cast<int>(static_cast<float>(panel.getWidth()) * 0.37f));
    const float h = static_cast<float>(static_cast<int>(static_cast<float>(panel.getHeight()) * 0.37f));
    sheet->picture("MimeonCabSettingsBackground.png", juce::Rectangle<float>(w, h).withCentre({ 490, 310 }));
    const juce::Point<float> knobs[] = { { 549, 269 }, { 594, 269 }, { 549, 313 }, { 594, 313 }, { 572, 357 } };
    for (auto at : knobs)
        sheet->knob("KnobFooterDarkMode.png", 111, 0.4f, at, 0.25f);
    sheet->knob("KnobMicrophonePointer.png", 45, 0.3f, { 215 + 264 * 0.45f, 232 + 264 * 0.3f }, 0.3f);
    sheet->knob("KnobMicrophone.png", 16, 0.3f, { 632 + 96 * 0.45f, 330 + 48 * 0.3f }, 0.35f, true);
    const char* diagrams[] = { "MimeonHardwareSetupAmp.png", "MimeonHardwareSetupAmpCab.png", "MimeonHardwareSetupStomp.png",
                               "MimeonHardwareSetupStompAmp.png", "MimeonHardwareSetupStompAmpCab.png" };
    for (int k = 0; k < 5; ++k)
        sheet->fitted(diagrams[k],
                      { static_cast<float>(k % 2) * 490.0f + 10.0f, 460.0f + static_cast<float>(k / 2) * 280.0f, 470.0f, 262.0f });
    sheet->fitted("AnimationLoading.png", { 992, 12, 56, 56 * 24 });
    return sheet;
}

const std::vector<View>& views()
{
    static const std::vector<View> list{
        { "editor", [](bool dark) { return editorWindow(dark); } },
        { "stomps", [](bool) { return stompRack(); } },
        { "stomp-pedals", [](bool dark) { return stompPedalBoard(dark); } },
        { "effects", [](bool) { return effectsRack(); } },
        { "amp", [](bool dark) { return amplifierPage(dark, 0); } },
        { "amp-capture", [](bool dark) { return amplifierPage(dark, 1); } },
        { "amp-cabinetless", [](bool dark) { return amplifierPage(dark, 2); } },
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
        { "trace-browser", [](bool dark) { return traceBrowser(dark); } },
        { "preset-browser", [](bool dark) { return presetBrowser(dark); } },
        { "pack-list", [](bool dark) { return packList(dark); } },
        { "preset-info", [](bool dark) { return presetInfoStrips(dark); } },
        { "stomp-rack", [](bool) { return stompRackView(); } },
    };
    return list;
}

} // namespace Screenshots
