#pragma once

// What every GUI test process needs before its first component: the toolkit's message manager on
// the test's thread, and the product's data root pointed at the build tree's (its resource
// archive), unless the test command chose another.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace UiHarness
{

/** The toolkit, running from construction to destruction; the message thread is the thread that
    made it. One per process. */
class GuiToolkit
{
public:
    GuiToolkit();
    ~GuiToolkit();

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> toolkit;
};

} // namespace UiHarness
