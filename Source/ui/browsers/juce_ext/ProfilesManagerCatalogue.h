/*
 * Lets code that knows only PackCatalogue list packs, start loads and rate presets, with no
 * knowledge of the two content classes behind it.
 */
#pragma once

// The installed packs of the profiles manager, with the ratings of the pack settings store.

#include "Source/ui/browsers/juce_ext/PackCatalogue.h"

// Declared only, since references need no more; the full headers are included by the
// implementation.
class RigvaleProfilesManager;
class PackSettingsStore;

namespace RigvaleBrowsers
{

class ProfilesManagerCatalogue : public PackCatalogue
{
public:
    ProfilesManagerCatalogue(RigvaleProfilesManager& profiles, PackSettingsStore& ratings);

    bool scanSucceeded() const override;
    int getPackCount() const override;
    juce::String getPackName(int index) const override;
    juce::String getPackInfo(int index) const override;
    bool isAmpPack(int index) const override;
    bool isIndexLoaded(int index) const override;
    int getLoadState(int index) const override;
    int findPackIndex(const juce::String& name) const override;
    void requestPackLoad(int index) override;
    const Ostrum::ProgramBank& getPackBank(int index) override;
    int getRating(const juce::String& pack, const juce::String& preset) const override;
    void setRating(const juce::String& pack, const juce::String& preset, int rating) override;

private:
    // The range test the getters run before they touch a pack.
    bool valid(int index) const;

    // Both objects are borrowed, not owned, and must outlive this catalogue.
    RigvaleProfilesManager& profiles;
    PackSettingsStore& ratings;
};

} // namespace RigvaleBrowsers
