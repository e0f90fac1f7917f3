#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** What the views ask of the desktop around the plug-in window: dialog windows, file choosers,
    the file manager and the web browser. The views reach them only through this seam, so a test
    installs services of its own (ScopedOverride) that answer dialogs and choosers at once and
    never start a process or open a window or a network connection.

    Everything here runs on the message thread. Every request is asynchronous as the toolkit's
    own are (no modal loop runs): its answer comes to a callback. */
class DesktopServices
{
public:
    /** A file chooser as a view asks for it. */
    struct FileChooserRequest
    {
        juce::String title;
        juce::File initialFileOrDirectory;
        juce::String filePatterns;   // "*.png;*.jpg", empty for every file
        int flags = 0;               // juce::FileBrowserComponent::FileChooserFlags
        bool useNativeDialog = true; // the desktop's own dialog where there is one
    };

    /** The answer to a dialog: the return value of the button pressed (0 for Escape), with the
        window still there so that its text fields and choices can be read; the window is
        deleted after the call. */
    using DialogCallback = std::function<void(int result, juce::AlertWindow& dialog)>;

    /** The chosen files, none when the user cancelled. */
    using ChooserCallback = std::function<void(const juce::Array<juce::File>& chosen)>;

    virtual ~DesktopServices() = default;

    /** Shows a dialog the view has built (title, message, buttons with their return values, text
        fields, choices) modal over the desktop, taking the keyboard focus. */
    virtual void showDialog(std::unique_ptr<juce::AlertWindow> dialog, DialogCallback onFinished) = 0;

    /** Lets the user pick files or a folder. */
    virtual void chooseFiles(const FileChooserRequest& request, ChooserCallback onChosen) = 0;

    /** Shows the file or folder in the desktop's file manager. */
    virtual void revealToUser(const juce::File& fileOrFolder) = 0;

    /** Opens the address in the user's web browser; false when no browser could be started. */
    virtual bool openInBrowser(const juce::URL& address) = 0;

    /** A message box as the toolkit's asynchronous message boxes build it (the buttons of the
        options; with one button the result is 0, with two the first gives 1 and the second 0,
        with three 1, 2 and 0), shown through showDialog. onFinished may be empty. */
    void showMessageBox(const juce::MessageBoxOptions& options, std::function<void(int result)> onFinished);

    /** The services in use: the desktop's own unless a test installed others. */
    static DesktopServices& get();

    /** Installs other services for its lifetime (a test's); they are not owned. */
    class ScopedOverride
    {
    public:
        explicit ScopedOverride(DesktopServices& services);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        DesktopServices* previous;
    };

    /** The result a message box of n buttons gives for its button i (0-based). */
    static int messageBoxResult(int buttonIndex, int buttonCount);
};
