#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The prompt shown while MIDI learn waits for a controller. A click outside it while it is
    modal ends it with the result 1, as its "Cancel" button does. */
class MidiLearnAlertWindow : public juce::AlertWindow
{
public:
    using juce::AlertWindow::AlertWindow;
    ~MidiLearnAlertWindow() override;

    void inputAttemptWhenModal() override;
};
