#pragma once

#include "Source/content/PackPicture.h"
#include "Source/content/RigvaleProfilesManager.h"

#include <juce_graphics/juce_graphics.h>

/** A pack picture as the toolkit draws it. */
class JucePackPicture : public PackPicture
{
public:
    explicit JucePackPicture(const juce::Image& decoded) : image(decoded) {}

    int getWidth() const override { return image.getWidth(); }
    int getHeight() const override { return image.getHeight(); }

    const juce::Image image;
};

/** Decodes a picture file with the first of the toolkit's image formats that recognises it. */
class JucePackPictureDecoder : public PackPictureDecoder
{
public:
    std::shared_ptr<const PackPicture> decode(const Ostrum::File& file) const override;
};

/** The picture of a pack; a null image when the pack has none. */
juce::Image getPackImage(const RigvaleProfilesManager::ProgramBankReference& reference);
