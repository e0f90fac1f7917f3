#include "Source/processor/ProcessingSuspension.h"

#include <thread>

int64_t RigvaleProcessingSuspension::nowMs() noexcept
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void RigvaleProcessingSuspension::suspend()
{
    if (depth++ > 0)
        return;
    // A fade-in still pending from the last resume simply never happens.
    state.store(fadeRequested);
    for (;;)
    {
        const int now = state.load(std::memory_order_acquire);
        if (now == suspended)
            return;
        if (now == fadeRequested && !inBlock.load() && nowMs() - lastBlockMs.load(std::memory_order_relaxed) > idleAfter.count())
        {
            // No audio is running: take the rig unless a block took the fade meanwhile.
            int expected = fadeRequested;
            if (state.compare_exchange_strong(expected, suspended, std::memory_order_acq_rel))
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void RigvaleProcessingSuspension::resume()
{
    if (depth == 0 || --depth > 0)
        return;
    state.store(resuming, std::memory_order_release);
}

RigvaleProcessingSuspension::Block RigvaleProcessingSuspension::beginBlock() noexcept
{
    inBlock.store(true);
    lastBlockMs.store(nowMs(), std::memory_order_relaxed);
    int now = state.load();
    switch (now)
    {
        case fadeRequested:
            // Claimed before the rig is touched, so that suspend cannot take it during the block.
            if (state.compare_exchange_strong(now, fading, std::memory_order_acq_rel))
                return Block::fadeOut;
            return Block::silence; // suspend took the rig at that moment
        case fading:
        case suspended: return Block::silence;
        case resuming:
            if (state.compare_exchange_strong(now, running, std::memory_order_acq_rel))
                return Block::fadeIn;
            return Block::silence; // suspended again at that moment
        default: return Block::run;
    }
}

void RigvaleProcessingSuspension::endBlock() noexcept
{
    int fadedOut = fading;
    state.compare_exchange_strong(fadedOut, suspended, std::memory_order_acq_rel);
    inBlock.store(false, std::memory_order_release);
}

void RigvaleProcessingSuspension::applyRamp(float* const* channels, int channelCount, int n, float from, float to) noexcept
{
    if (n <= 0)
        return;
    const float step = (to - from) / static_cast<float>(n);
    for (int c = 0; c < channelCount; ++c)
    {
        float* x = channels[c];
        if (x == nullptr)
            continue;
        for (int i = 0; i < n; ++i)
            x[i] *= from + step * static_cast<float>(i + 1);
    }
}
