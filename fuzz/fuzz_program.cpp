// Feeds arbitrary bytes, read as JSON, to both program readers: the constructor from JSON and the
// reader into a template program. Every value a program takes from the text must be a finite
// normalised value, and a program read back from its own JSON must write the same parameters and
// the same metadata again (the metadata in the map's order, which may differ between the two).
#include "framework/application/units/Program.h"
#include "framework/core/JSON.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace Ostrum;

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkValues(const Program& p)
{
    for (int i = 0; i < p.getParameterCount(); ++i)
    {
        const float v = p.getParameter(i).value;
        check(std::isfinite(v) && v >= 0.0f && v <= 1.0f);
        check(p.getParameter(i).info.owner == &p.getParameter(i));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const String text = String::fromUTF8Bytes(reinterpret_cast<const char*>(data), static_cast<int64_t>(size));
    Variant json;
    JSON::parse(text, json);

    const Program built(json);
    checkValues(built);

    Program target(String::fromUTF8("Default"), 3, String::fromUTF8("Fuzz"));
    target.addParameter(0, String::fromUTF8("Gain"), 0.5f, ParameterRange(), String(), false, 1);
    target.addParameter(1, String::fromUTF8("Tone"), 0.5f, ParameterRange(), String(), false, 1);
    target.addMetadata(String::fromUTF8("Cabinet"), Variant::fromUTF8("Open Back"));
    const Result r = target.fromJson(json, nullptr);
    check(!r.message.isNull());
    checkValues(target);

    // What a program writes, it reads back unchanged.
    Variant written;
    built.toJson(written);
    const Program again(written);
    Variant rewritten;
    again.toJson(rewritten);
    if (built.getParameterCount() == 0 && built.name == String::fromUTF8("Error"))
        return 0;
    const NamedVariantArray& first = *written.getObject();
    const NamedVariantArray& second = *rewritten.getObject();
    check(JSON::write(*first.getProperty("Parameters")) == JSON::write(*second.getProperty("Parameters")));
    const NamedVariantArray* metadata = first.getProperty("Metadata")->getObject();
    const NamedVariantArray* metadataAgain = second.getProperty("Metadata")->getObject();
    check((metadata == nullptr) == (metadataAgain == nullptr));
    if (metadata != nullptr)
    {
        check(metadata->getCount() == metadataAgain->getCount());
        for (int i = 0; i < metadata->getCount(); ++i)
            check(JSON::write((*metadata)[i].value) == JSON::write(*metadataAgain->getProperty((*metadata)[i].name)));
    }
    return 0;
}
