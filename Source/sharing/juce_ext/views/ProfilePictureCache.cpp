/*
 * Maps a picture's address to a file in the user's cache folder and fills that file from
 * downloaded bytes. Callers ask fileFor for the path first, look for the file themselves, and pass
 * freshly fetched bytes to store. Nothing here downloads, and no state is kept between calls.
 */
#include "Source/sharing/juce_ext/views/ProfilePictureCache.h"

namespace Rigvale::Sharing
{

namespace
{

// Longer escaped addresses would not fit a file name on common file systems.
constexpr int maxFileNameLength = 240;

bool keepsItsCharacter(char c) { return juce::CharacterFunctions::isLetterOrDigit(c) || c == '-' || c == '_' || c == '.'; }

} // namespace

juce::File ProfilePictureCache::defaultFolder()
{
    // A relative or unset value falls back to ~/.cache, since juce::File needs an absolute path.
    const juce::String cacheHome = juce::SystemStats::getEnvironmentVariable("XDG_CACHE_HOME", {});
    const juce::File root = cacheHome.startsWithChar('/')
                                ? juce::File(cacheHome)
                                : juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".cache");
    return root.getChildFile("Korvane").getChildFile("Korvane Rigvale Sola").getChildFile("img_cache");
}

bool ProfilePictureCache::isPlainFileName(const std::string& name)
{
    // The explicit length 3 keeps the NUL in the set; without it the string would end after the
    // backslash.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::optional<juce::File> ProfilePictureCache::fileFor(const juce::File& folder, const std::string& image, const std::string& imageUrl)
{
    if (imageUrl.empty() || !isPlainFileName(image))
        return std::nullopt;
    // Every character but letters, digits and "-_." becomes "%XX", "%" included, so the escaping
    // can be undone and two addresses never meet in one file.
    juce::String name;
    // "a/b" becomes "a%2fb". The cast through unsigned char keeps a byte such as 0xc3 at two
    // digits; sign-extended it would give eight.
    for (const char c : imageUrl)
        name << (keepsItsCharacter(c)
                     ? juce::String::charToString(c)
                     : "%" + juce::String::toHexString(static_cast<int>(static_cast<unsigned char>(c))).paddedLeft('0', 2));
    if (name.length() > maxFileNameLength)
        return std::nullopt;
    return folder.getChildFile(name);
}

juce::Image ProfilePictureCache::store(const juce::File& target, const std::vector<uint8_t>& bytes)
{
    if (bytes.empty() || bytes.size() > maxPictureBytes)
        return {};
    juce::Image picture = juce::ImageFileFormat::loadFrom(bytes.data(), bytes.size());
    if (!picture.isValid())
        return {};
    target.getParentDirectory().createDirectory();
    juce::TemporaryFile temporary(target);
    if (temporary.getFile().replaceWithData(bytes.data(), bytes.size()))
        temporary.overwriteTargetFileWithTemporary();
    // A failed write still returns the picture; without a file, the next lookup simply misses
    // again.
    return picture;
}

} // namespace Rigvale::Sharing
