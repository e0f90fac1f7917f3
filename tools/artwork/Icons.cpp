// The archive's vector icons: every glyph as an SVG drawing filled in opaque black, the colour the
// views replace by their own; the two icons of the sharing browser's header are drawn in the
// light grey that their mouse-over picture replaces.

#include "tools/artwork/Catalogue.h"
#include "tools/artwork/Glyphs.h"

namespace Artwork
{

void addIcons(Catalogue& catalogue)
{
    struct Icon
    {
        const char* name;
        Glyph glyph;
    };
    // clang-format off
    const Icon black[] = {
        { "IconDropDown.svg", Glyph::dropDown }, { "IconPower.svg", Glyph::power }, { "IconPowerButton.svg", Glyph::powerButton },
        { "IconTunerMuteOff.svg", Glyph::muteOff }, { "IconTunerMuteOn.svg", Glyph::muteOn }, { "IconNull.svg", Glyph::phaseInvert },
        { "IconArrowLeft.svg", Glyph::arrowLeft }, { "IconArrowRight.svg", Glyph::arrowRight }, { "IconAddFolder.svg", Glyph::addFolder },
        { "IconAddFile.svg", Glyph::addFile }, { "IconSave.svg", Glyph::save }, { "IconFile.svg", Glyph::file },
        { "IconFolder.svg", Glyph::folder }, { "IconFolderOpen.svg", Glyph::folderOpen }, { "IconReset.svg", Glyph::reset },
        { "IconSearch.svg", Glyph::search }, { "IconClose.svg", Glyph::close }, { "IconDice.svg", Glyph::dice },
        { "IconBrowserFilter.svg", Glyph::filter }, { "IconResetArrow.svg", Glyph::resetArrow }, { "IconStar.svg", Glyph::star },
        { "IconSpeaker.svg", Glyph::speaker }, { "IconArtist.svg", Glyph::artist }, { "IconResize.svg", Glyph::resize },
        { "IconInputLevelListener.svg", Glyph::inputLevel }, { "IconLock2Open.svg", Glyph::lockOpen }, { "IconLock2Closed.svg", Glyph::lockClosed },
        { "IconLock.svg", Glyph::lock }, { "IconFolderStack.svg", Glyph::folderStack }, { "IconNeuralMimeon.svg", Glyph::neural },
        { "IconSwapdeck.svg", Glyph::swapdeck }, { "IconGear.svg", Glyph::gear }, { "IconUpdate.svg", Glyph::update },
        { "IconTraceTypeAmp.svg", Glyph::traceAmp }, { "IconTraceTypeAmpCab.svg", Glyph::traceAmpCab },
        { "IconTraceTypeStomp.svg", Glyph::traceStomp }, { "IconTraceTypeStompAmp.svg", Glyph::traceStompAmp },
        { "IconTraceTypeStompAmpCab.svg", Glyph::traceStompAmpCab }, { "IconTraceModeDefault.svg", Glyph::modeDefault },
        { "IconTraceModeAdvanced.svg", Glyph::modeAdvanced }, { "IconInfo.svg", Glyph::info }, { "IconWarning.svg", Glyph::warning },
        { "checked.svg", Glyph::checked }, { "down-arrow.svg", Glyph::downArrow }, { "trash-can.svg", Glyph::trashCan },
        // The sharing item's like button: names of the product's own choosing.
        { "IconHeartFilled.svg", Glyph::heartFilled }, { "IconHeartEmpty.svg", Glyph::heartEmpty },
    };
    // clang-format on
    for (const Icon& icon : black)
        catalogue.addText(icon.name, [icon] { return glyphSvg(icon.glyph, juce::Colour(0xff000000)); });
    for (const Icon& icon : { Icon{ "IconLocalLibrary.svg", Glyph::home }, Icon{ "Artist Pack Icon.svg", Glyph::artistPack } })
        catalogue.addText(icon.name, [icon] { return glyphSvg(icon.glyph, juce::Colour(0xffdbdbdb)); });
}

} // namespace Artwork
