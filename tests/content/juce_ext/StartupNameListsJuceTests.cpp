// The views' string arrays are the constant lists, built once.
#include "Source/content/juce_ext/JuceNameLists.h"

#include "Source/content/StartupNameLists.h"

#include <gtest/gtest.h>

TEST(StartupNameListsJuce, StringArraysMirrorTheConstantListsByColumnId)
{
    using namespace RigvaleNameLists;
    struct Case
    {
        const juce::StringArray& array;
        std::vector<const char*> names;
    };
    const Case cases[] = {
        { presetBrowserColumnNames(), { presetBrowserColumns.begin(), presetBrowserColumns.end() } },
        { traceBrowserColumnNames(), { traceBrowserColumns.begin(), traceBrowserColumns.end() } },
        { mimeonWizardStepNames(), { mimeonWizardSteps.begin(), mimeonWizardSteps.end() } },
        { mimeonWizardShortStepNames(), { mimeonWizardShortSteps.begin(), mimeonWizardShortSteps.end() } },
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(c.array.size(), static_cast<int>(c.names.size()));
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(c.array[static_cast<int>(i)], juce::String(c.names[i]));
    }
    // Column id n is at position n - 1.
    EXPECT_EQ(presetBrowserColumnNames()[14 - 1], "My Rating");
    EXPECT_EQ(traceBrowserColumnNames()[1 - 1], "Trace Name");
    EXPECT_EQ(&presetBrowserColumnNames(), &presetBrowserColumnNames());
}
