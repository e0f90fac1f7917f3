/*
 * Ties the blink timer to the owner's keyboard focus: a placement starts or stops it, and the tick
 * stops it too if the focus has gone without a new placement.
 */
#include "Source/ui/shell/juce_ext/FocusedCaret.h"

FocusedCaret::FocusedCaret(juce::Component* keyFocusOwner) : juce::CaretComponent(keyFocusOwner), owner(keyFocusOwner) {}

bool FocusedCaret::ownerHasFocus() const { return owner == nullptr || owner->hasKeyboardFocus(false); }

bool FocusedCaret::shouldBeShown() const
{
    return ownerHasFocus() && (owner == nullptr || !owner->isCurrentlyBlockedByAnotherModalComponent());
}

void FocusedCaret::setCaretPosition(const juce::Rectangle<int>& characterArea)
{
    // The field places its caret on every change, and on gaining and losing the focus.
    setVisible(shouldBeShown());
    setBounds(characterArea.withWidth(2));
    if (ownerHasFocus())
        blink.startTimer(blinkIntervalMs);
    else
        blink.stopTimer();
}

void FocusedCaret::Blink::timerCallback()
{
    if (!caret.ownerHasFocus())
    {
        caret.setVisible(false);
        stopTimer();
        return;
    }
    // While a modal component blocks the owner the caret stays hidden, yet the timer runs on, so
    // blinking resumes by itself.
    caret.setVisible(caret.shouldBeShown() && !caret.isVisible());
}
