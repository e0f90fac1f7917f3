#include "Source/content/MasterProgram.h"

#include "Source/content/MasterProgramTable.h"

using Ostrum::String;

namespace MasterProgram
{

Ostrum::Program makePlaceholders() { return Ostrum::Program(String::fromUTF8("Default"), masterParameterCount, String::fromUTF8("")); }

void fill(Ostrum::Program& program)
{
    const Ostrum::ParameterRange unitRange(0.0f, 1.0f, Ostrum::linearCurve);
    const String noDisplayName = String::fromUTF8("");
    for (int position = 0; position < masterParameterCount; ++position)
    {
        const MasterParameterEntry& entry = masterParameterTable[position];
        program.addParameter(position, String::fromUTF8(entry.name), entry.defaultValue, unitRange, noDisplayName, false, 1);
    }
    for (const MasterMetadataEntry& entry : masterMetadataTable)
        program.addMetadata(String::fromUTF8(entry.key), Ostrum::Variant::fromUTF8(entry.defaultValue));
}

} // namespace MasterProgram
