#pragma once

// Keeps the audio thread out of the rig while a control thread rebuilds it in many steps (a pack
// preset sets well over a hundred parameters, metadata and resets). A hard mute would click, and
// letting blocks run on would play a half-applied rig, so the hand-over is:
//
//   control thread              audio thread
//   suspend(): asks for a fade  next blocks: run the rig as it was, fading out over a fixed time
//              and waits for       (fadeTime, whatever the block size), then report they have
//              the report          left the rig
//                               blocks while suspended: silence, the rig is not touched
//   ... changes the rig ...
//   resume()                    next blocks: run the new rig, fading in over the same time
//
// Neither side takes a lock. suspend waits only while blocks are arriving: when none came for a
// while (no audio running, an offline host between renders) and none is under way, it takes the
// rig at once; a block that starts in the meantime sees the rig suspended and plays silence. The
// audio thread marks a block as under way before it reads the state, and suspend asks for the
// fade before it reads that mark, so one of the two always sees the other. A rig taken while no
// block was muted (nothing played through the rebuild) plays again at once, without a fade: a
// fresh or restored plug-in sounds as its program from its first sample.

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
        fadeOut, // the rig, fading out (fade); endBlock reports the rig left once it is silent
        silence, // nothing of the rig: output zeros
        fadeIn   // the rig, fading in (fade)
    };

    /** How long a fade lasts, whatever the block size. */
    static constexpr double fadeTime = 0.01; // seconds

    /** The rate the fades are counted at (before the blocks at that rate). */
    void setSampleRate(double sampleRate) noexcept;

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

    /** In a fadeOut or fadeIn block: scales n samples of each channel by the fade's gain, which
        moves by one step a sample (a fadeTime's worth of samples from 1 to 0 or back) and stays
        at its end once there. */
    void fade(float* const* channels, int channelCount, int n) noexcept;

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
    std::atomic<int> fadeLength{ static_cast<int>(fadeTime * 48000.0) }; // samples
    int depth = 0;                                                       // control thread only
    // The audio thread's own: how far the gain is up (fadeLength is full gain, counted in samples
    // so that a fade ends exactly), the direction of the fade under way, and whether a block was
    // muted since the last resume (then the rig fades back in).
    int gainPosition = 0;
    int direction = 0;
    bool muted = false;
};
