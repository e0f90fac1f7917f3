/*
 * Supplies the button height and text font of pop-up alerts through one shared look-and-feel.
 */
#include "Source/ui/shell/juce_ext/PopupAlertsLookAndFeel.h"

#include "Source/ui/fonts/EmbeddedFonts.h"

PopupAlertsLookAndFeel& PopupAlertsLookAndFeel::getInstance()
{
    static PopupAlertsLookAndFeel instance;
    return instance;
}

int PopupAlertsLookAndFeel::getAlertWindowButtonHeight() { return 35; }

juce::Font PopupAlertsLookAndFeel::getAlertWindowFont()
{
    // Static, so the embedded font data is turned into a typeface once, on the first call.
    static const juce::Typeface::Ptr bold =
        juce::Typeface::createSystemTypefaceFor(RigvaleFonts::interBold().data, RigvaleFonts::interBold().size);
    return juce::Font(bold).withHeight(14.0f);
}
