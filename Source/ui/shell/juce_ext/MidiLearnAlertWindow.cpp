/*
 * Turns input outside the modal prompt into its dismissal.
 */
#include "Source/ui/shell/juce_ext/MidiLearnAlertWindow.h"

MidiLearnAlertWindow::~MidiLearnAlertWindow() = default;

void MidiLearnAlertWindow::inputAttemptWhenModal()
{
    if (isCurrentlyModal())
        exitModalState(1);
}
