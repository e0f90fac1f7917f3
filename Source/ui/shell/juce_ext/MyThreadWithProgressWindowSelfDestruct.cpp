/*
 * Runs a job on a worker thread behind a modal busy window and then takes both down. After launch,
 * control splits: run does the job and removes the window under the message lock, while the timer
 * waits for the thread to end and deletes the object. The window pointer is shared by both
 * threads, so the worker changes it only while holding that lock.
 */
#include "Source/ui/shell/juce_ext/MyThreadWithProgressWindowSelfDestruct.h"

#include "Source/ui/shell/juce_ext/EmbeddedDialogs.h"
#include "Source/ui/shell/juce_ext/PopupAlertsLookAndFeel.h"

namespace
{
constexpr int pollMs = 100;
constexpr int stopTimeoutMs = 5000;
} // namespace

MyThreadWithProgressWindowSelfDestruct::MyThreadWithProgressWindowSelfDestruct(const juce::String& title, std::function<void()> work,
                                                                               juce::Component* parent)
    : juce::Thread("MyThreadWithProgressWindowSelfDestruct"), job(std::move(work))
{
    // The parent must not be null. The climb ends at the topmost component, which the alert window
    // takes as its associated one.
    juce::Component* top = parent;
    while (top->getParentComponent() != nullptr)
        top = top->getParentComponent();
    window = std::make_unique<juce::AlertWindow>(title, juce::String(), juce::MessageBoxIconType::NoIcon, top);
    parent->addChildComponent(window.get());
    window->setLookAndFeel(&PopupAlertsLookAndFeel::getInstance());
    window->setDropShadowEnabled(true);
    window->setAlwaysOnTop(true);
    window->setOpaque(false);
    window->setEscapeKeyCancels(false); // the job must finish by itself

    // The bar keeps a reference to progress and reads it as it runs.
    bar = std::make_unique<juce::ProgressBar>(progress);
    bar->setSize(30, 30);
    bar->setPercentageDisplay(false);
    window->addCustomComponent(bar.get());
    bar->setCentrePosition(window->getWidth() / 2, bar->getBounds().getCentreY());
}

MyThreadWithProgressWindowSelfDestruct::~MyThreadWithProgressWindowSelfDestruct()
{
    // Must come first, as run still uses the job and the window. The window is usually null by
    // then, hence the test below.
    stopThread(stopTimeoutMs);
    job = nullptr;
    bar.reset();
    if (window != nullptr)
        window->setLookAndFeel(nullptr);
    window.reset();
}

void MyThreadWithProgressWindowSelfDestruct::launch()
{
    // Call this on the message thread: even a job that ends at once cannot get the lock and delete
    // the window before it is shown.
    startThread();
    startTimer(pollMs);
    showEmbeddedModal(window.get(), nullptr, true, nullptr, 4);
}

void MyThreadWithProgressWindowSelfDestruct::run()
{
    if (job)
        job();
    // The lock gives up when the thread is asked to stop (the destructor waits for it on the
    // message thread); the destructor then deletes the window itself.
    const juce::MessageManagerLock lock(this);
    if (lock.lockWasGained())
    {
        window->setLookAndFeel(nullptr);
        window.reset(); // ends its modal state
    }
}

void MyThreadWithProgressWindowSelfDestruct::timerCallback()
{
    if (isThreadRunning())
        return;
    stopTimer();
    delete this;
}
