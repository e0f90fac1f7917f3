/*
 * Answers the PackCatalogue calls by handing them to the profiles manager or, for ratings, to the
 * settings store, converting between the two string types on the way. The getters that take an
 * index check it first and give an empty or negative answer when it is out of range;
 * requestPackLoad and getPackBank pass it straight on.
 */
#include "Source/ui/browsers/juce_ext/ProfilesManagerCatalogue.h"

#include "Source/content/PackSettingsStore.h"
#include "Source/content/RigvaleProfilesManager.h"

namespace RigvaleBrowsers
{
namespace
{
Ostrum::String text(const juce::String& s) { return Ostrum::String::fromJuceString(s); }
} // namespace

ProfilesManagerCatalogue::ProfilesManagerCatalogue(RigvaleProfilesManager& profilesManager, PackSettingsStore& store)
    : profiles(profilesManager), ratings(store)
{
}

// With three packs 0 to 2 pass, while -1 and 3 fail. The callers test this before getReference,
// and && or ?: keeps a bad index from reaching it.
bool ProfilesManagerCatalogue::valid(int index) const { return index >= 0 && index < profiles.getPackCount(); }

bool ProfilesManagerCatalogue::scanSucceeded() const { return profiles.getScanResult().ok; }

int ProfilesManagerCatalogue::getPackCount() const { return profiles.getPackCount(); }

juce::String ProfilesManagerCatalogue::getPackName(int index) const
{
    return valid(index) ? profiles.getReference(index).name.toJuceString() : juce::String();
}

juce::String ProfilesManagerCatalogue::getPackInfo(int index) const
{
    return valid(index) ? profiles.getReference(index).info.toJuceString() : juce::String();
}

bool ProfilesManagerCatalogue::isAmpPack(int index) const
{
    return valid(index) && profiles.getReference(index).kind == RigvaleProfilesManager::Amp;
}

bool ProfilesManagerCatalogue::isIndexLoaded(int index) const
{
    // The acquire load pairs with a release store on a loading thread: whoever sees Loaded here
    // also sees what was written before it.
    return valid(index) && profiles.getReference(index).indexState.load(std::memory_order_acquire) == RigvaleProfilesManager::Loaded;
}

int ProfilesManagerCatalogue::getLoadState(int index) const
{
    // The manager's state is passed on as a plain number, so its states and the set that failed
    // belongs to must be numbered alike. A bad index reads as failed.
    return valid(index) ? static_cast<int>(profiles.getReference(index).state.load(std::memory_order_acquire)) : static_cast<int>(failed);
}

int ProfilesManagerCatalogue::findPackIndex(const juce::String& name) const { return profiles.findPackIndex(text(name)); }

void ProfilesManagerCatalogue::requestPackLoad(int index) { profiles.requestPackLoad(index); }

const Ostrum::ProgramBank& ProfilesManagerCatalogue::getPackBank(int index) { return profiles.getPackBank(index); }

int ProfilesManagerCatalogue::getRating(const juce::String& pack, const juce::String& preset) const
{
    return ratings.getProfileRating(text(pack), text(preset));
}

void ProfilesManagerCatalogue::setRating(const juce::String& pack, const juce::String& preset, int rating)
{
    ratings.setProfileRating(text(pack), text(preset), rating); // its outcome is not reported
}

} // namespace RigvaleBrowsers
