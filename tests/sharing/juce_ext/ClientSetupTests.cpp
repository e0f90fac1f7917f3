/*
 * Checks that configuring the client a second time returns the first configuration unchanged,
 * whatever arguments are passed, and pins the values derived from the first call.
 */
#include "Source/sharing/juce_ext/PatchmartSetup.h"

#include "Source/sharing/SharingSettings.h"

#include <gtest/gtest.h>

using namespace Rigvale::Sharing;

// The configuration lasts for the process, so this must be the first call in the test program that
// configures the client.
TEST(ClientSetup, TheConfigurationIsBuiltOnceForTheProcess)
{
    const PatchmartClientConfig& first =
        configurePatchmartClient("rigvale", SharingSettings::defaultServiceBaseAddress, "Korvane Rigvale Sola", "2.0.1");
    const PatchmartClientConfig& second = configurePatchmartClient("other", "https://elsewhere.example", "x", "y");
    // Equal addresses prove that no second object was built; the checks below show that "other"
    // and its address left no trace.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.presetsUrl, std::string(SharingSettings::defaultServiceBaseAddress) + "/v1/presets");
    EXPECT_EQ(second.productType, "rigvale");
    EXPECT_EQ(second.baseAddressError, "");
    EXPECT_EQ(second.timeoutMs, 10000);
    // A test program is loaded as no plug-in format, on no Windows, in no known host.
    EXPECT_EQ(second.systemInformation, "Undefined||Unknown OS||Unknown");
    EXPECT_EQ(second.systemInformation, currentSystemInformation());
}
