#include "Source/ui/platform/juce_ext/DesktopServices.h"

#include <set>
#include <string>
#include <thread>

#if JUCE_LINUX
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace
{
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

    void revealToUser(const juce::File& fileOrFolder) override
    {
#if JUCE_LINUX
        // The toolkit's reveal runs a shell command with the path in double quotes, where "$(...)"
        // and backticks still run: a folder name would be a command. The file manager gets the
        // folder as its own argument instead, with no shell between.
        const juce::File folder = fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory();
        if (folder.isDirectory())
            startDetached("xdg-open", folder.getFullPathName().toStdString());
#else
        fileOrFolder.revealToUser();
#endif
    }

    bool openInBrowser(const juce::URL& address) override { return address.launchInDefaultBrowser(); }

private:
#if JUCE_LINUX
    /** Starts the program with one argument and collects its exit on a thread of its own, so no
        finished child is left behind. Nothing happens when the program is not there. */
    static void startDetached(const std::string& program, const std::string& argument)
    {
        std::string name = program, value = argument;
        char* argv[] = { name.data(), value.data(), nullptr };
        pid_t child = 0;
        if (posix_spawnp(&child, name.c_str(), nullptr, nullptr, argv, environ) == 0)
            std::thread([child] {
                int status = 0;
                waitpid(child, &status, 0);
            }).detach();
    }
#endif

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
