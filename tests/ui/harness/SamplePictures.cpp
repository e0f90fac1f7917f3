/*
 * Paints a gradient picture with a white disc in memory, and stores a picture as a PNG file.
 */
#include "tests/ui/harness/SamplePictures.h"

namespace UiHarness
{

juce::Image samplePortrait(int width, int height)
{
    juce::Image picture(juce::Image::RGB, width, height, true);
    juce::Graphics g(picture);
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2196f5), w / 8.0f, 0.0f, juce::Colour(0xff43fe65), w * 7.0f / 8.0f, h, false));
    g.fillAll();
    g.setColour(juce::Colours::white);
    // The disc's diameter follows the shorter side: 400 x 300 gives 0.4 * 300 = 120 pixels,
    // centred on (200, 150).
    const float side = std::min(w, h) * 0.4f;
    g.fillEllipse(juce::Rectangle<float>(side, side).withCentre({ w / 2.0f, h / 2.0f }));
    return picture;
}

bool writePortraitFile(const juce::Image& picture, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so an old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(picture, out);
}

} // namespace UiHarness
