#include "Source/processor/ProcessingSuspension.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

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
        if ((now == fadeRequested || now == fading) && !inBlock.load()
            && nowMs() - lastBlockMs.load(std::memory_order_relaxed) > idleAfter.count())
        {
            // No audio is running (it may have stopped halfway through a fade): take the rig
            // unless a block took it meanwhile.
            int expected = now;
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

void RigvaleProcessingSuspension::setSampleRate(double sampleRate) noexcept
{
    if (sampleRate > 0.0)
        fadeLength.store(std::max(1, static_cast<int>(std::lround(fadeTime * sampleRate))), std::memory_order_relaxed);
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
            if (!state.compare_exchange_strong(now, fading, std::memory_order_acq_rel))
            {
                muted = true; // suspend took the rig at that moment
                return Block::silence;
            }
            muted = true;
            if (direction == 0)
                gainPosition = fadeLength.load(std::memory_order_relaxed);
            direction = -1;
            return Block::fadeOut;
        case fading: return Block::fadeOut;
        case suspended: muted = true; return Block::silence;
        case resuming:
            if (!state.compare_exchange_strong(now, running, std::memory_order_acq_rel))
                return Block::silence; // suspended again at that moment
            // Nothing was muted: nothing fades in. Otherwise the new rig rises from silence.
            if (!std::exchange(muted, false))
            {
                direction = 0;
                return Block::run;
            }
            gainPosition = 0;
            direction = 1;
            return Block::fadeIn;
        default: return direction > 0 ? Block::fadeIn : Block::run;
    }
}

void RigvaleProcessingSuspension::endBlock() noexcept
{
    // The rig is left once the fade-out has reached silence.
    if (direction < 0 && gainPosition <= 0)
    {
        direction = 0;
        int fadedOut = fading;
        state.compare_exchange_strong(fadedOut, suspended, std::memory_order_acq_rel);
    }
    inBlock.store(false, std::memory_order_release);
}

void RigvaleProcessingSuspension::fade(float* const* channels, int channelCount, int n) noexcept
{
    const int length = fadeLength.load(std::memory_order_relaxed);
    const int start = std::min(gainPosition, length);
    const float scale = 1.0f / static_cast<float>(length);
    for (int c = 0; c < channelCount; ++c)
    {
        float* x = channels[c];
        if (x == nullptr)
            continue;
        for (int i = 0; i < n; ++i)
            x[i] *= static_cast<float>(std::clamp(start + direction * (i + 1), 0, length)) * scale;
    }
    gainPosition = std::clamp(start + direction * n, 0, length);
    if (direction > 0 && gainPosition >= length)
        direction = 0;
}
