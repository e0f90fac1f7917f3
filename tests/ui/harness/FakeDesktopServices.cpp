/*
 * Holds dialogs and file choosers in two queues instead of showing them, and lets a test answer
 * the front one. A view's call only adds an entry with its callback; the callback runs later,
 * inside the test's answering call, on the caller's stack. Pressing a button and dismissing both
 * go through finish, which takes the entry off the queue before anything of the view runs.
 */
#include "tests/ui/harness/FakeDesktopServices.h"

namespace UiHarness
{
namespace
{
// Looks at direct children only and needs the exact text; of two buttons with one text the first
// wins.
juce::TextButton* buttonWithText(juce::AlertWindow& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            if (button->getButtonText() == text)
                return button;
    return nullptr;
}
} // namespace

juce::String FakeDesktopServices::OpenDialog::title() const { return window->getName(); }

juce::String FakeDesktopServices::OpenDialog::message() const
{
    // The window keeps "<title>. <message>" in the label it adds first (for accessibility).
    const juce::String prefix = window->getName() + ". ";
    // Only the first label is read. With the title "Save" and the label "Save. Overwrite?" the
    // result is "Overwrite?"; a label without the prefix is returned whole, trimmed.
    for (auto* child : window->getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
        {
            const juce::String text = label->getText();
            return (text.startsWith(prefix) ? text.substring(prefix.length()) : text).trim();
        }
    return {};
}

juce::StringArray FakeDesktopServices::OpenDialog::buttonTexts() const
{
    juce::StringArray texts;
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            texts.add(button->getButtonText());
    return texts;
}

void FakeDesktopServices::showDialog(std::unique_ptr<juce::AlertWindow> dialog, DialogCallback onFinished)
{
    // A null dialog is dropped and its callback never called.
    if (dialog != nullptr)
        openDialogs.push_back({ std::move(dialog), std::move(onFinished) });
}

void FakeDesktopServices::chooseFiles(const FileChooserRequest& request, ChooserCallback onChosen)
{
    openChoosers.push_back({ request, std::move(onChosen) });
}

bool FakeDesktopServices::openInBrowser(const juce::URL& address)
{
    openedAddresses.add(address.toString(true));
    return browserStarts;
}

// The queue must not be empty; both callers check that first. The local dialog owns the window, so
// it outlives fill and the callback and is deleted on return.
bool FakeDesktopServices::finish(int result, const std::function<void(juce::AlertWindow&)>& fill)
{
    // The dialog leaves the queue before its callback runs, so that the callback may open the
    // next one.
    OpenDialog dialog = std::move(openDialogs.front());
    openDialogs.pop_front();
    // Filled before the callback, which reads the fields from this same window.
    if (fill)
        fill(*dialog.window);
    if (dialog.onFinished)
        dialog.onFinished(result, *dialog.window);
    return true;
}

bool FakeDesktopServices::pressButton(const juce::String& buttonText, const std::function<void(juce::AlertWindow&)>& fill)
{
    if (openDialogs.empty())
        return false;
    auto* button = buttonWithText(*openDialogs.front().window, buttonText);
    if (button == nullptr)
        return false;
    // The command id holds the return value the button was added with. It is read before finish
    // runs, as the button dies with its window.
    return finish(button->getCommandID(), fill);
}

bool FakeDesktopServices::dismissDialog()
{
    if (openDialogs.empty())
        return false;
    return finish(0, {});
}

bool FakeDesktopServices::answerChooser(const juce::Array<juce::File>& chosen)
{
    if (openChoosers.empty())
        return false;
    // Taken off the queue first, as in finish, so a callback that opens another chooser adds it
    // behind those still waiting.
    OpenChooser chooser = std::move(openChoosers.front());
    openChoosers.pop_front();
    if (chooser.onChosen)
        chooser.onChosen(chosen);
    return true;
}

} // namespace UiHarness
