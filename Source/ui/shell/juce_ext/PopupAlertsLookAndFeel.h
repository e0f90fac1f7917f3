#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the pop-up alerts and progress windows: the dialog look with taller buttons (35)
    and the bold product typeface at 14 for the texts. One per process, made on first use. */
class PopupAlertsLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static PopupAlertsLookAndFeel& getInstance();

    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowFont() override;
};
