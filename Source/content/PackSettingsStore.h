#pragma once

#include "framework/core/File.h"
#include "framework/core/HashMap.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/Uncopyable.h"
#include "framework/core/Variant.h"

#include <cstdint>

/** The member names "profile" and "rating" of a rating entry. */
const Ostrum::String& profileMemberName();
const Ostrum::String& ratingMemberName();

/** The user's own ratings of the presets (profiles) of the installed packs: per pack a map from
    profile name to rating, and on disk one JSON file per pack, "<pack>.rvps" in the "Pack
    Settings" folder:

        { "Profile Ratings" : [ { "profile" : "Warm Clean", "rating" : 5 }, ... ] }

    Every file is read once, when the store is built; every change of a rating rewrites that
    pack's file at once. Other members of a file stay as they are. Names are compared byte for
    byte, so they are case-sensitive; a profile without an entry has the rating 0.

    A pack name is only ever used as a file name inside the folder: a name that could not be one
    as it stands (a separator, a leading dot, a control character, too long) keeps its ratings in
    memory but has no file, so nothing is ever written elsewhere.

    The store is used on the message thread (the preset browser); a lookup does no file access. */
class PackSettingsStore : private Ostrum::Uncopyable
{
public:
    /** The product's store, on the "Pack Settings" folder in the user's Documents folder; built
        (and every file read) on first use. */
    static PackSettingsStore& getInstance();

    /** A store on the given folder: creates it when it is missing and loads every pack settings
        file in it. */
    explicit PackSettingsStore(const Ostrum::File& packSettingsFolder);

    /** The rating, 0 when the pack or the profile has no entry. */
    int32_t getProfileRating(const Ostrum::String& pack, const Ostrum::String& profile) const;

    /** Stores a non-zero rating or erases the entry for 0, then rewrites the pack's file (also when
        the pack had no file: clearing then gives an empty "Profile Ratings"). */
    Ostrum::Result setProfileRating(const Ostrum::String& pack, const Ostrum::String& profile, int value);

    /** Merges the ratings of the pack's file into the store. */
    Ostrum::Result loadPackSettings(const Ostrum::String& pack);

    /** Rewrites the "Profile Ratings" member of the pack's file from the store; a file that is not
        valid JSON is never overwritten ("Error parsing pack settings file"). */
    Ostrum::Result savePackSettings(const Ostrum::String& pack);

    /** Appends one object per rated profile of the pack to an empty array. */
    Ostrum::Result ratingsToVariant(Ostrum::Variant& v, const Ostrum::String& pack) const;

    /** Sets the pack's entries from a "Profile Ratings" array; a later entry of the same profile
        wins. A malformed element is passed over and the others are still taken (the result then
        says "Supplied Variant format is not valid"), so the next rewrite keeps every valid rating. */
    Ostrum::Result ratingsFromVariant(const Ostrum::Variant& v, const Ostrum::String& pack);

    /** The file of a pack inside the folder; fails for a name that cannot be a file name there. */
    Ostrum::Result getPackSettingsFile(const Ostrum::String& pack, Ostrum::File& file) const;

    const Ostrum::File& getFolder() const noexcept { return folder; }

private:
    using ProfileRatings = Ostrum::HashMap<Ostrum::String, int32_t>;

    void loadAll();
    ProfileRatings& ratingsOf(const Ostrum::String& pack);

    Ostrum::HashMap<Ostrum::String, ProfileRatings> ratings;
    const Ostrum::File folder;
};
