#pragma once

// Keeps the audio thread out of the rig while a control thread rebuilds it in many steps (a pack
// preset sets well over a hundred parameters, metadata and resets). A hard mute would click, and
// letting blocks run on would play a half-applied rig, so the hand-over is:
//
//   control thread              audio thread
//   suspend(): asks for a fade  next block: runs the rig as it was, fading out over the block,
//              and waits for       then reports it has left the rig
//              the report       blocks while suspended: silence, the rig is not touched
//   ... changes the rig ...
//   resume()                    next block: runs the new rig, fading in over the block
//
// Neither side takes a lock. suspend waits only while blocks are arriving: when none came for a
// while (no audio running, an offline host between renders) and none is under way, it takes the
// rig at once; a block that starts in the meantime sees the rig suspended and plays silence. The
// audio thread marks a block as under way before it reads the state, and suspend asks for the
// fade before it reads that mark, so one of the two always sees the other.

#include <atomic>
#include <chrono>
#include <cstdint>

class RigvaleProcessingSuspension
{
public:
    /** What the audio thread does with one block. */
    enum class Block
    {
        run,     // the rig as usual
        fadeOut, // the rig, faded from 1 to 0 over the block; endBlock reports the rig left
        silence, // nothing of the rig: output zeros
        fadeIn   // the rig, faded from 0 to 1 over the block
    };

    // ---- the control thread (one at a time) ----------------------------------------------------

    /** Returns once the audio thread is out of the rig and stays out until resume. Nested calls
        count: only the outermost pair suspends and resumes. */
    void suspend();

    /** Lets the rig play again, fading in. */
    void resume();

    /** True between the outermost suspend and resume. */
    bool isSuspended() const noexcept { return depth > 0; }

    /** How long suspend waits for blocks when audio is running; longer gaps mean it is not. */
    static constexpr std::chrono::milliseconds idleAfter{ 100 };

    // ---- the audio thread ----------------------------------------------------------------------

    /** At the start of every block: what to do with it. */
    Block beginBlock() noexcept;

    /** At the end of every block (after a fade-out it reports the rig left). */
    void endBlock() noexcept;

    /** Scales n samples of each channel by a ramp from `from` towards `to` (the last sample
        reaches `to`). */
    static void applyRamp(float* const* channels, int channelCount, int n, float from, float to) noexcept;

private:
    enum State : int
    {
        running = 0,
        fadeRequested = 1,
        fading = 2,
        suspended = 3,
        resuming = 4
    };

    static int64_t nowMs() noexcept;

    std::atomic<int> state{ running };
    std::atomic<bool> inBlock{ false };
    std::atomic<int64_t> lastBlockMs{ -1000000 };
    int depth = 0; // control thread only
};
