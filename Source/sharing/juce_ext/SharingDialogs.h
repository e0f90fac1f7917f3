#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Rigvale::Sharing
{

/** The windows the sharing manager and the sharing views show: message boxes, a yes/no question
    and progress windows, each embedded in the editor over a component and never waiting for the
    user (no modal loop). Message thread. A window whose component is deleted goes with it, and
    then its callback never runs. */
class SharingDialogs
{
public:
    /** A message box: the title, the text, one button (Return and Escape press it). */
    struct Alert
    {
        juce::String title, text;
        juce::String button = "OK";
        bool warningIcon = false;
    };

    virtual ~SharingDialogs() = default;

    /** Shows the box; dismissed (may be empty) runs when it is closed. */
    virtual void showAlert(juce::Component& over, const Alert& alert, std::function<void()> dismissed) = 0;

    /** A box with the title, the text and one "OK" button, without an icon. */
    void showMessage(juce::Component& over, const juce::String& title, const juce::String& text, std::function<void()> dismissed)
    {
        showAlert(over, Alert{ title, text }, std::move(dismissed));
    }

    /** A question with two buttons (Return presses yes, Escape no); answered gets true for yes. */
    virtual void askYesNo(juce::Component& over, const juce::String& title, const juce::String& text, const juce::String& yes,
                          const juce::String& no, std::function<void(bool)> answered) = 0;

    /** A window with the title and an endless progress bar, no buttons, until the returned call
        closes it (it does nothing once the window is gone). */
    virtual std::function<void()> showProgress(juce::Component& over, const juce::String& title) = 0;

    /** The editor shell's embedded windows in the pop-up alert look. */
    static std::unique_ptr<SharingDialogs> makeEmbedded();
};

/** Whether the system has a display to show windows on. Without one (a host rendering offline)
    nobody sees a window, and the toolkit's alert windows cannot even be laid out: the sharing
    windows are then not shown. */
bool hasDisplay();

} // namespace Rigvale::Sharing
