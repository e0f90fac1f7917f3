// Application descriptors: version encodings, derived texts and the banks folder.
#include "framework/application/ApplicationDescriptor.h"
#include "tests/application/TestText.h"

#include <gtest/gtest.h>

#include <string>

using namespace Ostrum;

namespace
{
using app_text::str;
using app_text::text;

} // namespace

TEST(ApplicationDescriptor, NewDescriptorHoldsLiteralStartValues)
{
    for (bool threePart : { false, true })
    {
        ApplicationDescriptor d(threePart);
        EXPECT_EQ(d.getVersionNumber(), 100);
        EXPECT_EQ(text(d.getVersionString(false)), "0.1.0");
        EXPECT_EQ(text(d.getVersionString(true)), "0.1.0.0");
        EXPECT_EQ(text(d.getFullName()), "My Application v0.1.0");
        EXPECT_EQ(text(d.getName()), "My Application");
        EXPECT_EQ(text(d.getDescription()), "My Application Description");
        EXPECT_EQ(text(d.getBuildNumber()), "0");
        EXPECT_EQ(text(d.getSecondaryVersion()), "0.0.0");
        EXPECT_EQ(d.getApplicationCode(), 0);
        EXPECT_EQ(d.getParameterCount(), 0);
        EXPECT_TRUE(d.getDisplayName() == d.getName());

        // The first rebuild brings the architecture into the full name.
        d.setName(str("My Application"));
        EXPECT_EQ(text(d.getFullName()), "My Application v0.1.0 x86_64");
    }
}

TEST(ApplicationDescriptor, VersionTextTable)
{
    struct Case
    {
        bool threePart;
        const char* input;
        int number;
        const char* shortText;
        const char* longText;
    };
    const Case cases[] = {
        { false, "1.2.3", 1230, "1.2.3", "1.2.3.0" },
        { false, "1.2.3.4", 1234, "1.2.3", "1.2.3.4" },
        { false, "1.2.3.4.5", 1234, "1.2.3", "1.2.3.4" },
        { false, "1.12.0", 2200, "2.2.0", "2.2.0.0" },
        { false, "2.0.1", 2010, "2.0.1", "2.0.1.0" },
        { false, "", 0, "0.0.0", "0.0.0.0" },
        { false, "x.2", 200, "0.2.0", "0.2.0.0" },
        { true, "2.0.1", 20001, "2.0.1", "2.0.1.0" },
        { true, "1.23.45", 12345, "1.23.45", "1.23.45.0" },
        { true, "1.2.3.4", 10207, "1.2.7", "1.2.7.0" },
        { true, "", 0, "0.0.0", "0.0.0.0" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.input) + (c.threePart ? " three-part" : " four-part"));
        ApplicationDescriptor d(c.threePart);
        d.setName(str("App"));
        d.setVersionString(str(c.input));
        EXPECT_EQ(d.getVersionNumber(), c.number);
        EXPECT_EQ(text(d.getVersionString(false)), c.shortText);
        EXPECT_EQ(text(d.getVersionString(true)), c.longText);
        EXPECT_EQ(text(d.getFullName()), std::string("App v") + c.shortText + " x86_64");
    }
}

TEST(ApplicationDescriptor, VersionNumberZeroGivesZeroTexts)
{
    for (bool threePart : { false, true })
    {
        ApplicationDescriptor d(threePart);
        d.setVersionNumber(0);
        EXPECT_EQ(text(d.getVersionString(false)), "0.0.0");
        EXPECT_EQ(text(d.getVersionString(true)), "0.0.0.0");
        EXPECT_EQ(text(d.getFullName()), "My Application v0.0.0 x86_64");
    }
}

TEST(ApplicationDescriptor, BundleIdentifierFollowsMakerAndName)
{
    ApplicationDescriptor d(true);
    d.setName(str("Sample App"));
    const String fullNameBefore = d.getFullName();
    d.setManufacturer(str("My Maker"));
    EXPECT_EQ(text(d.getBundleIdentifier()), "com.mymaker.sampleapp");
    EXPECT_TRUE(d.getFullName() == fullNameBefore);

    d.setManufacturer(str("Example Maker"));
    d.setName(str("My Plug"));
    EXPECT_EQ(text(d.getBundleIdentifier()), "com.examplemaker.myplug");

    // Letter case goes through the Unicode table, not only ASCII.
    d.setName(str("\xC3\x84RGER Box"));
    EXPECT_EQ(text(d.getBundleIdentifier()), "com.examplemaker.\xC3\xA4rgerbox");
}

TEST(ApplicationDescriptor, DisplayNameAndEquality)
{
    ApplicationDescriptor a(true);
    a.setName(str("Same"));
    EXPECT_EQ(text(a.getDisplayName()), "Same");
    a.setDisplayName(str(""));
    EXPECT_EQ(text(a.getDisplayName()), "Same");
    a.setDisplayName(str("Shown"));
    EXPECT_EQ(text(a.getDisplayName()), "Shown");

    ApplicationDescriptor b(false);
    b.setName(str("Same"));
    a.setApplicationCode(makeFourCharacterCode("ABCD"));
    b.setApplicationCode(makeFourCharacterCode("ABCE"));
    EXPECT_FALSE(a.equals(b));
    b.setApplicationCode(makeFourCharacterCode("ABCD"));
    EXPECT_TRUE(a.equals(b));

    b.setName(String());
    EXPECT_FALSE(a.equals(b));
    EXPECT_FALSE(b.equals(b));
    EXPECT_EQ(makeFourCharacterCode("RGVL"), 0x5247564C);
}

TEST(ApplicationDescriptor, AudioDescriptorStartValuesAndBanksFolder)
{
    AudioApplicationDescriptor d(false);
    EXPECT_EQ(text(d.getFileExtension()), "json");
    EXPECT_EQ(d.getDefaultInputChannels(), 2);
    EXPECT_EQ(d.getDefaultOutputChannels(), 2);
    EXPECT_FALSE(d.getAcceptsSidechain());

    const File defaultFolder = d.getBanksFolder();
    EXPECT_TRUE(text(defaultFolder.getFullPath()).ends_with("/My Application/Banks"));

    // A missing directory is not taken; an existing one is.
    d.setBanksFolder(File(str("/nonexistent-folder-of-banks/x")));
    EXPECT_TRUE(d.getBanksFolder() == defaultFolder);
    d.setBanksFolder(File(str("${temp}")));
    EXPECT_TRUE(d.getBanksFolder() == File(str("${temp}")));

    // The default folder is fixed by the first caller of the process.
    AudioApplicationDescriptor other(true);
    other.setName(str("Other"));
    EXPECT_TRUE(other.getBanksFolder() == defaultFolder);
}
