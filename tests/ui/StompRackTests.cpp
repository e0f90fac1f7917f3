// The stomp rack: its fourteen faces centred on their points at any width, the opaque black
// around them (the refresh handed to the faces needs a window: desktop/StompRackRefreshTests.cpp).

#include "Source/ui/rig/juce_ext/StompsComponent.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "tests/ui/harness/BrowserStandIns.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/Snapshots.h"

#include <gtest/gtest.h>

namespace
{
struct StompRackTest : testing::Test
{
    UiHarness::TraceLibrary traces;
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeBrowserHost host{ traces };
    StompsComponent rack{ processor, &host, "StompsView" };
};
} // namespace

TEST_F(StompRackTest, FacesAreCentredOnTheirPointsAtEveryWidth)
{
    const struct
    {
        int width;
        juce::Point<int> compressor, wah;
    } cases[] = {
        { 980, { 122, 154 }, { 347, 1077 } },
        { 735, { 92, 116 }, { 260, 808 } },
    };
    for (const auto& c : cases)
    {
        rack.setSize(c.width, c.width * StompsComponent::designHeight / StompsComponent::designWidth);
        const auto faces = rack.faces();
        EXPECT_EQ(faces.front()->getBounds().getCentre(), c.compressor) << c.width;
        EXPECT_EQ(faces.back()->getBounds().getCentre(), c.wah) << c.width;
        EXPECT_EQ(faces[1]->getName(), "pedalNeuralMimeon1View");
        for (size_t k = 0; k < faces.size(); ++k)
            EXPECT_GT(faces[k]->getWidth(), 0) << faces[k]->getName();
    }
}

TEST_F(StompRackTest, TheAreaAroundTheFacesIsOpaqueBlackInBothThemes)
{
    EXPECT_TRUE(rack.isOpaque());
    for (const char* theme : { "Dark", "Light" })
    {
        RigvaleLookAndFeel::getInstance().setTheme(theme);
        const juce::Image picture = UiHarness::snapshot(rack, 1.0f);
        EXPECT_EQ(picture.getPixelAt(490, 1230).getARGB(), 0xff000000u) << theme; // below the last row
        EXPECT_EQ(picture.getPixelAt(900, 1077).getARGB(), 0xff000000u) << theme; // the empty right half of row 4
    }
    RigvaleLookAndFeel::getInstance().setTheme("Dark");
}
