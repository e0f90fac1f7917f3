#pragma once

#include "framework/core/File.h"

#include <memory>

/** A decoded pack picture. The toolkit side decodes and draws pictures (juce_ext); the profiles
    manager only holds them, so that it stays free of the toolkit. */
class PackPicture
{
public:
    virtual ~PackPicture() = default;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
};

/** Turns a picture file into a picture. */
class PackPictureDecoder
{
public:
    virtual ~PackPictureDecoder() = default;

    /** The picture of the file, or null when it cannot be read or no image format recognises it
        (which is not an error: the pack then has no picture). Called on whatever thread builds
        the profiles manager. */
    virtual std::shared_ptr<const PackPicture> decode(const Ostrum::File& file) const = 0;
};
