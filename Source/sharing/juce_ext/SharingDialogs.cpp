#include "Source/sharing/juce_ext/SharingDialogs.h"

namespace Rigvale::Sharing
{

namespace
{

/** An alert window embedded as a child of a component: deleted when it is dismissed, and with
    its component (a child is not deleted by its parent otherwise). */
class EmbeddedWindow final : public juce::AlertWindow, private juce::ComponentListener
{
public:
    EmbeddedWindow(juce::Component& over, const juce::String& title, const juce::String& text)
        : juce::AlertWindow(title, text, juce::MessageBoxIconType::NoIcon, &over), parent(&over)
    {
        setDropShadowEnabled(true);
        setAlwaysOnTop(true);
        setOpaque(false);
        over.addChildComponent(this);
        over.addComponentListener(this);
    }

    ~EmbeddedWindow() override
    {
        if (parent != nullptr)
            parent->removeComponentListener(this);
    }

    void addEndlessProgressBar() { addProgressBarComponent(progress); }

    void show(std::function<void(int)> closed)
    {
        if (parent != nullptr)
            setCentrePosition(parent->getLocalBounds().getCentre());
        enterModalState(true, juce::ModalCallbackFunction::create([done = std::move(closed)](int result) {
                            if (done)
                                done(result);
                        }),
                        true);
    }

private:
    void componentBeingDeleted(juce::Component&) override
    {
        parent = nullptr;
        delete this;
    }

    juce::Component::SafePointer<juce::Component> parent;
    double progress = -1.0; // the bar's value: below 0 it runs endlessly
};

class EmbeddedDialogs final : public SharingDialogs
{
public:
    void showMessage(juce::Component& over, const juce::String& title, const juce::String& text, std::function<void()> dismissed) override
    {
        if (!hasDisplay())
            return;
        auto* window = new EmbeddedWindow(over, title, text);
        window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress(juce::KeyPress::escapeKey));
        window->show([done = std::move(dismissed)](int) {
            if (done)
                done();
        });
    }

    void askYesNo(juce::Component& over, const juce::String& title, const juce::String& text, const juce::String& yes,
                  const juce::String& no, std::function<void(bool)> answered) override
    {
        if (!hasDisplay())
            return;
        auto* window = new EmbeddedWindow(over, title, text);
        window->addButton(yes, 1, juce::KeyPress(juce::KeyPress::returnKey));
        window->addButton(no, 0, juce::KeyPress(juce::KeyPress::escapeKey));
        window->show([done = std::move(answered)](int result) {
            if (done)
                done(result == 1);
        });
    }

    std::function<void()> showProgress(juce::Component& over, const juce::String& title) override
    {
        if (!hasDisplay())
            return [] {};
        auto* window = new EmbeddedWindow(over, title, {});
        window->addEndlessProgressBar();
        window->show({});
        return [safe = juce::Component::SafePointer<juce::Component>(window)] {
            if (safe != nullptr)
                safe->exitModalState(0);
        };
    }
};

} // namespace

bool hasDisplay() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

std::unique_ptr<SharingDialogs> SharingDialogs::makeEmbedded() { return std::make_unique<EmbeddedDialogs>(); }

} // namespace Rigvale::Sharing
