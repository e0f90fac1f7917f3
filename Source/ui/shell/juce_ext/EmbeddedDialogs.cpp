/*
 * Shows dialogs as children of an editor component and reports their result through a callback.
 * The two box functions create a hidden alert window, add its buttons and pass it to
 * showEmbeddedModal, which sizes and centres it, wraps the caller's callback in an
 * EmbeddedModalCallback and starts the modal state without blocking. When that state ends, the
 * wrapper decides from the parent's existence and the remove flag whether to tell the caller,
 * detach the dialog or delete it.
 */
#include "Source/ui/shell/juce_ext/EmbeddedDialogs.h"

namespace
{
/** The completion of an embedded dialog: tells the caller, takes the dialog off its parent when
    asked, and deletes what it was given to own, whether or not the parent is still there. */
class EmbeddedModalCallback : public juce::ModalComponentManager::Callback
{
public:
    // Takes ownership of the caller's callback, but only watches the parent and the dialog, since
    // either may be deleted before the modal state ends.
    EmbeddedModalCallback(juce::ModalComponentManager::Callback* callerCallback, std::shared_ptr<void> extraObject,
                          juce::Component* parentComponent, bool removeWhenDismissed, juce::Component* dialogComponent)
        : caller(callerCallback)
        , extra(std::move(extraObject))
        , parent(parentComponent)
        , remove(removeWhenDismissed)
        , dialog(dialogComponent)
    {
    }

    void modalStateFinished(int result) override
    {
        if (parent != nullptr)
        {
            // The caller's code may delete the dialog or its parent, so both are tested again
            // after this call.
            if (caller != nullptr)
                caller->modalStateFinished(result);
            // The dialog may be gone already: deleting a modal dialog also ends its modal state.
            if (remove && dialog != nullptr && parent != nullptr)
                parent->removeChildComponent(dialog.getComponent());
        }
        else if (!remove)
        {
            // Deleting the parent ends the modal state and also stops the modal manager from
            // deleting the dialog, which is left without a parent: nobody else would free it.
            dialog.deleteAndZero();
        }
        // Released in this order, so the callback is destroyed while the extra object is still
        // held; left to the destructor, the members would go in the reverse order.
        caller.reset();
        extra.reset();
    }

private:
    std::unique_ptr<juce::ModalComponentManager::Callback> caller;
    // A shared_ptr<void> keeps the deleter of the type it was made from, so an object of another
    // type is still destroyed properly.
    std::shared_ptr<void> extra;
    juce::WeakReference<juce::Component> parent;
    // The opposite of the delete flag given to enterModalState, so the dialog is either deleted by
    // the modal manager or left to its owner.
    bool remove;
    juce::Component::SafePointer<juce::Component> dialog;
};

// Needs a non-null component; one without a parent is its own top-most ancestor.
juce::Component* topMostAncestor(juce::Component* c)
{
    while (c->getParentComponent() != nullptr)
        c = c->getParentComponent();
    return c;
}
} // namespace

juce::AlertWindow* createEmbeddedAlertWindow(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                             juce::Component* parent, juce::LookAndFeel* lookAndFeel)
{
    jassert(parent != nullptr);
    auto* window = new juce::AlertWindow(title, message, icon, topMostAncestor(parent));
    // An AlertWindow starts out as a desktop window; becoming a child takes it off the desktop. It
    // stays invisible until it enters its modal state.
    parent->addChildComponent(window);
    juce::LookAndFeel* look = lookAndFeel != nullptr ? lookAndFeel : &parent->getLookAndFeel();
    // The window is a child by now and inherits the parent's look-and-feel. When that is the one
    // wanted nothing is set, so a later change of the parent's look still reaches the window. A
    // look passed in is not owned by the window and must outlive its use there.
    if (&window->getLookAndFeel() != look)
        window->setLookAndFeel(look);
    window->setDropShadowEnabled(true);
    window->setAlwaysOnTop(true);
    window->setOpaque(false);
    return window;
}

juce::AlertWindow* showEmbeddedMessageBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                          const juce::String& buttonText, juce::Component* parent,
                                          juce::ModalComponentManager::Callback* callback, juce::LookAndFeel* lookAndFeel,
                                          bool removeWhenDismissed, int extraHeight)
{
    auto* window = createEmbeddedAlertWindow(icon, title, message, parent, lookAndFeel);
    // Buttons go in before the dialog is shown, because adding one lays the window out again and
    // showEmbeddedModal centres it by its final size.
    window->addButton(buttonText, 0, juce::KeyPress(juce::KeyPress::escapeKey), juce::KeyPress(juce::KeyPress::returnKey));
    showEmbeddedModal(window, callback, removeWhenDismissed, nullptr, extraHeight);
    // Unless removeWhenDismissed is set, this pointer is dangling once the dialog has been
    // dismissed.
    return window;
}

juce::AlertWindow* showEmbeddedOkCancelBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                           const juce::String& confirmText, const juce::String& cancelText, juce::Component* parent,
                                           juce::ModalComponentManager::Callback* callback, juce::LookAndFeel* lookAndFeel,
                                           bool removeWhenDismissed, int extraHeight)
{
    auto* window = createEmbeddedAlertWindow(icon, title, message, parent, lookAndFeel);
    // Only 1 means confirmed: a modal state that ends because the dialog was deleted also reports
    // 0, like the cancel button.
    window->addButton(confirmText, 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton(cancelText, 0, juce::KeyPress(juce::KeyPress::escapeKey));
    showEmbeddedModal(window, callback, removeWhenDismissed, nullptr, extraHeight);
    return window;
}

// The dialog must already have its parent. Without one the completion takes the parent for deleted
// and the caller is not told the result.
void showEmbeddedModal(juce::Component* dialog, juce::ModalComponentManager::Callback* callback, bool removeWhenDismissed,
                       std::shared_ptr<void> extraObject, int extraHeight)
{
    // Resized before centring, so the added height is shared above and below the centre.
    dialog->setSize(dialog->getWidth(), dialog->getHeight() + extraHeight);
    if (auto* window = dynamic_cast<juce::TopLevelWindow*>(dialog))
        window->centreAroundComponent(dialog->getParentComponent(), dialog->getWidth(), dialog->getHeight());
    else if (auto* parent = dialog->getParentComponent())
        dialog->setCentrePosition(parent->getLocalBounds().getCentre());
    auto* completion =
        new EmbeddedModalCallback(callback, std::move(extraObject), dialog->getParentComponent(), removeWhenDismissed, dialog);
    // Returns at once; the modal manager owns the completion from here and runs it when the dialog
    // is dismissed.
    dialog->enterModalState(true, completion, !removeWhenDismissed);
}
