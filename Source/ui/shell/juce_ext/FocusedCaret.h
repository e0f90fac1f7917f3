#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The text caret of the product's text fields (the product look-and-feel makes it): it blinks
    while its field has the keyboard focus and its timer stops when the field loses it. The
    toolkit's own caret starts a 380 ms timer the first time its field places it and never stops
    it, so every field a page had ever filled ticked about three times a second for the rest of
    the session, and an editor cost more the more pages it had shown. Message thread only. */
class FocusedCaret : public juce::CaretComponent
{
public:
    static constexpr int blinkIntervalMs = 380;

    explicit FocusedCaret(juce::Component* keyFocusOwner);

    void setCaretPosition(const juce::Rectangle<int>& characterArea) override;

    bool isBlinking() const noexcept { return blink.isTimerRunning(); }

private:
    bool ownerHasFocus() const;
    bool shouldBeShown() const;

    struct Blink : juce::Timer
    {
        explicit Blink(FocusedCaret& c) : caret(c) {}
        void timerCallback() override;
        FocusedCaret& caret;
    };

    juce::Component* owner;
    Blink blink{ *this };
};
