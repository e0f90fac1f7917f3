/*
 * Fills the gaps in a run's JSON settings in place, then extracts the resume state and stopping
 * criteria from them. Completion keeps keys that are already present, and can throw after it has
 * written some. Reading leaves its arguments untouched and returns a new state, so a bad value
 * there costs the caller nothing.
 */
#include "Source/neural_mimeon/training/TrainingSettings.h"

#include <sstream>
#include <stdexcept>

namespace Ostrum
{

uint64_t segmentLengthForRate(int32_t sampleRate) noexcept
{
    const double length = static_cast<double>(sampleRate) / 48000.0 * 8192.0;
    // The fraction is cut off: 44100 gives 7526.4, so 7526. A zero or negative rate gives 0,
    // because converting a negative double to an unsigned type is undefined.
    return length > 0.0 ? static_cast<uint64_t>(length) : 0;
}

void completeTrainingSettings(nlohmann::json& settings, uint64_t& segmentLength)
{
    if (!settings.contains("architecture"))
        settings["architecture"] = "WaveNet";
    if (settings.contains("samplerate"))
        segmentLength = segmentLengthForRate(settings["samplerate"].get<int32_t>());
    if (!settings.contains("config"))
    {
        // A present "config" wins, so "predefined_config" is not even read then.
        const int32_t index =
            settings.contains("predefined_config") ? predefinedConfigIndex(settings["predefined_config"].get<std::string>()) : 2;
        settings["config"] = predefinedConfigJson(index);
    }
}

TrainingRunState readRunState(const nlohmann::json& settings, const StoppingCriteria& criteria)
{
    TrainingRunState state;
    state.criteria = criteria;
    if (settings.contains("random_state"))
    {
        // The generator's own reading: 624 words, then its position at the end of the state, so
        // the next draw regenerates the state first.
        std::istringstream words(settings["random_state"].get<std::string>());
        std::mt19937 generator;
        words >> generator;
        if (words.fail())
            throw std::invalid_argument("input stream corrupted");
        // Stays empty without "random_state", which tells the caller that no generator was
        // restored.
        state.shuffleGenerator = generator;
    }
    state.epochs = settings.contains("epochs") ? settings["epochs"].get<uint64_t>() : 0;
    // The mere presence of this key shuts out the predefined scenario: if it holds null, say, the
    // criteria stay as passed in. Within an object, each absent limit keeps its passed value.
    if (settings.contains("override_stopping_criteria"))
    {
        const nlohmann::json& overrides = settings["override_stopping_criteria"];
        if (overrides.is_object())
        {
            if (overrides.contains("minimum_epochs"))
                state.criteria.minimumEpochs = overrides["minimum_epochs"].get<uint64_t>();
            if (overrides.contains("maximum_epochs"))
                state.criteria.maximumEpochs = overrides["maximum_epochs"].get<uint64_t>();
            if (overrides.contains("minimum_validation_loss"))
                state.criteria.minimumValidationLoss = overrides["minimum_validation_loss"].get<double>();
        }
    }
    else if (settings.contains("predefined_stopping_criteria"))
        applyStoppingScenario(settings["predefined_stopping_criteria"].get<std::string>(), state.criteria);
    return state;
}

} // namespace Ostrum
