#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace Ostrum
{

/** One mark per host parameter: "changed since the current program last took the host's value".

    A host parameter may change on any thread (automation, the audio thread through MIDI), but the
    current program is a control-thread object. So the thread of the change only sets the mark (a
    single atomic OR, no allocation, no lock), and a control thread later takes every marked
    value into the program (takeMarked). The marks are sized once, when the host parameters exist. */
class HostParameterMarks
{
public:
    /** Control thread, before any mark is set: room for count parameters, none marked. */
    void resize(int count);

    int size() const noexcept { return count; }

    /** Any thread: marks the parameter at index (outside the range: nothing). */
    void mark(int index) noexcept;

    /** Control thread: clears the mark of index, so that a host change arriving after this marks
        it again. */
    void clear(int index) noexcept;

    /** Control thread: clears every mark and calls take (index) for each parameter that was
        marked, in index order. */
    template <typename Take>
    void takeMarked(Take&& take)
    {
        for (int w = 0; w < words; ++w)
        {
            uint32_t bits = marks[w].exchange(0, std::memory_order_acq_rel);
            while (bits != 0)
            {
                const int bit = __builtin_ctz(bits);
                bits &= bits - 1;
                take(w * 32 + bit);
            }
        }
    }

private:
    std::unique_ptr<std::atomic<uint32_t>[]> marks;
    int words = 0;
    int count = 0;
};

} // namespace Ostrum
