#pragma once

// The installed packs as the preset browser and the pack list read them: the list, each pack's
// load state and bank, and the ratings the user gave its presets. The profiles manager and the
// pack settings store answer (ProfilesManagerCatalogue); tests answer with a stand-in whose
// packs step through their load states as the test says.

#include "framework/application/ProgramBank.h"

#include <juce_core/juce_core.h>

namespace RigvaleBrowsers
{

class PackCatalogue
{
public:
    /** The profiles manager's load states. */
    enum LoadState
    {
        idle = 0,
        loading = 1,
        loaded = 2,
        failed = 3,
        filesMissing = 4,
        needsNewerVersion = 5
    };

    virtual ~PackCatalogue() = default;

    /** False until the packs folder has been scanned, and when it is missing. */
    virtual bool scanSucceeded() const = 0;

    virtual int getPackCount() const = 0;
    virtual juce::String getPackName(int index) const = 0;
    virtual juce::String getPackInfo(int index) const = 0;
    virtual bool isAmpPack(int index) const = 0;
    virtual bool isIndexLoaded(int index) const = 0;
    virtual int getLoadState(int index) const = 0;

    /** The pack of exactly that name, -1 when none. */
    virtual int findPackIndex(const juce::String& name) const = 0;

    /** Starts loading the pack unless it is loaded or loading; returns at once. */
    virtual void requestPackLoad(int index) = 0;

    /** The pack's bank (loaded first when it is not). */
    virtual const Ostrum::ProgramBank& getPackBank(int index) = 0;

    /** The user's rating of a pack preset, 0 when none; a rating of 0 erases it. */
    virtual int getRating(const juce::String& pack, const juce::String& preset) const = 0;
    virtual void setRating(const juce::String& pack, const juce::String& preset, int rating) = 0;
};

} // namespace RigvaleBrowsers
