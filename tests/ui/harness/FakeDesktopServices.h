#pragma once

// Desktop services for tests: every dialog and file chooser a view opens waits here until the
// test answers it, synchronously; revealing a file and opening a web page are only recorded.
// Nothing is shown, no process is started, no connection is made. Install it for a test with a
// DesktopServices::ScopedOverride (the Installed helper does both).

#include "Source/ui/platform/juce_ext/DesktopServices.h"

#include <deque>
#include <memory>

namespace UiHarness
{

class FakeDesktopServices : public DesktopServices
{
public:
    struct OpenDialog
    {
        std::unique_ptr<juce::AlertWindow> window;
        DialogCallback onFinished;

        juce::String title() const;
        juce::String message() const;
        juce::StringArray buttonTexts() const;
    };

    struct OpenChooser
    {
        FileChooserRequest request;
        ChooserCallback onChosen;
    };

    void showDialog(std::unique_ptr<juce::AlertWindow> dialog, DialogCallback onFinished) override;
    void chooseFiles(const FileChooserRequest& request, ChooserCallback onChosen) override;
    void revealToUser(const juce::File& fileOrFolder) override { revealed.add(fileOrFolder); }
    bool openInBrowser(const juce::URL& address) override;

    // ---- what the test sees and answers -----------------------------------------------------------

    /** The dialogs and choosers not answered yet, oldest first. */
    const std::deque<OpenDialog>& dialogs() const noexcept { return openDialogs; }
    const std::deque<OpenChooser>& choosers() const noexcept { return openChoosers; }

    /** Answers the oldest dialog with the button of that text: fill (when given) first types into
        the dialog's fields, then the view's callback gets the button's return value, then the
        window is deleted. False (nothing answered) without a dialog or such a button. */
    bool pressButton(const juce::String& buttonText, const std::function<void(juce::AlertWindow&)>& fill = {});

    /** Answers the oldest dialog as Escape does: result 0. */
    bool dismissDialog();

    /** Answers the oldest chooser with these files (none: the user cancelled). */
    bool answerChooser(const juce::Array<juce::File>& chosen);

    /** What the views revealed and opened, in order. */
    juce::Array<juce::File> revealed;
    juce::StringArray openedAddresses;

    /** What openInBrowser answers. */
    bool browserStarts = true;

    struct Installed;

private:
    bool finish(int result, const std::function<void(juce::AlertWindow&)>& fill);

    std::deque<OpenDialog> openDialogs;
    std::deque<OpenChooser> openChoosers;
};

/** A fake installed for a scope. */
struct FakeDesktopServices::Installed
{
    FakeDesktopServices fake;
    DesktopServices::ScopedOverride scope{ fake };
};

} // namespace UiHarness
