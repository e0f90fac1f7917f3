#pragma once

// The linear part of a power amplifier as a unit of its own: the resonance and presence network
// followed by an output level. The neural trace player adds it after a captured amplifier, which
// already holds the valves' non-linearity.
//
// Threads: setParameter may run on the thread that routes parameter changes while the audio
// thread processes; it stores a smoother target or the level (single atomic stores) and leaves
// every redesign to the audio thread. Rate changes and reset belong to the owner's configuration.

#include "Source/amp/DefaultPowerFilter.h"
#include "framework/application/units/AudioComponent.h"

#include <atomic>

namespace Ostrum
{

// The interface the player drives.
class RigvalePowerampFilterOnlyModel : public AudioComponent
{
public:
    using AudioComponent::AudioComponent;

    // n doubles from in into out; the two may be the same buffer.
    virtual void process(const double* in, double* out, int n) = 0;

    // A normalised value (0..1) of one of the model's parameters; unknown indices are ignored.
    virtual void setParameter(int index, float value) = 0;
};

class DefaultPowerampFilterOnly : public RigvalePowerampFilterOnlyModel
{
public:
    enum Parameter
    {
        resonanceParameter = 0,
        presenceParameter = 1,
        levelParameter = 2
    };

    explicit DefaultPowerampFilterOnly(float rate);

    void process(const double* in, double* out, int n) override;
    void setParameter(int index, float value) override;

    double getLevel() const noexcept { return level.load(std::memory_order_relaxed); }
    const FilterParameterChangeSmoother<double, DefaultPowerFilter>& getFilter() const noexcept { return filter; }

protected:
    void onSampleRate(float newRate) override;
    void onReset() override;

private:
    FilterParameterChangeSmoother<double, DefaultPowerFilter> filter;
    std::atomic<double> level{ 1.0 };
};

} // namespace Ostrum
