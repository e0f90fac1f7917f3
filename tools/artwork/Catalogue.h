#pragma once

// Every entry of the resource archive: its name, exactly as the views ask for it, and how its
// bytes are made. Each part of the generator adds its own entries.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace Artwork
{

class Catalogue
{
public:
    struct Entry
    {
        juce::String name;
        bool compress; // stored as is when the bytes are compressed already (PNG, JPEG)
        std::function<juce::MemoryBlock()> make;
    };

    void addPng(const juce::String& name, std::function<juce::Image()> draw);
    void addJpeg(const juce::String& name, std::function<juce::Image()> draw, float quality = 0.92f);
    void addText(const juce::String& name, std::function<juce::String()> text);

    const std::vector<Entry>& entries() const { return list; }

private:
    std::vector<Entry> list;
};

/** The parts of the archive. */
void addPedals(Catalogue& catalogue);
void addFilmStrips(Catalogue& catalogue);
void addFooterArtwork(Catalogue& catalogue);
void addAmplifierPages(Catalogue& catalogue);
void addPages(Catalogue& catalogue);
void addCapturePictures(Catalogue& catalogue);
void addIcons(Catalogue& catalogue);

/** The whole archive, in the order its entries are written. */
Catalogue fullCatalogue();

} // namespace Artwork
