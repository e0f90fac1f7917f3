/*
 * Paints components into images, reads single pixels back and writes the images as PNG files. The
 * scale given to pixelAt must be the one the snapshot was taken at.
 */
#include "tests/ui/harness/Snapshots.h"

#include <cmath>

namespace UiHarness
{

juce::Image snapshot(juce::Component& component, float scale)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, scale);
}

juce::Colour pixelAt(const juce::Image& picture, juce::Point<int> componentPoint, float scale)
{
    // Aims at the middle of the component's pixel: 10 at scale 1.25 gives 10.5 * 1.25 = 13.125, so
    // 13.
    const int x = static_cast<int>(std::floor((static_cast<float>(componentPoint.x) + 0.5f) * scale));
    const int y = static_cast<int>(std::floor((static_cast<float>(componentPoint.y) + 0.5f) * scale));
    return picture.getPixelAt(x, y);
}

bool writePng(const juce::Image& picture, const juce::File& file)
{
    if (picture.isNull() || !file.getParentDirectory().createDirectory())
        return false;
    // An existing file would be appended to, not replaced.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(picture, out);
}

juce::File snapshotFolder()
{
    const juce::String chosen = juce::SystemStats::getEnvironmentVariable("RIGVALE_SNAPSHOT_DIR", {});
    // A relative path is taken from the working directory, while an absolute one is used as it
    // stands.
    if (chosen.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile(chosen);
    return juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("rigvale-snapshots");
}

} // namespace UiHarness
