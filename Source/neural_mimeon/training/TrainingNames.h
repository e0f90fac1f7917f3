#pragma once

// The names a training run is started with: its network configuration, by index into the
// predefined training architectures, and its stopping scenario. The training settings and the
// cloud service know them by these exact texts.

#include "Source/content/StartupNameLists.h"

#include <cstdint>

namespace Ostrum
{

/** The configuration a capture starts with. */
inline constexpr int32_t standardConfigIndex = 2;

/** The identifier of a configuration index; an index outside the table names the standard one. */
constexpr const char* predefinedConfigName(int32_t index) noexcept
{
    const auto& ids = RigvaleNameLists::trainingArchitectureIds;
    return index >= 0 && index < static_cast<int32_t>(ids.size()) ? ids[static_cast<size_t>(index)] : ids[standardConfigIndex];
}

/** Fifty epochs (the "Default" training mode), 170 epochs ("Advanced"), and the one scenario a
    cloud run takes. */
inline constexpr const char* stoppingScenarioAlways50 = "ESC_SCENARIO_ALWAYS_50";
inline constexpr const char* stoppingScenarioAlways170 = "ESC_SCENARIO_ALWAYS_170";
inline constexpr const char* stoppingScenarioCloud = "ESC_SCENARIO_1";

} // namespace Ostrum
