#pragma once

// Stand-in models for the amplifier core's tests: a preamplifier and a power amplifier that are
// plain gains and record what reaches them (the last value of each parameter, the samples each
// stage processed, the largest input magnitude), so that the core's routing, warm-up and gain
// staging can be read off exactly. The records are atomics: the concurrency test sets parameters
// from one thread while another processes.

#include "Source/amp/RigvaleCore.h"

#include <array>
#include <atomic>
#include <cmath>
#include <memory>

namespace CoreTestKit
{

using namespace Ostrum;

constexpr float unset = -1.0f;

struct ProbePreamp : RigvalePreampModel
{
    static constexpr double stageGain = 2.0;
    static constexpr double outputStageGain = 3.0;

    explicit ProbePreamp(float rate) : RigvalePreampModel(rate)
    {
        for (auto& v : values)
            v.store(unset);
    }

    void processStages(const double* in, double* out, int n) override
    {
        stageSamples += n;
        for (int i = 0; i < n; ++i)
        {
            largestInput = std::max(largestInput, std::fabs(in[i]));
            out[i] = stageGain * in[i];
        }
    }

    void processOutputStage(const double* in, double* out, int n) override
    {
        outputSamples += n;
        for (int i = 0; i < n; ++i)
            out[i] = outputStageGain * in[i];
    }

    void setParameter(int index, float value) override
    {
        if (index >= 0 && index < (int)values.size())
            values[(size_t)index].store(value);
    }

    float value(int index) const { return values[(size_t)index].load(); }

    std::array<std::atomic<float>, 4> values;
    long stageSamples = 0;
    long outputSamples = 0;
    double largestInput = 0.0;
    int resets = 0;

protected:
    void onReset() override { ++resets; }
};

struct ProbePowerAmp : RigvalePowerampModel
{
    static constexpr double gain = 5.0;
    static constexpr int tubeCount = 5;

    explicit ProbePowerAmp(float rate) : RigvalePowerampModel(rate)
    {
        for (auto& v : values)
            v.store(unset);
    }

    void process(const double* in, double* out, int n) override
    {
        samplesPerTube[(size_t)tube.load()] += n;
        for (int i = 0; i < n; ++i)
        {
            largestInput = std::max(largestInput, std::fabs(in[i]));
            out[i] = gain * in[i];
        }
    }

    void setTube(int index) override
    {
        if (index >= 0 && index < tubeCount)
            tube.store(index);
    }

    int getTube() override { return tube.load(); }

    void setParameter(int index, float value) override
    {
        if (index >= 0 && index < (int)values.size())
            values[(size_t)index].store(value);
    }

    float value(int index) const { return values[(size_t)index].load(); }

    std::array<std::atomic<float>, 5> values;
    std::atomic<int> tube{ 0 };
    std::array<long, tubeCount> samplesPerTube{};
    double largestInput = 0.0;
    int resets = 0;

protected:
    void onReset() override { ++resets; }
};

inline const RigvaleCoreModels probeModels = {
    [](int, float rate) -> std::unique_ptr<RigvalePreampModel> { return std::make_unique<ProbePreamp>(rate); },
    [](float rate) -> std::unique_ptr<RigvalePowerampModel> { return std::make_unique<ProbePowerAmp>(rate); },
};

inline ProbePreamp& probePreamp(RigvaleCore& core, int index) { return static_cast<ProbePreamp&>(core.getPreamp(index)); }
inline ProbePowerAmp& probePowerAmp(RigvaleCore& core) { return static_cast<ProbePowerAmp&>(core.getPowerAmp(0)); }

} // namespace CoreTestKit
