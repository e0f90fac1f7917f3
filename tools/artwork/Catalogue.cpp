/*
 * Collects named entries whose bytes are made only when an entry's make function is called. Adding
 * an entry draws nothing: each add method wraps the given function in a lambda that later runs it
 * and packs the result into a memory block. Picture entries are marked as not to be compressed,
 * text entries as to be compressed.
 */
#include "tools/artwork/Catalogue.h"

namespace Artwork
{
namespace
{
juce::MemoryBlock encode(const juce::Image& image, juce::ImageFileFormat& format)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out(bytes, false);
    format.writeImageToStream(image, out);
    // The stream may reserve more room than it has written; flushing trims the block to the
    // written size before it is returned.
    out.flush();
    return bytes;
}
} // namespace

void Catalogue::addPng(const juce::String& name, std::function<juce::Image()> draw)
{
    list.push_back({ name, false, [draw] {
                        juce::PNGImageFormat png;
                        return encode(draw(), png);
                    } });
}

void Catalogue::addJpeg(const juce::String& name, std::function<juce::Image()> draw, float quality)
{
    list.push_back({ name, false, [draw, quality] {
                        juce::JPEGImageFormat jpeg;
                        jpeg.setQuality(quality);
                        // JPEG has no transparency: the picture is drawn opaque.
                        return encode(draw().convertedToFormat(juce::Image::RGB), jpeg);
                    } });
}

void Catalogue::addText(const juce::String& name, std::function<juce::String()> text)
{
    list.push_back({ name, true, [text] {
                        const juce::String t = text();
                        // The byte count leaves out the terminating zero, so the entry holds the
                        // text alone.
                        return juce::MemoryBlock(t.toRawUTF8(), t.getNumBytesAsUTF8());
                    } });
}

Catalogue fullCatalogue()
{
    Catalogue catalogue;
    addPages(catalogue);
    addAmplifierPages(catalogue);
    addPedals(catalogue);
    addFilmStrips(catalogue);
    addFooterArtwork(catalogue);
    addCapturePictures(catalogue);
    addIcons(catalogue);
    return catalogue;
}

} // namespace Artwork
