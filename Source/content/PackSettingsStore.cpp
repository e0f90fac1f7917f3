#include "Source/content/PackSettingsStore.h"

#include "Source/content/SettingsFile.h"
#include "framework/application/PluginProperties.h"
#include "framework/application/ProgramFiles.h"
#include "framework/core/DirectoryIterator.h"
#include "framework/core/JsonMembers.h"

#include <utility>

using Ostrum::File;
using Ostrum::Result;
using Ostrum::String;
using Ostrum::Variant;

namespace
{
const char* const extension = "rvps";

const String& profileRatingsMemberName()
{
    static const String name = String::fromUTF8("Profile Ratings");
    return name;
}

Result success() { return Result(true, "OK"); }
} // namespace

const String& profileMemberName()
{
    static const String name = String::fromUTF8("profile");
    return name;
}

const String& ratingMemberName()
{
    static const String name = String::fromUTF8("rating");
    return name;
}

PackSettingsStore& PackSettingsStore::getInstance()
{
    static PackSettingsStore instance(PluginProperties::getPackSettingsFolder());
    return instance;
}

PackSettingsStore::PackSettingsStore(const File& packSettingsFolder) : folder(packSettingsFolder) { loadAll(); }

void PackSettingsStore::loadAll()
{
    if (folder.getFullPath().isEmpty() || !folder.exists())
        (void)folder.createDirectory();

    const String rvps = String::fromUTF8(extension);
    Ostrum::DirectoryIterator it(folder);
    while (it.hasNext())
    {
        const File entry = it.next();
        if (entry.isDirectory() || entry.getParentDirectory() != folder || !Ostrum::ProgramFiles::fileHasExtension(entry, rvps))
            continue;
        const String fileName = entry.getFileName();
        const String pack = fileName.substring(0, fileName.lastIndexOfCharacter('.'));
        if (!pack.isEmpty())
            (void)loadPackSettings(pack);
    }
}

Result PackSettingsStore::getPackSettingsFile(const String& pack, File& file) const
{
    file = File();
    const String fileName = pack.concatenateUTF8(".").concatenateUTF8(extension);
    // The name must already be a file name of its own; it is never changed into another one, which
    // could be the name of a different pack.
    if (pack.isEmpty() || !(Ostrum::legaliseFileName(fileName) == fileName))
        return Result(false, String::fromUTF8("Pack name cannot be used as a file name: ").concatenate(pack));
    return Ostrum::joinConfined(folder, fileName, file);
}

int32_t PackSettingsStore::getProfileRating(const String& pack, const String& profile) const
{
    const auto* packEntry = ratings.findEntry(pack);
    if (packEntry == nullptr)
        return 0;
    const auto* profileEntry = packEntry->value.findEntry(profile);
    return profileEntry != nullptr ? profileEntry->value : 0;
}

PackSettingsStore::ProfileRatings& PackSettingsStore::ratingsOf(const String& pack)
{
    if (ProfileRatings* existing = ratings.get(pack))
        return *existing;
    ratings.set(pack, ProfileRatings());
    return *ratings.get(pack);
}

Result PackSettingsStore::setProfileRating(const String& pack, const String& profile, int value)
{
    ProfileRatings& profiles = ratingsOf(pack);
    if (value != 0)
        profiles.set(profile, value);
    else
        profiles.remove(profile);
    return savePackSettings(pack);
}

Result PackSettingsStore::loadPackSettings(const String& pack)
{
    File file;
    if (!getPackSettingsFile(pack, file).ok || !file.exists())
        return Result(false, "File doesn't exist");

    Variant root;
    const Result parsed = SettingsFile::readRoot(file, root);
    if (!parsed.ok)
        return parsed;
    const Variant* member = nullptr;
    const Result found = SettingsFile::findMember(root, profileRatingsMemberName(), Variant::arrayKind, member);
    if (!found.ok)
        return found;
    return ratingsFromVariant(*member, pack);
}

Result PackSettingsStore::savePackSettings(const String& pack)
{
    File file;
    const Result named = getPackSettingsFile(pack, file);
    if (!named.ok)
        return named;
    if (!file.exists())
        (void)file.create();

    Variant list = Variant::makeEmpty(Variant::arrayKind);
    (void)ratingsToVariant(list, pack);
    return SettingsFile::replaceMember(file, profileRatingsMemberName(), std::move(list), "Error parsing pack settings file");
}

Result PackSettingsStore::ratingsToVariant(Variant& v, const String& pack) const
{
    Ostrum::VariantArray* elements = v.getArray();
    if (elements == nullptr)
        return Result(false, "Supplied Variant object must be of type Array");
    if (!elements->isEmpty())
        return Result(false, "Supplied Variant array must be empty");

    const auto* packEntry = ratings.findEntry(pack);
    if (packEntry == nullptr)
        return success();
    packEntry->value.forEachEntry([elements](const ProfileRatings::Entry& entry) {
        Variant element = Variant::makeEmpty(Variant::objectKind);
        element.getObject()->setProperty(profileMemberName(), Variant::fromString(entry.key));
        element.getObject()->setProperty(ratingMemberName(), Variant(entry.value));
        elements->add(element);
    });
    return success();
}

Result PackSettingsStore::ratingsFromVariant(const Variant& v, const String& pack)
{
    const Ostrum::VariantArray* elements = v.getArray();
    if (elements == nullptr)
        return Result(false, "Supplied Variant object must be of type Array");

    ProfileRatings& profiles = ratingsOf(pack);
    bool allValid = true;
    for (int i = 0; i < elements->getCount(); ++i)
    {
        const Variant& element = (*elements)[i];
        const Variant& profile = Ostrum::jsonMember(element, profileMemberName());
        const Variant& rating = Ostrum::jsonMember(element, ratingMemberName());
        if (!profile.isString() || profile.getString().isNull() || !rating.isInt())
        {
            allValid = false;
            continue;
        }
        profiles.set(profile.getString(), rating.getInt());
    }
    return allValid ? success() : Result(false, "Supplied Variant format is not valid");
}
