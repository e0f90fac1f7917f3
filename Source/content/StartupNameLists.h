#pragma once

// Vocabulary that the capture trainer and several views share: the predefined training
// architectures, the column titles of the two browsers and the step labels of the capture wizard.
// The lists are constant arrays (and, for the toolkit's string arrays, function-local statics in
// juce_ext), so a reader in any file sees them complete whatever the order in which the module's
// files are initialised.

#include <array>
#include <cstring>

namespace RigvaleNameLists
{

/** The predefined training architectures, by the number of their configuration (one index for
    both lists). */
inline constexpr std::array<const char*, 11> trainingArchitectureIds{
    "EWA_FEATHER", "EWA_LIGHT",        "EWA_STANDARD", "EWA_STANDARD_WITH_IR",     "EWA_STANDARD_WITH_LONG_IR",         "EWA_LONG",
    "EWA_HEAVY",   "EWA_LONGANDHEAVY", "EWA_DEEP",     "EWA_STANDARD_WITH_PRE_IR", "EWA_STANDARD_WITH_PRE_AND_POST_IR",
};

inline constexpr std::array<const char*, 11> trainingArchitectureNames{
    "Feather", "Light",          "Standard", "Standard with IR",     "Standard with Long IR",         "Long",
    "Heavy",   "Long and Heavy", "Deep",     "Standard with Pre IR", "Standard with Pre and Post IR",
};

/** The index of the architecture whose identifier is exactly the text (case-sensitive, the first
    match in index order), or -1 when none is. */
inline int findTrainingArchitecture(const char* identifier)
{
    if (identifier == nullptr)
        return -1;
    for (size_t i = 0; i < trainingArchitectureIds.size(); ++i)
        if (std::strcmp(trainingArchitectureIds[i], identifier) == 0)
            return static_cast<int>(i);
    return -1;
}

/** Column titles by column id: the title of column n is at position n - 1. */
inline constexpr std::array<const char*, 14> presetBrowserColumns{
    "Preset", "Pack",  "Artist",     "Amplifier", "Cabinet",    "Microphone", "Guitar",
    "Pickup", "Notes", "Instrument", "Gain Type", "Gain Level", "Stomp",      "My Rating",
};

inline constexpr std::array<const char*, 11> traceBrowserColumns{
    "Trace Name", "Folder", "User", "Trace Type", "Instrument", "Amplifier", "Cabinet", "Microphone", "Stomp", "Gain Type", "Notes",
};

/** The capture wizard's step labels, one per page: the full flow and the short flow (welcome,
    settings and save pages only). */
inline constexpr std::array<const char*, 5> mimeonWizardSteps{ "Welcome", "Setup", "Tracing", "Settings", "Save" };
inline constexpr std::array<const char*, 3> mimeonWizardShortSteps{ "Type", "Settings", "Info" };

} // namespace RigvaleNameLists
