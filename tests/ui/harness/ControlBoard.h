#pragma once

// A view of many controls of every kind the editor's views are built from (film-strip knobs,
// switches and buttons, faders, rating strips, meters, tuner meters, value labels and captions),
// refreshed as a view's timer refreshes them: every control set silently from a value. An idle
// refresh sets every control to the value it already holds.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace UiHarness
{

class ControlBoard : public juce::Component
{
public:
    /** count controls, the kinds in turn, in a grid of 40 x 40 cells; visible. */
    explicit ControlBoard(int count);
    ~ControlBoard() override;

    /** Sets control i from the value (phase + i / count) mod 1, without notification. */
    void refresh(double phase);

    int getControlCount() const noexcept { return static_cast<int>(controls.size()); }

private:
    struct Control;
    std::vector<std::unique_ptr<Control>> controls;
};

} // namespace UiHarness
