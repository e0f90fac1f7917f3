/*
 * Shows the sharing feature's windows through the editor's embedded dialogs. Each method first
 * checks for a display, then opens its window over the given component and returns at once.
 * Answers arrive later through callbacks, while a progress window is closed by the function handed
 * back to the caller.
 */
#include "Source/sharing/juce_ext/SharingDialogs.h"

#include "Source/ui/shell/juce_ext/EmbeddedDialogs.h"
#include "Source/ui/shell/juce_ext/PopupAlertsLookAndFeel.h"

namespace Rigvale::Sharing
{

namespace
{

/** The progress windows' bar value: below 0 the bar runs endlessly (never written, so one value
    serves every window however long it lives). */
double endlessProgress = -1.0;

juce::LookAndFeel* popupLook() { return &PopupAlertsLookAndFeel::getInstance(); }

class EmbeddedDialogs final : public SharingDialogs
{
public:
    void showAlert(juce::Component& over, const Alert& alert, std::function<void()> dismissed) override
    {
        // Without a display the callback is dropped and never runs, so callers must not rely on it
        // to continue.
        if (!hasDisplay())
            return;
        const auto icon = alert.warningIcon ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::NoIcon;
        showEmbeddedMessageBox(icon, alert.title, alert.text, alert.button, &over,
                               juce::ModalCallbackFunction::create([done = std::move(dismissed)](int) {
                                   // Calling an empty std::function would throw, so the callback
                                   // is tested first.
                                   if (done)
                                       done();
                               }),
                               popupLook());
    }

    void askYesNo(juce::Component& over, const juce::String& title, const juce::String& text, const juce::String& yes,
                  const juce::String& no, std::function<void(bool)> answered) override
    {
        if (!hasDisplay())
            return;
        showEmbeddedOkCancelBox(juce::MessageBoxIconType::NoIcon, title, text, yes, no, &over,
                                juce::ModalCallbackFunction::create([done = std::move(answered)](int result) {
                                    // Only 1 counts as yes; any other way of closing the box is a
                                    // no.
                                    if (done)
                                        done(result == 1);
                                }),
                                popupLook());
    }

    std::function<void()> showProgress(juce::Component& over, const juce::String& title) override
    {
        // A call that does nothing, so the caller can close the progress window without checking
        // whether one was shown.
        if (!hasDisplay())
            return [] {};
        juce::AlertWindow* window = createEmbeddedAlertWindow(juce::MessageBoxIconType::NoIcon, title, {}, &over, popupLook());
        window->setEscapeKeyCancels(false); // the job must finish by itself
        window->addProgressBarComponent(endlessProgress);
        showEmbeddedModal(window, nullptr, false);
        // The safe pointer turns null when the window is deleted, so the returned call may come
        // late or more than once.
        return [safe = juce::Component::SafePointer<juce::Component>(window)] {
            if (safe != nullptr)
                safe->exitModalState(0); // the modal manager then deletes it
        };
    }
};

} // namespace

// JUCE gives no primary display when its display list is empty.
bool hasDisplay() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

std::unique_ptr<SharingDialogs> SharingDialogs::makeEmbedded() { return std::make_unique<EmbeddedDialogs>(); }

} // namespace Rigvale::Sharing
