#include "framework/application/units/TempoDivisions.h"

namespace Ostrum
{

const Array<String>& getDelayTempoDivisionNames()
{
    static const Array<String> list = [] {
        Array<String> names;
        for (const TempoDivision& division : tempoDivisions)
            names.add(String::fromUTF8(division.name));
        return names;
    }();
    return list;
}

} // namespace Ostrum
