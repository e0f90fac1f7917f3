#pragma once

// The gate between the chain's blocks and the control thread's refills of what the blocks read
// directly (the preview recordings).
//
// Audio thread: each block opens the gate with a try-lock and never waits. When the try-lock
// misses, the control thread is inside its short critical section; the block then runs with the
// units as they are, which is safe, because the control thread does not change them there: it
// only waits in it for the block that was running. Either way a block writes silence while the
// gate is closed.
//
// Control thread: close() marks the gate closed, then takes and releases the lock once. A block
// that held the lock has finished by then; every later block sees the gate closed (it took the
// lock after the control thread released it, or missed it while the control thread held it,
// after the closing mark), so nothing of the chain runs until open(). The refill itself happens
// between close() and open(), outside the lock, however long it takes.

#include <atomic>
#include <mutex>

namespace Ostrum
{

class ChainBlockGate
{
public:
    /** One block: holds the lock when it got it, and says whether the chain may run. */
    class Block
    {
    public:
        explicit Block(ChainBlockGate& g) noexcept : gate(g), locked(g.lock.try_lock())
        {
            running = !gate.closed.load(std::memory_order_seq_cst);
        }

        ~Block()
        {
            if (locked)
                gate.lock.unlock();
        }

        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

        /** False while the gate is closed: the block writes silence. */
        bool runs() const noexcept { return running; }

    private:
        ChainBlockGate& gate;
        const bool locked;
        bool running = true;
    };

    /** Control thread: silences every block from now on and waits for the one that runs. */
    void close()
    {
        closed.store(true, std::memory_order_seq_cst);
        std::lock_guard<std::mutex> wait(lock);
    }

    /** Control thread: blocks run again from the next one on. */
    void open() noexcept { closed.store(false, std::memory_order_seq_cst); }

    bool isClosed() const noexcept { return closed.load(std::memory_order_relaxed); }

private:
    std::mutex lock;
    std::atomic<bool> closed{ false };
};

} // namespace Ostrum
