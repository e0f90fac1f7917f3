#pragma once

// STAND-INS. The amplifier channel core and the neural trace player are not in the tree yet. The
// chain owns these two small units in their places: each has the parameter count, the parameter
// and metadata names and the selection state the chain drives, stores what it is given and
// passes its input through. The real units replace them in ChainUnits.h; nothing else of the
// chain names them.

#include "framework/application/units/ParameterBinder.h"
#include "framework/application/units/Unit.h"

#include <atomic>
#include <cstring>

namespace Ostrum
{

/** Stand-in of the amplifier channel core: 64 parameters, the preamplifier, tonestack and
    power-amplifier selections, the two component-set binders and the tube setter. */
class RigvaleCoreStandIn : public Unit<double, RigvaleCoreStandIn>
{
public:
    static constexpr int parameterCount = 64;

    explicit RigvaleCoreStandIn(float rate);

    void parameterChanged(int, float) override {}

    void setPreampModel(int index) noexcept { preampModel.store(index); }
    int getPreampModel() const noexcept { return preampModel.load(); }
    void setTonestackKind(int kind) noexcept { tonestackKind.store(kind); }
    int getTonestackKind() const noexcept { return tonestackKind.load(); }
    void setTonestackType(int type) noexcept { tonestackType.store(type); }
    int getTonestackType() const noexcept { return tonestackType.load(); }
    void setPowerampModel(int index) noexcept { powerampModel.store(index); }
    int getPowerampModel() const noexcept { return powerampModel.load(); }
    void setFmvComponentSet(int set) noexcept { fmvComponentSet.store(set); }
    int getFmvComponentSet() const noexcept { return fmvComponentSet.load(); }
    void setBaxandallComponentSet(int set) noexcept { baxandallComponentSet.store(set); }
    int getBaxandallComponentSet() const noexcept { return baxandallComponentSet.load(); }
    void setPowerampTube(int tube) noexcept { powerampTube.store(tube); }
    int getPowerampTube() const noexcept { return powerampTube.load(); }

    /** Gain-table type to component set: FMV types 0 .. 4, 6, 7 to themselves; Baxandall 8 to 0. */
    const ParameterBinder& getFmvSetBinder() const noexcept { return fmvSetBinder; }
    const ParameterBinder& getBaxandallSetBinder() const noexcept { return baxandallSetBinder; }

private:
    friend Kit;

    void monoKernel(const double* in, double* out, int n) noexcept
    {
        if (in != out && n > 0)
            std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof(double));
    }

    ParameterBinder fmvSetBinder;
    ParameterBinder baxandallSetBinder;
    std::atomic<int> preampModel{ 5 };
    std::atomic<int> tonestackKind{ 0 };
    std::atomic<int> tonestackType{ 0 };
    std::atomic<int> powerampModel{ 0 };
    std::atomic<int> fmvComponentSet{ 0 };
    std::atomic<int> baxandallComponentSet{ 0 };
    std::atomic<int> powerampTube{ 0 };
};

/** Stand-in of the neural trace player: two channels, the 17 parameters and the metadata keys
    the chain relays. It is on while its "Status" is on and it holds model data, as the player;
    it plays no model, so on or not it passes its input through. */
class NeuralTracePlayerStandIn : public Unit<double, NeuralTracePlayerStandIn>
{
public:
    static constexpr int parameterCount = 17;

    NeuralTracePlayerStandIn(const String& name, float rate);

    void parameterChanged(int index, float value) override;
    void metadataChanged(const String& key, const Variant& value) override;

private:
    friend Kit;

    void updateStatus();

    void monoKernel(const double* in, double* out, int n) noexcept
    {
        if (in != out && n > 0)
            std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof(double));
    }

    void stereoKernel(const double* inL, const double* inR, double* outL, double* outR, int n) noexcept
    {
        monoKernel(inL, outL, n);
        monoKernel(inR, outR, n);
    }

    std::atomic<bool> statusOn{ true };
    std::atomic<bool> hasModel{ false };
};

} // namespace Ostrum
