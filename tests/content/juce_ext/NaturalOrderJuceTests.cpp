#include "Source/content/UpdateVersionRule.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{

// The update check's own natural order must sort version texts as the toolkit's does.
TEST(NaturalOrder, AgreesWithTheToolkitOnVersionTexts)
{
    const char* texts[] = { "2.0.1", "2.0.10", "2.0.9", "2.1", "2.0.0", "2.0.01", "2.05",   "10.0",  "2.0.1 beta", "2.0.1a", "2.0.1A",
                            "2.0",   "2.0.1b", "V2",    "v2",  "2-0",   "2_0",    "1.9.99", "2.0 1", "2.0  1",     "",       "007" };
    for (const char* a : texts)
        for (const char* b : texts)
        {
            const int ours = RigvaleUpdates::compareNaturally(a, b);
            const int toolkit = juce::String(a).compareNatural(juce::String(b), false);
            EXPECT_EQ((ours > 0) - (ours < 0), (toolkit > 0) - (toolkit < 0)) << '"' << a << "\" against \"" << b << '"';
        }
}

} // namespace
