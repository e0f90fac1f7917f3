#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Rigvale::Sharing
{

/** The windows the sharing manager shows: message boxes, a yes/no question and progress
    windows, each embedded in the editor over a component and never waiting for the user (no
    modal loop). Message thread. A window whose component is deleted goes with it, and then its
    callback never runs. */
class SharingDialogs
{
public:
    virtual ~SharingDialogs() = default;

    /** A box with the title, the text and one "OK" button (Return and Escape press it); dismissed
        (may be empty) runs when it is closed. */
    virtual void showMessage(juce::Component& over, const juce::String& title, const juce::String& text,
                             std::function<void()> dismissed) = 0;

    /** A question with two buttons (Return presses yes, Escape no); answered gets true for yes. */
    virtual void askYesNo(juce::Component& over, const juce::String& title, const juce::String& text, const juce::String& yes,
                          const juce::String& no, std::function<void(bool)> answered) = 0;

    /** A window with the title and an endless progress bar, no buttons, until the returned call
        closes it (it does nothing once the window is gone). */
    virtual std::function<void()> showProgress(juce::Component& over, const juce::String& title) = 0;

    /** The embedded windows of the editor. */
    static std::unique_ptr<SharingDialogs> makeEmbedded();
};

/** Whether the system has a display to show windows on. Without one (a host rendering offline)
    nobody sees a window, and the toolkit's alert windows cannot even be laid out: the sharing
    windows are then not shown. */
bool hasDisplay();

} // namespace Rigvale::Sharing
