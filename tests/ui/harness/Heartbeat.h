#pragma once

// A heartbeat of the message thread: a thread of its own posts a beat to the message thread every
// few milliseconds (one at a time) and keeps the longest a beat waited to be delivered. Whatever
// holds the message thread (a request made there, a wait in a modal loop) shows as a long wait.
// The test thread must pump (it is the message thread, see MessagePump.h): a beat posted while the
// pump slept waits from the moment the pump came back, since on a loaded machine the sleep alone
// can outlast the limit a test sets, and that is no time the thread was held.

#include "tests/ui/harness/MessagePump.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace UiHarness
{

class MessageThreadHeartbeat
{
public:
    using Clock = std::chrono::steady_clock;

    MessageThreadHeartbeat()
        : beater([shared = pulse] {
            while (!shared->stopping.load())
            {
                {
                    const std::lock_guard<std::mutex> hold(shared->lock);
                    if (!shared->outstanding)
                    {
                        shared->outstanding = true;
                        shared->postedAt = Clock::now();
                        juce::MessageManager::callAsync([shared] { shared->delivered(); });
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        })
    {
    }

    ~MessageThreadHeartbeat()
    {
        pulse->stopping.store(true);
        beater.join();
    }

    MessageThreadHeartbeat(const MessageThreadHeartbeat&) = delete;
    MessageThreadHeartbeat& operator=(const MessageThreadHeartbeat&) = delete;

    /** The longest a beat waited so far, the one still waiting included. */
    std::chrono::milliseconds longestWait() const
    {
        const std::lock_guard<std::mutex> hold(pulse->lock);
        Clock::duration longest = pulse->longest;
        if (pulse->outstanding)
            longest = std::max(longest, Clock::now() - std::max(pulse->postedAt, lastDeliveryRound()));
        return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
    }

    /** Beats delivered so far (a heartbeat that never beat measured nothing). */
    int beats() const
    {
        const std::lock_guard<std::mutex> hold(pulse->lock);
        return pulse->count;
    }

private:
    struct Pulse
    {
        void delivered()
        {
            const std::lock_guard<std::mutex> hold(lock);
            longest = std::max(longest, Clock::now() - std::max(postedAt, lastDeliveryRound()));
            outstanding = false;
            ++count;
        }

        std::atomic<bool> stopping{ false };
        mutable std::mutex lock;
        bool outstanding = false;
        Clock::time_point postedAt;
        Clock::duration longest{};
        int count = 0;
    };

    // A beat delivered after the heartbeat is gone still finds its pulse.
    const std::shared_ptr<Pulse> pulse = std::make_shared<Pulse>();
    std::thread beater;
};

} // namespace UiHarness
