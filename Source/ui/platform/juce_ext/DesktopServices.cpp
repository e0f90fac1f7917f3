#include "Source/ui/platform/juce_ext/DesktopServices.h"

#include <cerrno>
#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** Starts the desktop's opener on one argument, with an argument vector: no shell ever reads the
    path or address, so quotes, "$(...)" or back-ticks in a folder name stay characters of the
    name. The opener is started by a short-lived intermediate child that is reaped at once, so
    nothing waits for the opener and no zombie is left behind (the opener is the init process's
    child). False when no child could be made. */
bool startOpener(const juce::String& target)
{
    // Everything the children use is made before the fork: they only exec or exit.
    const std::string program = "xdg-open";
    const std::string argument = target.toStdString();
    char* argv[] = { const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr };
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        if (fork() == 0)
        {
            execvp(program.c_str(), argv);
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/** The desktop's own services, through the toolkit. */
class SystemDesktopServices : public DesktopServices
{
public:
    void showDialog(std::unique_ptr<juce::AlertWindow> dialog, DialogCallback onFinished) override
    {
        if (dialog == nullptr)
            return;
        juce::AlertWindow* window = dialog.release();
        // The modal manager calls back before it deletes the window, so the callback can still
        // read the window's fields.
        window->enterModalState(true, juce::ModalCallbackFunction::create([window, onFinished](int result) {
                                    if (onFinished)
                                        onFinished(result, *window);
                                }),
                                true);
    }

    void chooseFiles(const FileChooserRequest& request, ChooserCallback onChosen) override
    {
        // The chooser must outlive its asynchronous dialog: it is kept until its answer came.
        auto chooser = std::make_shared<juce::FileChooser>(request.title, request.initialFileOrDirectory, request.filePatterns,
                                                           request.useNativeDialog);
        choosers.insert(chooser);
        chooser->launchAsync(request.flags, [this, chooser, onChosen](const juce::FileChooser& answered) {
            const juce::Array<juce::File> chosen = answered.getResults();
            choosers.erase(chooser);
            if (onChosen)
                onChosen(chosen);
        });
    }

    /** The folder itself, or the folder that holds the file. */
    void revealToUser(const juce::File& fileOrFolder) override
    {
        startOpener((fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory()).getFullPathName());
    }

    bool openInBrowser(const juce::URL& address) override { return startOpener(address.toString(true)); }

private:
    std::set<std::shared_ptr<juce::FileChooser>> choosers;
};

DesktopServices*& installed()
{
    static DesktopServices* services = nullptr;
    return services;
}
} // namespace

DesktopServices& DesktopServices::get()
{
    if (installed() != nullptr)
        return *installed();
    static SystemDesktopServices system;
    return system;
}

DesktopServices::ScopedOverride::ScopedOverride(DesktopServices& services) : previous(installed()) { installed() = &services; }

DesktopServices::ScopedOverride::~ScopedOverride() { installed() = previous; }

int DesktopServices::messageBoxResult(int buttonIndex, int buttonCount)
{
    if (buttonCount <= 1)
        return 0;
    if (buttonCount == 2)
        return buttonIndex == 0 ? 1 : 0;
    return buttonIndex == buttonCount - 1 ? 0 : buttonIndex + 1;
}

void DesktopServices::showMessageBox(const juce::MessageBoxOptions& options, std::function<void(int result)> onFinished)
{
    auto dialog = std::make_unique<juce::AlertWindow>(options.getTitle(), options.getMessage(), options.getIconType(),
                                                      options.getAssociatedComponent());
    const int count = options.getNumButtons();
    for (int i = 0; i < count; ++i)
    {
        // Return confirms a box's first button and Escape its last, as in the toolkit's boxes.
        const juce::KeyPress confirm = i == 0 ? juce::KeyPress(juce::KeyPress::returnKey) : juce::KeyPress();
        const juce::KeyPress cancel = i == count - 1 ? juce::KeyPress(juce::KeyPress::escapeKey) : juce::KeyPress();
        dialog->addButton(options.getButtonText(i), messageBoxResult(i, count), confirm, cancel);
    }
    showDialog(std::move(dialog), [onFinished](int result, juce::AlertWindow&) {
        if (onFinished)
            onFinished(result);
    });
}
