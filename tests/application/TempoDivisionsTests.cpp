#include "framework/application/units/TempoDivisions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace Ostrum;

namespace
{

/** The length a division's name says, in whole notes: "a/b" or "a" is the note value, a " T"
    suffix takes two thirds of it and a " D" suffix three halves; -1 for a name of another form. */
double lengthFromName(const std::string& name)
{
    int numerator = 0, denominator = 1;
    char suffix = 0;
    int used = 0;
    if (std::sscanf(name.c_str(), "%d/%d%n", &numerator, &denominator, &used) != 2
        && std::sscanf(name.c_str(), "%d%n", &numerator, &used) != 1)
        return -1.0;
    const std::string rest = name.substr(static_cast<std::size_t>(used));
    if (rest == " T")
        suffix = 'T';
    else if (rest == " D")
        suffix = 'D';
    else if (!rest.empty())
        return -1.0;
    const double note = static_cast<double>(numerator) / denominator;
    return suffix == 'T' ? note * 2.0 / 3.0 : suffix == 'D' ? note * 1.5 : note;
}

} // namespace

TEST(TempoDivisions, EveryLengthIsTheOneItsNameSays)
{
    // The host shows the names and the delay plays the lengths: a slip in either reads as a delay
    // that does not match what the display says.
    for (const TempoDivision& division : tempoDivisions)
        EXPECT_NEAR(division.wholeNotes, lengthFromName(division.name), 1e-6) << division.name;

    const Array<String>& names = getDelayTempoDivisionNames();
    ASSERT_EQ(names.getCount(), tempoDivisionCount);
    for (int i = 0; i < tempoDivisionCount; ++i)
        EXPECT_EQ(names[i], String::fromUTF8(tempoDivisions[i].name)) << i;
    EXPECT_EQ(names[0], String::fromUTF8("1/32 T"));
    EXPECT_EQ(names[tempoDivisionCount - 1], String::fromUTF8("2 D"));
}
