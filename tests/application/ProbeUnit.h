#pragma once

#include "framework/application/units/SpecializedAudioProcessor.h"

#include <string>
#include <vector>

namespace Ostrum::test
{

/** A unit whose processing shows which operation ran and on which samples:
      mono:          out = 2 in + r
      mono to dual:  L = 4 in + r, R = 5 in + r      (mono to stereo keeps the base: mono, copied)
      stereo:        L = 2 inL + r, R = 2 inR + r
      dual:          L = 3 inL + r, R = 3 inR + r
    where r is a ramp that counts every sample the unit has run (0, 1, 2, ...), so its response
    to silence is the ramp and a tail shows where each chunk was added. It records the length of
    every run call and every hook, in order. */
template <typename T>
class ProbeUnit : public SpecializedAudioProcessor<T>
{
public:
    ProbeUnit(int inputs = 2, int outputs = 2, float rate = 44100.0f) : SpecializedAudioProcessor<T>(inputs, outputs, rate) {}

    std::vector<int> runLengths;
    std::vector<std::string> events;
    double ramp = 0.0;

    /** When set, a change of the group status to Bypassed enters the tail (the pattern of the
        delay and reverb units): status 14 unless already there, or a reset when immediate. */
    bool tailOnGroupBypass = false;

    using AudioProcessor::updateProcessCallbacks;

protected:
    T next() { return static_cast<T>(ramp++); }

    void runMono(const T* in, T* out, int n) override
    {
        runLengths.push_back(n);
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<T>(2) * in[i] + next();
    }

    void runMonoToDual(const T* in, T* outL, T* outR, int n) override
    {
        runLengths.push_back(n);
        for (int i = 0; i < n; ++i)
        {
            const T x = in[i];
            const T r = next();
            outL[i] = static_cast<T>(4) * x + r;
            outR[i] = static_cast<T>(5) * x + r;
        }
    }

    void runStereo(const T* inL, const T* inR, T* outL, T* outR, int n) override
    {
        runLengths.push_back(n);
        for (int i = 0; i < n; ++i)
        {
            const T r = next();
            const T l = inL[i], rr = inR[i];
            outL[i] = static_cast<T>(2) * l + r;
            outR[i] = static_cast<T>(2) * rr + r;
        }
    }

    void runDual(const T* inL, const T* inR, T* outL, T* outR, int n) override
    {
        runLengths.push_back(n);
        for (int i = 0; i < n; ++i)
        {
            const T r = next();
            const T l = inL[i], rr = inR[i];
            outL[i] = static_cast<T>(3) * l + r;
            outR[i] = static_cast<T>(3) * rr + r;
        }
    }

    void onStatusChanging(UnitStatus s) override { events.push_back("statusChanging " + std::to_string(static_cast<int>(s))); }
    void onStatusChanged(UnitStatus s) override { events.push_back("statusChanged " + std::to_string(static_cast<int>(s))); }

    void onGroupStatusChanging(UnitStatus s, bool immediate) override
    {
        events.push_back("groupChanging " + std::to_string(static_cast<int>(s)) + (immediate ? " immediate" : ""));
        if (tailOnGroupBypass && s == UnitStatus::Bypassed)
        {
            if (immediate)
                this->reset();
            else
                this->setStatus(UnitStatus::TailSpillOver);
        }
    }

    void onGroupStatusChanged(UnitStatus s) override { events.push_back("groupChanged " + std::to_string(static_cast<int>(s))); }
    void onChannelMode(ChannelMode m) override { events.push_back("mode " + std::to_string(static_cast<int>(m))); }
    void onTempo(float bpm) override { events.push_back("tempo " + std::to_string(static_cast<int>(bpm))); }
    void onReset() override { events.push_back("reset"); }
    void onBlockSize(int n) override { events.push_back("blockSize " + std::to_string(n)); }
    void onBlockSizeChange(int o, int n) override { events.push_back("blockSizeChange " + std::to_string(o) + " " + std::to_string(n)); }
    void onSampleRate(float r) override { events.push_back("sampleRate " + std::to_string(static_cast<int>(r))); }
    void onSampleRateChange(float o, float r) override
    {
        events.push_back("sampleRateChange " + std::to_string(static_cast<int>(o)) + " " + std::to_string(static_cast<int>(r)));
    }
};

} // namespace Ostrum::test
