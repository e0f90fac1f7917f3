// The product's profiles manager with the toolkit's picture decoder, on the factory pack that the
// build placed in its data root.
#include "Source/content/juce_ext/JucePackPictures.h"

#include "tests/content/ContentTestKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace content_test;
using Manager = RigvaleProfilesManager;

namespace
{
class ProductPacks : public TemporaryFolderTest
{
};
} // namespace

TEST_F(ProductPacks, TheProductManagerListsTheInstalledCorePackWithItsPicture)
{
    // The product's data root of this test, holding the pack as the build installs it.
    const std::string traces = "data/Korvane/Rigvale Sola/Traces";
    makeFolder(traces);
    for (const char* extension : { "rvt", "rvp", "rvi", "rvidx" })
    {
        const std::string name = std::string("Rigvale Sola Core.") + extension;
        std::filesystem::copy_file(std::string(RIGVALE_BUILD_DATA_ROOT) + "/Korvane/Rigvale Sola/Traces/" + name,
                                   path(traces + "/" + name));
    }
    writeBytes(traces + "/Other.rvt", "{}");
    writeBytes(traces + "/Other.rvi", "Other pack");
    writeBytes(traces + "/Other.rvp", "not a picture");

    Manager& manager = Manager::getInstance();
    ASSERT_TRUE(manager.getScanResult().ok);
    ASSERT_EQ(manager.getPackCount(), 2);
    const juce::Image core = getPackImage(manager.getReference(0));
    ASSERT_TRUE(core.isValid());
    EXPECT_EQ(core.getWidth(), 320);
    EXPECT_EQ(core.getHeight(), 320);
    EXPECT_FALSE(getPackImage(manager.getReference(1)).isValid()) << "an unreadable picture is no picture";
    EXPECT_GT(manager.getPackBank(0).getProgramCount(), 1);
    EXPECT_EQ(manager.getReference(0).state.load(), Manager::Loaded);
}

TEST_F(ProductPacks, ThePictureDecoderReadsWhatTheToolkitRecognises)
{
    juce::Image image(juce::Image::RGB, 5, 7, true);
    juce::MemoryOutputStream png;
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, png));
    writeBytes("picture.rvp", std::string(static_cast<const char*>(png.getData()), png.getDataSize()));
    writeBytes("text.rvp", "PNG? no");

    const JucePackPictureDecoder decoder;
    const auto picture = decoder.decode(file("picture.rvp"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getWidth(), 5);
    EXPECT_EQ(picture->getHeight(), 7);
    EXPECT_EQ(decoder.decode(file("text.rvp")), nullptr);
    EXPECT_EQ(decoder.decode(file("missing.rvp")), nullptr);
}
