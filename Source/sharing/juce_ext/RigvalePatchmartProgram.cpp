/*
 * Reads and writes the text entries behind the user id and user name in the held copy of the
 * trace.
 */
#include "Source/sharing/juce_ext/RigvalePatchmartProgram.h"

namespace Rigvale::Sharing
{

std::string RigvalePatchmartProgram::text(const char* key) const
{
    const Ostrum::String name = Ostrum::String::fromUTF8(key);
    // A missing entry reads as empty text, the same as an empty one.
    if (program.findMetadata(name) == nullptr)
        return {};
    return program.metadataValue(name).toString().toStdString();
}

void RigvalePatchmartProgram::setText(const char* key, const std::string& value)
{
    const Ostrum::String name = Ostrum::String::fromUTF8(key);
    const Ostrum::Variant entry = Ostrum::Variant::fromUTF8(value.c_str());
    // Adds the entry the first time and overwrites it afterwards.
    if (program.findMetadata(name) == nullptr)
        program.addMetadata(name, entry);
    else
        program.setMetadataValue(name, entry);
}

} // namespace Rigvale::Sharing
