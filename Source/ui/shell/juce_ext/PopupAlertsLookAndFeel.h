#pragma once

#include "Source/ui/shell/juce_ext/ActivationComponentsLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the pop-up alerts and progress windows: the dialog look with taller buttons (35)
    and the bold product typeface at 14 for the texts. One per process, made on first use. */
class PopupAlertsLookAndFeel : public ActivationComponentsLookAndFeelImpl
{
public:
    static PopupAlertsLookAndFeel& getInstance();

    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowFont() override;
};
