#pragma once

// The footer's mini tuner as the footer sees it: a two-frame toggle that, while active, shows the
// detected note. The rig's views supply the one that reads the tuner unit; this base shows only
// the button's face.

#include "Source/ui/shell/juce_ext/FilmStripToggleButton.h"

class MiniTunerButton : public FilmStripToggleButton
{
public:
    using FilmStripToggleButton::FilmStripToggleButton;
    ~MiniTunerButton() override = default;

    /** Whether the note display runs (the footer then keeps the tuner unit on). */
    virtual void setTunerActive(bool active) { tunerActive = active; }
    bool isTunerActive() const noexcept { return tunerActive; }

    /** One display update while active. */
    virtual void updateNoteDisplay() {}

protected:
    bool tunerActive = false;
};
