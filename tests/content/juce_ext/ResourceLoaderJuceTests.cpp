// The resource loader's pictures and drawings: decoding through the toolkit, sharing through its
// image cache, and the product's own archive as the build drew it.
#include "Source/content/RigvaleResourceLoader.h"

#include "tests/content/PackFixtures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace content_test;

namespace
{
std::string pngOf(juce::Colour colour, int size = 4)
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    image.clear(image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
                        "<path fill=\"#000000\" d=\"M4 4h16v16H4z\"/></svg>";

class ResourceLoaderJuce : public TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        makeFolder("res");
        writeBytes("res/Rigvale.rsc", storedZip({ { "Dot.png", pngOf(juce::Colours::red) },
                                                  { "Twice.png", pngOf(juce::Colours::red) },
                                                  { "Shape.svg", svg },
                                                  { "Notes.txt", "plain words, no drawing" },
                                                  { "Folder/", "" },
                                                  { "Amp&CabViewDarkMode.png", pngOf(juce::Colours::green) },
                                                  { "Twice.png", pngOf(juce::Colours::blue) } }));
        loader = std::make_unique<RigvaleResourceLoader>(file("res"));
    }

    void TearDown() override
    {
        // The cache is keyed by the address of an entry's bytes; a later test's bytes may come at
        // the same address once this loader is gone (the product's bytes never go).
        loader.reset();
        juce::ImageCache::releaseUnusedImages();
        TemporaryFolderTest::TearDown();
    }

    juce::ScopedJuceInitialiser_GUI toolkit;
    std::unique_ptr<RigvaleResourceLoader> loader;
};
} // namespace

TEST_F(ResourceLoaderJuce, APictureIsDecodedOnceAndSharedOnRepeat)
{
    const juce::Image first = loader->findImage("Dot.png");
    const juce::Image second = loader->findImage("Dot.png");
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.getWidth(), 4);
    EXPECT_EQ(first.getPixelData(), second.getPixelData()); // the same pixels, not a copy
    EXPECT_EQ(first.getPixelAt(1, 1), juce::Colours::red);
    EXPECT_EQ(loader->findImage("Amp&CabViewDarkMode.png").getPixelAt(0, 0), juce::Colours::green);
    EXPECT_EQ(loader->findImage("Twice.png").getPixelAt(2, 2), juce::Colours::blue); // the later entry
}

TEST_F(ResourceLoaderJuce, EveryDrawableRequestMakesANewDrawing)
{
    const auto first = loader->findDrawable("Shape.svg");
    const auto second = loader->findDrawable("Shape.svg");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(dynamic_cast<juce::DrawableComposite*>(first.get()), nullptr); // an SVG drawing
    EXPECT_NE(dynamic_cast<juce::DrawableImage*>(loader->findDrawable("Dot.png").get()), nullptr);
}

TEST_F(ResourceLoaderJuce, NamesWithoutADecodableEntryGiveNothing)
{
    // Another letter case, a folder entry, a text that is no drawing, a name the archive lacks.
    for (const char* name : { "dot.png", "DOT.PNG", "Dot.PNG", "shape.svg", "Folder/", "Notes.txt", "Missing.png", "" })
    {
        EXPECT_TRUE(loader->findImage(name).isNull()) << name;
        EXPECT_EQ(loader->findDrawable(name), nullptr) << name;
    }
}

TEST_F(ResourceLoaderJuce, DeletingTheArchiveAfterTheFirstRequestChangesNothing)
{
    ASSERT_TRUE(loader->findImage("Dot.png").isValid());
    std::filesystem::remove(path("res/Rigvale.rsc"));
    EXPECT_TRUE(loader->findImage("Amp&CabViewDarkMode.png").isValid());
    EXPECT_NE(loader->findDrawable("Shape.svg"), nullptr);
}

TEST_F(ResourceLoaderJuce, ADamagedArchiveGivesNoPicturesAndNoCrash)
{
    const std::string whole = storedZip({ { "Dot.png", pngOf(juce::Colours::red, 64) }, { "Shape.svg", svg } });
    std::string brokenPicture = whole;
    brokenPicture[30 + 7 + 20] ^= 0x5a; // inside the PNG's bytes: its CRC no longer matches
    for (const std::string& damaged : { whole.substr(0, whole.size() / 2), whole.substr(0, whole.size() - 3), brokenPicture })
    {
        writeBytes("res/Rigvale.rsc", damaged);
        RigvaleResourceLoader fresh(file("res"));
        EXPECT_TRUE(fresh.findImage("Dot.png").isNull());
        EXPECT_EQ(fresh.findDrawable("Dot.png"), nullptr);
    }
}

TEST(ResourceLoaderTransform, HalfScaleIsAUniformHalfAboutTheOrigin)
{
    const juce::AffineTransform& half = halfScaleTransform();
    EXPECT_EQ(&half, &halfScaleTransform());
    for (float value : { half.mat00, half.mat11 })
        EXPECT_FLOAT_EQ(value, 0.5f);
    for (float value : { half.mat01, half.mat02, half.mat10, half.mat12 })
        EXPECT_FLOAT_EQ(value, 0.0f);
}

TEST(ResourceLoaderProduct, TheBuildsArchiveServesTheEditorsPictures)
{
    // The product's loader reads the archive that the build drew into its data root.
    setenv("RIGVALE_DATA_DIR", RIGVALE_BUILD_DATA_ROOT, 1);
    juce::ScopedJuceInitialiser_GUI toolkit;
    const juce::Image led = RigvaleResourceLoader::getImage("IndicatorRedLed.png");
    ASSERT_TRUE(led.isValid());
    EXPECT_EQ(led.getHeight() % 2, 0); // two frames
    EXPECT_NE(RigvaleResourceLoader::getDrawable("IconPower.svg"), nullptr);
    EXPECT_TRUE(RigvaleResourceLoader::getImage("iconpower.svg").isNull());
}
