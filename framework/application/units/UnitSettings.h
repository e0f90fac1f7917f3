#pragma once

// The settings hand-over of a unit: the parameter side writes the fields of a plain settings
// record from any thread; the audio thread takes one consistent snapshot of the whole record at
// the start of a block and derives its coefficients from that.
//
// Roles.
// - Writers (any thread, several at once: the host's parameter thread, the message thread, MIDI on
//   the audio thread itself) never wait and never allocate. A write stores a field into the
//   record's words with a compare-and-swap, between two counters: `begun` counts writes that
//   started, `ended` writes that finished.
// - The reader (the thread that processes) never waits either. It copies the words between reading
//   `ended` and `begun`; when the two counts agree, no write ran during the copy and the copy is
//   one consistent record. When they disagree it keeps the snapshot it has and tries again at its
//   next block, so a change is never lost, only taken one block later.
//
// Writers of different fields never disturb one another; two threads writing the same field at
// the same moment are ordered as their stores land (each field always holds one whole value).
//
// The record must be trivially copyable and default-constructible, and every field at most eight
// bytes with its natural alignment (float, double, int, bool, enums), so that a field never
// straddles two words. A unit deriving from another unit extends the base's record by deriving
// from it: the fields of both are written the same way (a pointer to a base field selects it).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Ostrum
{

template <typename Settings>
class UnitSettings
{
    static_assert(std::is_trivially_copyable_v<Settings>, "a settings record is plain data");
    static_assert(std::is_default_constructible_v<Settings>, "a settings record has defaults");
    static_assert(alignof(Settings) <= 8, "settings fields are at most eight bytes");

public:
    /** Several fields written as one change: the reader sees all of them or none. */
    class Writer
    {
    public:
        template <typename V, typename Record>
        requires std::is_base_of_v<Record, Settings>
        void set(V Record::*field, std::type_identity_t<V> value) noexcept { cell.store(static_cast<V Settings::*>(field), value); }

    private:
        friend class UnitSettings;
        explicit Writer(UnitSettings& owner) noexcept : cell(owner) {}
        UnitSettings& cell;
    };

    explicit UnitSettings(const Settings& initial = Settings{}) noexcept
    {
        std::uint64_t raw[wordCount] = {};
        std::memcpy(raw, &initial, sizeof(Settings));
        for (std::size_t i = 0; i < wordCount; ++i)
            words[i].store(raw[i], std::memory_order_relaxed);
    }

    UnitSettings(const UnitSettings&) = delete;
    UnitSettings& operator=(const UnitSettings&) = delete;

    /** Any thread: writes one field (of the record or of a record it derives from). */
    template <typename V, typename Record>
    requires std::is_base_of_v<Record, Settings>
    void set(V Record::*field, std::type_identity_t<V> value) noexcept
    {
        begin();
        store(static_cast<V Settings::*>(field), value);
        end();
    }

    /** Any thread: one field as written so far. */
    template <typename V, typename Record>
    requires std::is_base_of_v<Record, Settings> V get(V Record::*field)
    const noexcept { return read().*static_cast<V Settings::*>(field); }

    /** Any thread: writes the fields that edit (Writer&) sets, as one change. */
    template <typename Edit>
    void update(Edit&& edit) noexcept
    {
        begin();
        Writer writer(*this);
        edit(writer);
        end();
    }

    /** Any thread: the record as written so far. Each field is whole; while another thread writes,
        fields of one change may come from before and after it. */
    Settings read() const noexcept
    {
        std::uint64_t raw[wordCount];
        for (std::size_t i = 0; i < wordCount; ++i)
            raw[i] = words[i].load(std::memory_order_relaxed);
        Settings s;
        std::memcpy(&s, raw, sizeof(Settings));
        return s;
    }

    /** The reader (one thread at a time): when something was written since the last successful
        take and no write ran meanwhile, copies the record into `into` and returns true; otherwise
        leaves `into` as it is and returns false (a change that met a running write is taken at
        the next call). */
    bool take(Settings& into) noexcept
    {
        const std::uint32_t finished = ended.load(std::memory_order_acquire);
        if (finished == lastTaken)
            return false;
        std::uint64_t raw[wordCount];
        for (std::size_t i = 0; i < wordCount; ++i)
            raw[i] = words[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (begun.load(std::memory_order_relaxed) != finished)
            return false;
        // Through a local record: copying the words straight over `into` makes g++ 12 warn of an
        // overflow that cannot happen (it loses track of the record's size).
        Settings fresh;
        std::memcpy(&fresh, raw, sizeof(Settings));
        into = fresh;
        lastTaken = finished;
        return true;
    }

    /** The reader: the next take copies the record even when nothing was written (after the
        reader changed what it derives from the record, a new rate for instance). */
    void invalidate() noexcept { lastTaken = ended.load(std::memory_order_relaxed) - 1u; }

private:
    static constexpr std::size_t wordCount = (sizeof(Settings) + 7) / 8;

    void begin() noexcept
    {
        begun.fetch_add(1, std::memory_order_relaxed);
        // Orders the count before the field stores: a reader that sees a store of this write also
        // sees this write as begun.
        std::atomic_thread_fence(std::memory_order_release);
    }

    void end() noexcept { ended.fetch_add(1, std::memory_order_release); }

    template <typename V>
    void store(V Settings::*field, V value) noexcept
    {
        static_assert(std::is_trivially_copyable_v<V> && sizeof(V) <= 8 && alignof(V) == sizeof(V),
                      "a settings field is a naturally aligned scalar of at most eight bytes");
        const std::size_t offset = offsetOf(field);
        std::atomic<std::uint64_t>& word = words[offset / 8];
        const std::size_t within = offset % 8;
        std::uint64_t expected = word.load(std::memory_order_relaxed);
        for (;;)
        {
            std::uint64_t desired = expected;
            std::memcpy(reinterpret_cast<unsigned char*>(&desired) + within, &value, sizeof(V));
            if (word.compare_exchange_weak(expected, desired, std::memory_order_relaxed))
                return;
        }
    }

    template <typename V>
    static std::size_t offsetOf(V Settings::*field) noexcept
    {
        static const Settings probe{};
        return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&(probe.*field))
                                        - reinterpret_cast<const unsigned char*>(&probe));
    }

    std::array<std::atomic<std::uint64_t>, wordCount> words{};
    std::atomic<std::uint32_t> begun{ 0 };
    std::atomic<std::uint32_t> ended{ 0 };

    // The reader's own: the `ended` count of the last record it took. It starts one behind, so
    // that the first take copies the initial record.
    std::uint32_t lastTaken = ~std::uint32_t{ 0 };
};

} // namespace Ostrum
