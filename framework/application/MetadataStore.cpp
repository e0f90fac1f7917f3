#include "framework/application/MetadataStore.h"

namespace Ostrum
{

const Variant& MetadataStore::get(const String& key) const
{
    const Map::Entry* entry = entries.findEntry(key);
    return entry != nullptr ? entry->value : Variant::nullValue;
}

void MetadataStore::put(const String& key, const Variant& value) { entries.set(key, value); }

} // namespace Ostrum
