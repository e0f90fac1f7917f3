#pragma once

// The names a training run is started with: the eleven predefined network configurations, by
// index, and the stopping scenarios. The training settings and the cloud service know them by
// these exact texts.

#include <array>
#include <cstdint>

namespace Ostrum
{

inline constexpr std::array<const char*, 11> predefinedConfigNames = {
    "EWA_FEATHER", "EWA_LIGHT",        "EWA_STANDARD", "EWA_STANDARD_WITH_IR",     "EWA_STANDARD_WITH_LONG_IR",         "EWA_LONG",
    "EWA_HEAVY",   "EWA_LONGANDHEAVY", "EWA_DEEP",     "EWA_STANDARD_WITH_PRE_IR", "EWA_STANDARD_WITH_PRE_AND_POST_IR",
};

/** The configuration a capture starts with. */
inline constexpr int32_t standardConfigIndex = 2;

/** The name of a configuration index; an index outside the table names the standard one. */
constexpr const char* predefinedConfigName(int32_t index) noexcept
{
    return index >= 0 && index < static_cast<int32_t>(predefinedConfigNames.size()) ? predefinedConfigNames[static_cast<size_t>(index)]
                                                                                    : predefinedConfigNames[standardConfigIndex];
}

/** Fifty epochs (the "Default" training mode), 170 epochs ("Advanced"), and the one scenario a
    cloud run takes. */
inline constexpr const char* stoppingScenarioAlways50 = "ESC_SCENARIO_ALWAYS_50";
inline constexpr const char* stoppingScenarioAlways170 = "ESC_SCENARIO_ALWAYS_170";
inline constexpr const char* stoppingScenarioCloud = "ESC_SCENARIO_1";

} // namespace Ostrum
