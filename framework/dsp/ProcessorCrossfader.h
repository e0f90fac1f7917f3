#pragma once

#include "framework/core/AlignedBuffer.h"
#include "framework/core/OwnedPointersArray.h"
#include "framework/core/Uncopyable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace Ostrum
{

/** One parked parameter change: the parameter's id and its new value. */
struct ParameterChange
{
    std::int32_t id = 0;
    float value = 0.0f;
};

/** One crossfaded parameter's parking cell. Any thread parks a value (the newest wins) with two
    atomic stores, so a host's automation may park from the audio thread itself and two setting
    threads never wait for each other; the audio thread takes. */
class ParameterChangeCell : public Uncopyable
{
public:
    /** The cell of id, holding the value -1 and nothing parked. */
    explicit ParameterChangeCell(int id) noexcept
    {
        current.id = id;
        current.value = -1.0f;
    }

    int getId() const noexcept { return current.id; }

    /** Any thread: parks value (a value parked before and not yet taken is replaced). */
    void park(float value) noexcept
    {
        parked.store(value, std::memory_order_relaxed);
        fresh.store(true, std::memory_order_release);
    }

    /** Audio thread: when a value was parked since the last take, it becomes the current one and
        the answer is true. */
    bool take() noexcept
    {
        if (!fresh.load(std::memory_order_relaxed) || !fresh.exchange(false, std::memory_order_acquire))
            return false;
        current.value = parked.load(std::memory_order_relaxed);
        return true;
    }

    /** Audio thread: the change taken last. */
    const ParameterChange& getCurrent() const noexcept { return current; }

private:
    std::atomic<float> parked{ -1.0f };
    std::atomic<bool> fresh{ false };
    ParameterChange current;
};

/** The parking cells of a crossfader, one per crossfaded parameter id. Cells are created while
    the owner builds the unit (that allocates), before any thread parks; parking and taking a value
    never allocate or lock. */
class ParameterChangeCells : public Uncopyable
{
public:
    using Cell = ParameterChangeCell;

    /** The cell for id, created (with the value -1) when there is none yet. */
    Cell& findOrCreate(int id)
    {
        if (Cell* cell = find(id))
            return *cell;
        Cell* cell = new Cell(id);
        cells.add(cell);
        return *cell;
    }

    /** Parks value in id's cell (the newest value wins); false when id has no cell. */
    bool park(int id, float value) noexcept
    {
        Cell* cell = find(id);
        if (cell == nullptr)
            return false;
        cell->park(value);
        return true;
    }

    /** Calls use(change) for every cell holding a newly parked value, which it takes. */
    template <typename Use>
    void takeEach(Use&& use)
    {
        for (int i = 0; i < cells.getCount(); ++i)
        {
            Cell& cell = *cells[i];
            if (cell.take())
                use(cell.getCurrent());
        }
    }

    /** Calls use(id) for the id of every cell. */
    template <typename Use>
    void forEachId(Use&& use) const
    {
        for (int i = 0; i < cells.getCount(); ++i)
            use(cells[i]->getId());
    }

    int getCount() const noexcept { return cells.getCount(); }

private:
    Cell* find(int id) noexcept
    {
        for (int i = 0; i < cells.getCount(); ++i)
            if (cells[i]->getId() == id)
                return cells[i];
        return nullptr;
    }

    OwnedPointersArray<Cell> cells;
};

/** The fade curves of the crossfaders: g(t) for t in [0, 1].
    0 (and any value outside 1..7) linear; 1 t / (9 - 8t); 2 9t / (8t + 1); 3 S-curve;
    4 inverse S-curve; 5 two segments through (0.5, 0.1); 6 two segments through (0.1, 0.5);
    7 nine steps of (j + 0.5) / 9. */
float crossfadeCurve(float t, int curveType) noexcept;

/** For each sample, with t starting at t0 and clamped to 1: out[i] = g * work[i] + (1 - g) * out[i],
    g = crossfadeCurve(t); then t += increment. */
template <typename S>
void crossfadeKernel(S* out, const S* work, int n, float increment, int curveType, float t0) noexcept
{
    float t = t0;
    for (int i = 0; i < n; ++i)
    {
        t = std::min(1.0f, t);
        const S g = static_cast<S>(crossfadeCurve(t, curveType));
        out[i] = g * work[i] + (S(1) - g) * out[i];
        t += increment;
    }
}

/** Whole samples for a duration kept in milliseconds: ceil(ms * rate / 1000), where a product
    within 1e-4 of a whole number counts as that number (10 ms at 48000 Hz is 480 samples, not
    481 through rounding); 0 when negative, not finite or beyond the int range. */
int crossfadeSamples(double ms, double rate) noexcept;

/** The fade that both crossfaders run: its length in samples (at least 1) and curve step, the
    curve, the position reached, and the two aligned work buffers that take the idle instance's
    output (one per output channel). The buffers start at 512 samples, so a block that comes
    before the owner's first block-size call cannot overrun them; they grow only in reserve,
    never on the audio thread. */
template <typename S>
class CrossfadeState : public Uncopyable
{
public:
    CrossfadeState(double sampleRate, double fadeMs) : work{ AlignedBuffer<S>(512), AlignedBuffer<S>(512) }
    {
        setLength(crossfadeSamples(fadeMs, sampleRate));
    }

    /** Keeps the fade time in milliseconds: the length is re-derived for the new rate, and a
        running fade restarts from its beginning. */
    void rerate(float oldRate, float newRate) noexcept
    {
        const double ms = std::max(0.0, static_cast<double>(length) / static_cast<double>(oldRate) * 1000.0);
        setLength(crossfadeSamples(ms, newRate));
        position = 0;
    }

    /** Grows both work buffers to the next power of two at or above n when that exceeds their
        size (zeroed; they never shrink). */
    void reserve(int n)
    {
        if (n <= 0)
            return;
        std::size_t capacity = 1;
        while (capacity < static_cast<std::size_t>(n) && capacity < (std::size_t{ 1 } << 30))
            capacity <<= 1;
        // Both are obtained before either is replaced, so a failure leaves the old pair.
        if (capacity <= work[0].size())
            return;
        AlignedBuffer<S> fresh[2] = { AlignedBuffer<S>(capacity), AlignedBuffer<S>(capacity) };
        work[0] = std::move(fresh[0]);
        work[1] = std::move(fresh[1]);
    }

    /** Blends the k samples of out with the work buffer of a channel from the current position. */
    void blend(S* out, int channel, int k) const noexcept
    {
        crossfadeKernel(out, work[channel].data(), k, increment, curveType, static_cast<float>(position) * increment);
    }

    void advance(int k) noexcept { position += k; }
    bool isComplete() const noexcept { return position >= length; }
    void restart() noexcept { position = 0; }

    void setCurveType(int type) noexcept { curveType = type; }
    int getCurveType() const noexcept { return curveType; }
    int getLength() const noexcept { return length; }
    int getPosition() const noexcept { return position; }
    float getIncrement() const noexcept { return increment; }
    S* getWork(int channel) noexcept { return work[channel].data(); }
    int getSize() const noexcept { return static_cast<int>(work[0].size()); }

private:
    void setLength(int samples) noexcept
    {
        // A fade needs at least one sample (a zero length would make the step infinite).
        length = std::max(1, samples);
        increment = 1.0f / static_cast<float>(length);
    }

    int curveType = 0;
    int length = 1;
    int position = 0;
    float increment = 1.0f;
    AlignedBuffer<S> work[2];
};

/** The take step of both crossfaders: every newly parked value that differs from the active
    instance's (get (a, id)) is set on the idle one (set (b, id, value)); true when one was. */
template <typename U, typename Get, typename Set>
bool takeParkedChanges(ParameterChangeCells& cells, U& a, U& b, Get&& get, Set&& set)
{
    bool changed = false;
    cells.takeEach([&](const ParameterChange& change) {
        if (!(get(a, change.id) == change.value))
        {
            set(b, change.id, change.value);
            changed = true;
        }
    });
    return changed;
}

/** The finish step of both crossfaders once their fade is complete: A takes B's values of the
    crossfaded parameters, the two swap, the new idle instance (the old A) is reset and the fade
    position goes back to its start. */
template <typename U, typename S, typename Get, typename Set>
void finishCrossfade(const ParameterChangeCells& cells, std::unique_ptr<U>& a, std::unique_ptr<U>& b, CrossfadeState<S>& fade, Get&& get,
                     Set&& set)
{
    cells.forEachId([&](int id) {
        const float value = get(*b, id);
        if (!(get(*a, id) == value))
            set(*a, id, value);
    });
    std::swap(a, b);
    b->reset();
    fade.restart();
}

/*
    Crossfades between two instances of a processor T with sample type S when certain parameters
    change: the active instance A keeps playing, a changed value is set on the idle instance B,
    and the output fades from A to B over fadeLength samples; at the end the two swap roles.

    Crossfaded parameters have a parking cell each (findParameterChange, called while the owner
    is built): setParameter on the setting thread only parks the value in its cell (the newest
    value wins); the audio thread takes the cells over at the start of a block when no fade runs.
    A change parked while a fade runs waits for the end of that fade and then starts the next one.

    Every other change (and every change while crossfading is disabled) is meant for both
    instances at once. It is handed over the same way, through one slot per parameter id, and
    reaches both instances at the start of the next block, so that the audio thread is never
    changed under by another thread. Only ids 0 to 15 are handed over; others are ignored.

    T provides: float getParameter(int id) (the value compared with a parked one; a NaN always
    differs), setParameter(int id, float value), reset(), copyState(const T&) and
    process(const S* in, S* out, int n) with in == out allowed.

    The audio thread allocates nothing here; work buffers grow only in setBlockSize.
*/
template <typename T, typename S>
class ProcessorCrossfader : public Uncopyable
{
    static_assert(std::is_same_v<S, float> || std::is_same_v<S, double>, "crossfaders process float or double");

public:
    using Cell = ParameterChangeCells::Cell;

    static constexpr int directSlotCount = 16;

    /** Takes ownership of both instances. fadeLength = ceil(rate * fadeMs / 1000), at least 1. */
    ProcessorCrossfader(std::unique_ptr<T> first, std::unique_ptr<T> second, float sampleRate, float fadeMs)
        : a(std::move(first)), b(std::move(second)), fade(sampleRate, fadeMs)
    {
    }
    ProcessorCrossfader(T* first, T* second, float sampleRate, float fadeMs)
        : ProcessorCrossfader(std::unique_ptr<T>(first), std::unique_ptr<T>(second), sampleRate, fadeMs)
    {
    }

    virtual ~ProcessorCrossfader() = default;

    // ---- setting side ------------------------------------------------------------------------

    /** The cell for id, created when there is none yet. Owners call it while they build the unit
        (it may allocate), before any value is set; parameters without a cell are never
        crossfaded. */
    Cell& findParameterChange(int id) { return cells.findOrCreate(id); }

    /** Parks the value when crossfading is enabled and id has a cell; otherwise hands it to both
        instances for the start of the next block. */
    void setParameter(int id, float value)
    {
        // Lock-free from any thread, the audio thread's automation included: the newest value wins.
        if (crossfadeEnabled.load(std::memory_order_relaxed) && cells.park(id, value))
            return;
        if (id < 0 || id >= directSlotCount)
            return;
        direct[id].value.store(value, std::memory_order_relaxed);
        direct[id].pending.store(true, std::memory_order_release);
    }

    /** While cleared, every change reaches both instances at once and no fade starts. */
    void setCrossfadeEnabled(bool enabled) noexcept { crossfadeEnabled.store(enabled, std::memory_order_relaxed); }
    bool isCrossfadeEnabled() const noexcept { return crossfadeEnabled.load(std::memory_order_relaxed); }

    // ---- configuration (not while a block is processed) ---------------------------------------

    void setCopyStateOnStart(bool copy) noexcept { copyStateOnStart = copy; }
    void setCurveType(int type) noexcept { fade.setCurveType(type); }

    /** Keeps the fade time in milliseconds: the length is re-derived for the new rate, and a
        running fade restarts from its beginning. */
    void sampleRateChanged(float oldRate, float newRate) noexcept { fade.rerate(oldRate, newRate); }

    /** Grows both work buffers to the next power of two at or above n when that exceeds their
        size (zeroed; they never shrink). */
    void setBlockSize(int n) { fade.reserve(n); }

    /** The position goes to 0 (a running fade restarts from its beginning); fading stays. The
        owner resets the instances. */
    void resetPosition() noexcept { fade.restart(); }

    // ---- audio side --------------------------------------------------------------------------

    /** Hands the direct changes to both instances. */
    void applyDirectChanges()
    {
        for (int id = 0; id < directSlotCount; ++id)
        {
            if (!direct[id].pending.load(std::memory_order_relaxed))
                continue;
            if (!direct[id].pending.exchange(false, std::memory_order_acquire))
                continue;
            const float v = direct[id].value.load(std::memory_order_relaxed);
            a->setParameter(id, v);
            b->setParameter(id, v);
        }
    }

    /** The take step: when crossfading is enabled and no fade runs, every cell with a newly
        parked value is taken; a value that differs from A's is set on B and starts a fade. */
    void takeChanges()
    {
        if (!crossfadeEnabled.load(std::memory_order_relaxed) || fading)
            return;
        fading = takeParkedChanges(cells, *a, *b, getValue, setValue);
        if (copyStateOnStart && fading)
            b->copyState(*a);
    }

    /** One mono block: direct changes, the take step, then A alone or the fade from A to B with
        the finish step. in may equal out. */
    void process(const S* in, S* out, int n)
    {
        applyDirectChanges();
        takeChanges();
        int done = 0;
        while (done < n)
        {
            if (!fading)
            {
                a->process(in + done, out + done, n - done);
                return;
            }
            const int k = std::min(n - done, fade.getSize());
            processFade(in + done, out + done, k);
            done += k;
        }
    }

    /** A faded piece of k <= work size samples: B into the work buffer first, then A in place,
        so that both see the same input; blend, advance, finish when the fade is complete. */
    void processFade(const S* in, S* out, int k)
    {
        b->process(in, fade.getWork(0), k);
        a->process(in, out, k);
        fade.blend(out, 0, k);
        fade.advance(k);
        finishStep();
    }

    /** The faded piece of an instance type with several channels (a stereo reverb): run (instance,
        outputs) processes k <= work size samples of the owner's input into outputs, first B into
        the work buffers, then A into outs (so in place is allowed); each of the channels (1 or 2)
        is blended, the position advances, the finish step follows. */
    template <typename Run>
    void processFadeChannels(S* const* outs, int channels, int k, Run&& run)
    {
        S* work[2] = { fade.getWork(0), fade.getWork(1) };
        run(*b, work);
        run(*a, outs);
        for (int c = 0; c < channels; ++c)
            fade.blend(outs[c], c, k);
        fade.advance(k);
        finishStep();
    }

    /** At the end of a faded block: once the fade is complete, A takes B's values of the
        crossfaded parameters, the two swap and the new B (the old A) is reset. */
    void finishStep()
    {
        if (!fade.isComplete())
            return;
        finishCrossfade(cells, a, b, fade, getValue, setValue);
        fading = false;
    }

    /** While no fade runs A and B hold the same values (a fade's end gives A the values of B,
        and every other change reaches both), so the two may swap roles: an owner whose idle
        instance is in a better state for what comes (a reverb whose idle plate is zeroed already)
        plays that one instead. Nothing while a fade runs. */
    void swapWhileSteady() noexcept
    {
        if (!fading)
            std::swap(a, b);
    }

    T& getA() noexcept { return *a; }
    T& getB() noexcept { return *b; }
    const T& getA() const noexcept { return *a; }
    const T& getB() const noexcept { return *b; }
    S* getWorkBuffer(int channel) noexcept { return fade.getWork(channel); }
    int getWorkSize() const noexcept { return fade.getSize(); }
    bool isFading() const noexcept { return fading; }
    int getFadeLength() const noexcept { return fade.getLength(); }
    int getPosition() const noexcept { return fade.getPosition(); }
    float getIncrement() const noexcept { return fade.getIncrement(); }
    int getCurveType() const noexcept { return fade.getCurveType(); }
    int getCellCount() const noexcept { return cells.getCount(); }

private:
    struct DirectSlot
    {
        std::atomic<float> value{ 0.0f };
        std::atomic<bool> pending{ false };
    };

    static float getValue(T& unit, int id) { return unit.getParameter(id); }
    static void setValue(T& unit, int id, float value) { unit.setParameter(id, value); }

    std::unique_ptr<T> a;
    std::unique_ptr<T> b;
    ParameterChangeCells cells;
    std::atomic<bool> crossfadeEnabled{ true };
    bool fading = false;
    bool copyStateOnStart = false;
    CrossfadeState<S> fade;
    DirectSlot direct[directSlotCount];
};

} // namespace Ostrum
