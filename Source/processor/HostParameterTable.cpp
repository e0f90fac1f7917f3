/*
 * Turns the constant table into a program's declared parameters: declareAll walks the rows in
 * index order, taking a row's name from displayName and its value text from find.
 */
#include "Source/processor/HostParameterTable.h"

#include <cstdio>

using namespace Ostrum;

namespace RigvaleHostParameters
{

const ParametricComponent::ValueToTextFunction* ValueTextFunctions::find(ValueText text) const noexcept
{
    switch (text)
    {
        case ValueText::onOff: return &onOff;
        case ValueText::prePost: return &prePost;
        case ValueText::decibelOrOff: return &decibelOrOff;
        case ValueText::tempoDivision: return &tempoDivision;
        case ValueText::standard: break;
    }
    return nullptr;
}

String displayName(const Entry& e)
{
    if (e.displayName != nullptr)
        return String::fromUTF8(e.displayName);
    char number[16];
    // Number 1 gives "UNUSED 01" and 106 gives "UNUSED 106", 11 bytes with the terminator, within
    // the 16.
    std::snprintf(number, sizeof(number), "UNUSED %02d", e.placeholderNumber);
    return String::fromUTF8(number);
}

void declareAll(Program& program, const ValueTextFunctions& texts)
{
    for (const Entry& e : entries)
    {
        ParameterInfo info(e.min, e.max, linearCurve, String::fromUTF8(e.unit), e.decimals);
        // find gives null for standard, otherwise a pointer to a function that may be empty, hence
        // both tests.
        if (const auto* function = texts.find(e.text); function != nullptr && *function)
            info.valueToText = *function;
        program.insertParameter(e.index, String::fromUTF8(e.id), e.defaultValue, info, displayName(e), e.meta, e.version);
    }
}

} // namespace RigvaleHostParameters
