#include "Source/content/SettingsFile.h"

#include "framework/core/FileStreams.h"
#include "framework/core/JSON.h"

#include <utility>

using Ostrum::File;
using Ostrum::Result;
using Ostrum::String;
using Ostrum::Variant;

namespace SettingsFile
{

Result readRoot(const File& file, Variant& root)
{
    Ostrum::FileInputStream in(file);
    const String text = in.readRemainingAsString();
    root = Variant::makeEmpty(Variant::objectKind);
    return Ostrum::JSON::parse(text, root);
}

Result findMember(const Variant& root, const String& name, int32_t expectedKind, const Variant*& member)
{
    member = nullptr;
    const Ostrum::NamedVariantArray* members = root.getObject();
    if (members == nullptr)
        return Result(false, "JSON root is not an Object");
    if (!members->hasProperty(name))
        return Result(false, "Expected Variant object not found");
    const Variant* value = members->getProperty(name);
    if (value->getKind() != expectedKind)
        return Result(false, "Expected Variant object type not matching");
    member = value;
    return Result(true, "OK");
}

Result replaceMember(const File& file, const String& name, Variant value, const char* parseErrorMessage)
{
    String text;
    {
        Ostrum::FileInputStream in(file);
        if (!in.getStatus().ok)
            return in.getStatus();
        text = in.readRemainingAsString();
        // A folder opens like a file and fails only when it is read.
        if (!in.getStatus().ok)
            return in.getStatus();
    }

    Variant root = Variant::makeEmpty(Variant::objectKind);
    if (!Ostrum::JSON::parse(text.isEmpty() ? String::fromUTF8("{}") : text, root).ok)
        return Result(false, parseErrorMessage);

    // Blank characters only hold nothing that could be lost; any other root is not ours to
    // replace.
    if (root.isNull())
        root = Variant::makeEmpty(Variant::objectKind);
    if (!root.isObject())
        return Result(false, "JSON root is not an Object");

    root.getObject()->setProperty(name, std::move(value));
    if (!file.replaceWithText(Ostrum::JSON::write(root)).ok)
        return Result(false, "KO");
    return Result(true, "OK");
}

} // namespace SettingsFile
