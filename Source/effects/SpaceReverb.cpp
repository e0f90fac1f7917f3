#include "Source/effects/SpaceReverb.h"

namespace Ostrum
{

namespace
{

struct Declaration
{
    const char* name;
    float defaultValue, start, end;
};

// Parameters 1 to 22, in index order; all linear.
constexpr Declaration linearParameters[] = {
    { "Dry Level", 1.0f, 0.0f, 1.0f },     { "Wet Level", 0.5f, 0.0f, 2.0f },
    { "Pre Delay", 0.1f, 0.0f, 200.0f },   { "Early Reflections", 0.0f, 0.0f, 1.0f },
    { "Bandwidth", 1.0f, 0.01f, 0.999f },  { "Regeneration", 0.344f, 0.0f, 3.4f },
    { "Decay1", 0.938f, 0.0f, 1.0f },      { "Decay2", 0.844f, 0.0f, 1.0f },
    { "Decay3", 0.906f, 0.0f, 1.0f },      { "Decay Diffusion", 0.406f, 0.0f, 1.0f },
    { "Damping", 0.688f, 0.0f, 1.0f },     { "Diffusion1", 0.312f, 0.0f, 1.0f },
    { "Diffusion2", 0.375f, 0.0f, 1.0f },  { "Definition", 0.25f, 0.0f, 1.0f },
    { "Chorus1", 0.219f, 0.0f, 1.0f },     { "Chorus2", 0.812f, 0.0f, 1.0f },
    { "Mod. Factor", 0.25f, 0.0f, 1.0f },  { "Mod. Speed", 0.25f, 0.0f, 1.0f },
    { "Shim. Factor", 0.25f, 0.0f, 1.0f }, { "Shim. Pre Delay", 0.25f, 0.0f, 2000.0f },
    { "Shim. Mode", 0.0f, 0.0f, 1.0f },    { "Output Nodes", 0.0f, 0.0f, 1.0f },
};

} // namespace

SpaceReverbV1::SpaceReverbV1(const String& name, float rate)
    : ReverbUnit(name, parameterCount, rate), engine(NestedReverbSettings::space(), rate)
{
    // The tank only makes reverberation; the unit mixes the dry signal itself.
    engine.setParameter(Engine::dryParameter, 0.0);
    engine.setParameter(Engine::wetParameter, 1.0);

    int index = dryLevelParameter;
    for (const Declaration& d : linearParameters)
        declareParameter(index++, String::fromUTF8(d.name), d.defaultValue, ParameterRange(d.start, d.end));
    declareFrameParameters(hpfFrequencyParameter, lpfFrequencyParameter, preModulationRateParameter, preModulationDepthParameter,
                           tailSpilloverParameter, "Pre Modulation Rate", "Pre Modulation Depth");

    applyAllParameters();
    applySettingsNow();
}

double SpaceReverbSettings::*SpaceReverbV1::engineField(int id) noexcept
{
    using S = SpaceReverbSettings;
    static constexpr double S::*fields[engineValueCount] = {
        &S::preDelayMs,       &S::earlyReflections, &S::bandwidth,     &S::regeneration,    &S::decay1,      &S::decay2,      &S::decay3,
        &S::decayDiffusion,   &S::damping,          &S::diffusion1,    &S::diffusion2,      &S::definition,  &S::chorus1,     &S::chorus2,
        &S::modulationFactor, &S::modulationSpeed,  &S::shimmerFactor, &S::shimmerWindowMs, &S::shimmerMode, &S::outputNodes,
    };
    return fields[id];
}

void SpaceReverbV1::parameterChanged(int index, float value)
{
    using Delay = FilteredPingPongDelayEffect<double>;
    const auto real = [&] { return static_cast<double>(realValue(index, value)); };
    switch (index)
    {
        case statusParameter: switchStatus(value); break;
        case dryLevelParameter: write(&SpaceReverbSettings::dryGain, real()); break;
        case wetLevelParameter: write(&SpaceReverbSettings::wetGain, real()); break;
        case outputNodesParameter: write(engineField(Engine::outputNodesParameter), static_cast<double>(value)); break;
        case hpfFrequencyParameter: write(&SpaceReverbSettings::highPassHz, static_cast<float>(real())); break;
        case lpfFrequencyParameter: write(&SpaceReverbSettings::lowPassHz, static_cast<float>(real())); break;
        case preModulationRateParameter: setPreStageParameter(Delay::modulationRateParameter, value); break;
        case preModulationDepthParameter: setPreStageParameter(Delay::modulationDepthParameter, value); break;
        case tailSpilloverParameter: write(&SpaceReverbSettings::tailSpillover, value >= 0.5f); break;
        default:
            if (index >= preDelayParameter && index < outputNodesParameter)
                write(engineField(index - preDelayParameter), real());
            break;
    }
}

void SpaceReverbV1::applySettings(const SpaceReverbSettings& s) noexcept
{
    dryGain = s.dryGain;
    wetGain = s.wetGain;
    // Only what changed reaches the tank: a new shimmer window clears the shimmer lines, and the
    // rest need not be redone for every other parameter's change.
    for (int id = 0; id < engineValueCount; ++id)
    {
        const double x = s.*engineField(id);
        if (!appliedAny || x != applied[id])
        {
            engine.setParameter(id, x);
            applied[id] = x;
        }
    }
    appliedAny = true;
    setCutoffs(s.highPassHz, s.lowPassHz);
}

void SpaceReverbV1::clearState() noexcept
{
    engine.reset();
    frameClear();
}

void SpaceReverbV1::rateChanged(float, float newRate)
{
    engine.setSampleRate(newRate);
    frameRateChanged(newRate);
}

void SpaceReverbV1::layoutKernel(ChannelMode layout, const double* inL, const double* inR, double* outL, double* outR, int n) noexcept
{
    runFrame(layout, inL, inR, outL, outR, n, true, wetGain, dryGain, [this](Form form, double* l, double* r, int k) noexcept {
        runTank(engine, form, MonoSides::leftWithBothReflections, l, r, k);
    });
}

} // namespace Ostrum
