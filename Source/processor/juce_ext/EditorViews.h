#pragma once

// What the processor asks of its editor's views: the editor's footer and the tuner toggle of a
// MIDI-bound action switch between the tuner view and the view the user worked in last.

class RigvaleEditorViews
{
public:
    virtual ~RigvaleEditorViews() = default;

    /** The views: 0 stomps, 1 amplifier and cabinet, 2 post equaliser, 3 effects, 4 MIDI settings,
        5 tuner. */
    static constexpr int tunerView = 5;

    virtual int getCurrentView() const = 0;
    virtual void setCurrentView(int view) = 0;
};
