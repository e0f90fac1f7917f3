// The input level listener: the level that puts a held peak 6 dB under the pickup's target, the
// pop-up writing it only for a new largest peak while visible, the pickup change and a new parent
// starting a new measurement; and the start-up constants the views share.

#include "tests/ui/EditorKit.h"

#include "Source/content/StartupNameLists.h"
#include "Source/ui/shell/juce_ext/ViewConstants.h"

#include "framework/core/juce_ext/JuceString.h"

#include <gtest/gtest.h>

using EditorKit::str;

TEST(InputLevelListener, TheLevelPutsTheLoudestPeakSixDecibelsUnderThePickupsTarget)
{
    using L = InputLevelListenerComponent;
    struct Case
    {
        float peak;
        int pickup;
        float level;
    };
    for (const Case c : { Case{ 0.25f, L::mediumOutput, 0.62586f }, Case{ 0.25f, L::lowOutput, 0.50043f },
                          Case{ 0.25f, L::highOutput, 0.75129f }, Case{ 1.0f, L::mediumOutput, 0.375f },
                          Case{ 0.01f, L::mediumOutput, 1.0f }, Case{ 100.0f, L::mediumOutput, 0.0f }, Case{ 0.25f, 7, 0.62586f } })
        EXPECT_NEAR(L::inputLevelForPeak(c.peak, c.pickup), c.level, 5e-6f) << c.peak << " pickup " << c.pickup;
}

TEST(InputLevelListener, ANewLargestPeakWhileVisibleSetsTheInputLevelAndTheLabelFollows)
{
    EditorKit::Editor e;
    InputLevelListenerComponent listener(e.host);
    listener.setVisible(true);
    e.host.peakHold = 0.25f;
    listener.refreshView();
    EXPECT_NEAR(e.processor.getSessionMetadata(str("InputLevel")).getDouble(), 0.62586, 5e-6);
    listener.refreshView();
    EXPECT_EQ(listener.getLevelLabel().getText(), "6.0 dB");
    EXPECT_NEAR(listener.getLevelKnob().getValue(), 0.62586, 5e-6);

    e.processor.clearEvents();
    listener.refreshView();
    e.host.peakHold = 0.2f;
    listener.refreshView();
    EXPECT_TRUE(e.processor.events().empty()) << "a peak no larger than the largest changes nothing";

    // Another pickup clears the hold and measures again from the next louder block.
    listener.getPickupSelector().setSelectedId(InputLevelListenerComponent::lowOutput, juce::sendNotificationSync);
    EXPECT_EQ(e.host.peakHold, 0.0f);
    EXPECT_EQ(listener.getMaxPeak(), 0.0f);
    e.host.peakHold = 0.25f;
    listener.refreshView();
    listener.refreshView();
    EXPECT_EQ(listener.getLevelLabel().getText(), "0.0 dB");

    // Hidden, it only shows.
    listener.setVisible(false);
    e.processor.clearEvents();
    e.host.peakHold = 0.9f;
    listener.refreshView();
    EXPECT_TRUE(e.processor.events().empty());

    // Put into a parent (its dialog), it starts a new measurement.
    juce::Component parent;
    e.host.peakHold = 0.5f;
    parent.addChildComponent(listener);
    EXPECT_EQ(e.host.peakHold, 0.0f);
    parent.removeChildComponent(&listener);
}

TEST(ViewConstants, TheBrowsersColumnsAndTheActionTexts)
{
    const juce::Array<int>& order = ViewConstants::presetBrowserColumnOrder();
    ASSERT_EQ(order.size(), 14);
    const auto& names = RigvaleNameLists::presetBrowserColumns;
    EXPECT_STREQ(names[static_cast<size_t>(order[6] - 1)], "Stomp");
    EXPECT_STREQ(names[static_cast<size_t>(order[13] - 1)], "Notes");

    const auto& filters = ViewConstants::presetBrowserFilterColumns();
    ASSERT_EQ(filters.size(), 11u);
    EXPECT_EQ(filters.front(), std::make_pair(2, juce::String("Pack")));
    EXPECT_EQ(filters[7], std::make_pair(13, juce::String("Stomp")));
    EXPECT_EQ(filters.back(), std::make_pair(14, juce::String("My Rating")));

    EXPECT_EQ(ViewConstants::listSeparator(), ",");
    EXPECT_EQ(ViewConstants::nextTraceAction(), "NextNeuralAmpTrace");
    EXPECT_EQ(ViewConstants::previousProfileAction(), "PreviousProfile");
    EXPECT_EQ(ViewConstants::restartTracingText(), "Restart Tracing");
    EXPECT_EQ(Ostrum::juce_ext::toJuceString(ViewConstants::packRatingKey()), "rating");
}
