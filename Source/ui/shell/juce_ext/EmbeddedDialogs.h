#pragma once

// Dialogs that live inside the plug-in window rather than as desktop windows: alert windows
// added to a component of the editor and made modal with a completion callback (no modal loop
// runs). The caller's callback hears the result only while the dialog's parent still exists.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A hidden alert window on top of the parent's children, associated with the parent's top-most
    ancestor, in the given look-and-feel (else the parent's). Shown by showEmbeddedModal. */
juce::AlertWindow* createEmbeddedAlertWindow(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                             juce::Component* parent, juce::LookAndFeel* lookAndFeel = nullptr);

/** One button (result 0, also on Escape and Return). */
juce::AlertWindow* showEmbeddedMessageBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                          const juce::String& buttonText, juce::Component* parent,
                                          juce::ModalComponentManager::Callback* callback = nullptr,
                                          juce::LookAndFeel* lookAndFeel = nullptr, bool removeWhenDismissed = false, int extraHeight = 0);

/** The confirm button (result 1, also on Return) and the cancel button (result 0, also on Escape). */
juce::AlertWindow* showEmbeddedOkCancelBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                           const juce::String& confirmText, const juce::String& cancelText, juce::Component* parent,
                                           juce::ModalComponentManager::Callback* callback = nullptr,
                                           juce::LookAndFeel* lookAndFeel = nullptr, bool removeWhenDismissed = false, int extraHeight = 0);

/** Grows the dialog by the extra height, centres it in its parent and makes it modal with the
    keyboard focus. The callback and the extra object (for example a content component added to
    the dialog) are owned and deleted when the modal state ends, the callback told only while the
    parent exists. The modal manager deletes the dialog when it is dismissed, unless
    removeWhenDismissed is set: then it is only taken off its parent and its owner deletes it. */
void showEmbeddedModal(juce::Component* dialog, juce::ModalComponentManager::Callback* callback, bool removeWhenDismissed,
                       std::shared_ptr<void> extraObject = nullptr, int extraHeight = 0);
