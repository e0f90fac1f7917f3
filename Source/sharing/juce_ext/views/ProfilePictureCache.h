#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string>
#include <vector>

namespace Rigvale::Sharing
{

/** The folder of downloaded profile pictures: plain image files, one per picture address, with
    no index and no expiry. It lies in the user's own cache folder, so what one account on the
    machine stored never shows in another's, and each file is named after the picture's whole
    address (escaped so that no two addresses share a name), never after the name the service
    gives the picture: a user who names a picture like someone else's gets a file of their own.
    A file is only ever written whole, and only with bytes that decoded as an image. */
class ProfilePictureCache
{
public:
    /** Pictures larger than this are not taken. */
    static constexpr size_t maxPictureBytes = 2 * 1024 * 1024;

    /** "img_cache" in "Korvane/Korvane Rigvale Sola" of $XDG_CACHE_HOME (else ~/.cache). */
    static juce::File defaultFolder();

    /** A name the service gives a picture counts only when it is a plain file name: not empty, no
        separator, not "." or "..", no NUL. */
    static bool isPlainFileName(const std::string& name);

    /** The cache file of the picture in the folder, or none when the user has no picture (either
        text empty, the name not plain, or an address too long to name a file). */
    static std::optional<juce::File> fileFor(const juce::File& folder, const std::string& image, const std::string& imageUrl);

    /** The picture decoded from the bytes, or a null image when they are no image (or too many);
        a picture is then written to the target through a temporary file and a rename. */
    static juce::Image store(const juce::File& target, const std::vector<uint8_t>& bytes);
};

} // namespace Rigvale::Sharing
