#pragma once

// The training settings: the one JSON object that describes a run (the network, the segment
// length by the sample rate, the stopping criteria) and can resume one (weights, optimiser
// moments, the shuffle generator's state, the epochs done). Every key is optional.
//
// The session reads them in two halves around building its engine: completeTrainingSettings
// fills in what the engine needs ("architecture", "config") and the segment length, then the
// engine is built from the completed object, then readRunState takes what the session keeps. A
// value of the wrong JSON type raises the JSON library's type error at the point where it is
// read.

#include "Source/neural_mimeon/training/TrainingConfigurations.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <random>

namespace Ostrum
{

/** The segment length of a rate: 8192 output samples at 48 kHz, in proportion elsewhere. */
uint64_t segmentLengthForRate(int32_t sampleRate) noexcept;

/** Sets "architecture" ("WaveNet") and "config" (the named predefined configuration, the
    standard one for an absent or unknown name) when absent, and the segment length when
    "samplerate" is present. */
void completeTrainingSettings(nlohmann::json& settings, uint64_t& segmentLength);

/** What the session keeps of a run's settings. */
struct TrainingRunState
{
    std::optional<std::mt19937> shuffleGenerator; ///< from "random_state"
    uint64_t epochs = 0;
    StoppingCriteria criteria;
};

/** Reads "random_state", "epochs" and the stopping criteria, starting from the criteria given.
    A "random_state" that does not hold 624 numbers raises std::invalid_argument("input stream
    corrupted"). */
TrainingRunState readRunState(const nlohmann::json& settings, const StoppingCriteria& criteria);

} // namespace Ostrum
