#include "tests/ui/harness/MessagePump.h"

#include <juce_events/juce_events.h>

#include <thread>

namespace juce
{
// The toolkit's own step of its message loop (juce_events, Linux): dispatches one pending message,
// or returns false at once when none waits.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace UiHarness
{
namespace
{
void (*pumpWake)() = nullptr;
std::chrono::steady_clock::time_point deliveryRound;
} // namespace

void setPumpWake(void (*wake)()) { pumpWake = wake; }

std::chrono::steady_clock::time_point lastDeliveryRound() { return deliveryRound; }

int dispatchPendingMessages()
{
    jassert(juce::MessageManager::getInstance()->isThisTheMessageThread());
    deliveryRound = std::chrono::steady_clock::now();
    // A message may post another: the bound keeps a view that reposts forever from hanging the test.
    int count = 0;
    while (count < 100000 && juce::dispatchNextMessageOnSystemQueue(true))
        ++count;
    return count;
}

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        if (pumpWake != nullptr)
            pumpWake();
        dispatchPendingMessages();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void pumpFor(std::chrono::milliseconds duration)
{
    pumpUntil([] { return false; }, duration);
}

} // namespace UiHarness
