// Pictures of components painted off screen: probed pixel by pixel at the editor's scales and
// written as PNG files.
#include "tests/ui/harness/Snapshots.h"

#include "Source/content/RigvaleResourceLoader.h"

#include <gtest/gtest.h>

namespace
{
/** Left half black, right half the archive's lit LED (its first frame) scaled into 40 x 40. */
class LedSample : public juce::Component
{
public:
    LedSample() { setSize(80, 40); }
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::black);
        const juce::Image strip = RigvaleResourceLoader::getImage("IndicatorRedLed.png");
        const int frame = strip.getHeight() / 2;
        g.drawImage(strip, 40, 0, 40, 40, 0, 0, strip.getWidth(), frame);
    }
};
} // namespace

TEST(Snapshots, PaintAtTheEditorsScalesAndProbePixelsInComponentUnits)
{
    LedSample sample;
    for (float scale : { 1.0f, 1.25f })
    {
        const juce::Image picture = UiHarness::snapshot(sample, scale);
        EXPECT_EQ(picture.getWidth(), juce::roundToInt(80 * scale));
        EXPECT_EQ(picture.getHeight(), juce::roundToInt(40 * scale));
        EXPECT_EQ(UiHarness::pixelAt(picture, { 10, 20 }, scale), juce::Colours::black);
        // The lit LED: red well above green and blue at its centre.
        const juce::Colour led = UiHarness::pixelAt(picture, { 60, 20 }, scale);
        EXPECT_GT(led.getRed(), 200) << scale;
        EXPECT_GT(led.getRed(), led.getGreen() + 60) << scale;
    }
}

TEST(Snapshots, AreWrittenAsPngFilesThatReadBackUnchanged)
{
    LedSample sample;
    const juce::Image picture = UiHarness::snapshot(sample, 1.25f);
    const juce::File file = UiHarness::snapshotFolder().getChildFile("snapshot-test/led.png");
    ASSERT_TRUE(UiHarness::writePng(picture, file));
    const juce::Image back = juce::ImageFileFormat::loadFrom(file);
    ASSERT_TRUE(back.isValid());
    EXPECT_EQ(back.getBounds(), picture.getBounds());
    EXPECT_EQ(back.getPixelAt(75, 25), picture.getPixelAt(75, 25));
    file.getParentDirectory().deleteRecursively();
}
