#include "framework/application/StateChunk.h"

#include "framework/core/JSON.h"
#include "framework/core/JsonMembers.h"
#include "framework/core/UTF8.h"

#include <cstdint>
#include <cstring>

namespace Ostrum::StateChunk
{

const String& sessionMetadataMemberName()
{
    static const String name = String::fromUTF8("Session Metadata");
    return name;
}

String writeText(const Program* program, const MetadataStore& session)
{
    Variant object = Variant::makeEmpty(Variant::objectKind);
    if (program != nullptr)
        program->toJson(object);

    if (!session.isEmpty())
    {
        Variant entries = Variant::makeEmpty(Variant::objectKind);
        NamedVariantArray* members = entries.getObject();
        session.getEntries().forEachEntry([members](const MetadataStore::Map::Entry& e) { members->setProperty(e.key, e.value); });
        object.getObject()->setProperty(sessionMetadataMemberName(), entries);
    }
    return JSON::write(object);
}

std::vector<char> frame(const String& text)
{
    const char* bytes = text.toUTF8();
    const size_t size = bytes != nullptr ? std::strlen(bytes) : 0;
    std::vector<char> chunk(bytes, bytes + size);
    chunk.push_back(0);
    return chunk;
}

Result read(const void* data, size_t size, Variant& json)
{
    const auto* bytes = static_cast<const char*>(data);
    if (bytes == nullptr || size < 2 || size > static_cast<size_t>(INT32_MAX))
        return Result(false, "State refused: not a state chunk.");
    if (bytes[0] != '{' || bytes[size - 1] != 0 || bytes[size - 2] != '}')
        return Result(false, "State refused: not a state chunk.");
    if (!isValidUTF8(bytes, static_cast<int32_t>(size - 1), true))
        return Result(false, "State refused: not UTF-8 text.");
    return JSON::parse(String::fromUTF8Bytes(bytes, static_cast<int64_t>(size - 1)), json);
}

const NamedVariantArray* sessionEntries(const Variant& json) { return jsonMember(json, sessionMetadataMemberName()).getObject(); }

} // namespace Ostrum::StateChunk
