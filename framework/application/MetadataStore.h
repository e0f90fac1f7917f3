#pragma once

#include "framework/core/HashMap.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

namespace Ostrum
{

/** A map of metadata values by key, as the plug-in application keeps its session metadata (saved
    with the host session) and its global metadata (kept for every session, never saved here).

    Values are put either unchecked (put: the product seeding its defaults) or through the
    owner's check and change hooks (set). The store takes no lock; its owner holds its state lock
    around every call. */
class MetadataStore
{
public:
    using Map = HashMap<String, Variant>;

    /** The value stored under key, or the null Variant. */
    const Variant& get(const String& key) const;

    /** Stores without check and without hook. */
    void put(const String& key, const Variant& value);

    /** check (key, value) first; when it succeeds the value is stored (replacing the entry of the
        key, or added) and changed (key, value) runs. Returns check's Result. */
    template <typename Check, typename Changed>
    Result set(const String& key, const Variant& value, Check&& check, Changed&& changed)
    {
        Result checked = check(key, value);
        if (checked.ok)
        {
            entries.set(key, value);
            changed(key, value);
        }
        return checked;
    }

    bool isEmpty() const noexcept { return entries.isEmpty(); }

    /** Every entry, in the map's iteration order (bucket by bucket). */
    const Map& getEntries() const noexcept { return entries; }

private:
    Map entries;
};

} // namespace Ostrum
