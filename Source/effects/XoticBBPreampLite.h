#pragma once

// The BB Preamp: a fixed linearised input buffer, the op-amp gain stage with its feedback
// clipping (OpAmpClippingStage, "Gain" as its gain), a post-clipping network that the volume pot
// loads, the bass, treble and volume equalisation network, and a fixed linearised output buffer.
// "Gain" acts at once; the volume pot and the tone knobs glide, "Volume" moving both of its
// networks together.

#include "Source/effects/EffectUnit.h"
#include "Source/effects/OpAmpClippingStage.h"
#include "Source/effects/PedalCircuit.h"

namespace Ostrum
{

/** The input buffer, linearised: a second-order high-pass. */
class XoticBBPreampLinearizedInputBuffer final : public FixedCircuitFilter<2, DFI>
{
public:
    explicit XoticBBPreampLinearizedInputBuffer(float rate);
};

/** The output buffer, linearised: a first-order high-pass near 0.16 Hz. */
class XoticBBPreampLinearizedOutputBuffer final : public FixedCircuitFilter<1, DFI>
{
public:
    explicit XoticBBPreampLinearizedOutputBuffer(float rate);
};

/** The network between the clipping stage and the equaliser; parameter 0 is the volume pot,
    which loads it. */
class XoticBBPreampPostClippingStage final : public SectionedParametricIIRFilter<4, 1>
{
public:
    explicit XoticBBPreampPostClippingStage(float rate);
    void updateCoefficients() override;
};

/** The fifth-order equalisation network, its output taken from the volume pot's wiper:
    parameter 0 bass, 1 treble, 2 volume (linear, clamped). */
class XoticBBPreampEqualizationStage : public SectionedParametricIIRFilter<5, 3>
{
public:
    enum Parameter
    {
        bassParameter = 0,
        trebleParameter = 1,
        volumeParameter = 2
    };

    /** Every knob at 0.5, designed. */
    explicit XoticBBPreampEqualizationStage(float rate);
    void updateCoefficients() override;
};

/** The equalisation network as the neural player's tonestack: the same circuit. */
class XoticBBPreampEqualizationStageNeuralMimeon final : public XoticBBPreampEqualizationStage
{
public:
    using XoticBBPreampEqualizationStage::XoticBBPreampEqualizationStage;
};

struct XoticBBPreampSettings
{
    float gain = 0.0f;
    float bass = 0.5f;
    float treble = 0.5f;
    float volume = 0.5f;
};

class XoticBBPreampLite : public EffectUnit<XoticBBPreampLite, XoticBBPreampSettings>
{
public:
    enum ParameterIndex
    {
        gainParameter = 1,
        bassParameter,
        trebleParameter,
        volumeParameter,
        parameterCount
    };

    explicit XoticBBPreampLite(const String& name, float rate = 44100.0f);

    void parameterChanged(int index, float value) override;

    // The derived state (read while the pedal does not process).
    const OpAmpClippingStage& getClippingStage() const noexcept { return stage; }
    const SmoothedCircuit<XoticBBPreampPostClippingStage>& getPostClipping() const noexcept { return postClipping; }
    const SmoothedCircuit<XoticBBPreampEqualizationStage>& getEqualization() const noexcept { return equalization; }

private:
    friend Kit;

    void applySettings(const XoticBBPreampSettings& s) noexcept;
    void monoKernel(const double* in, double* out, int n) noexcept;
    void clearState() noexcept;
    void rateChanged(float oldRate, float newRate);

    XoticBBPreampLinearizedInputBuffer inputBuffer;
    OpAmpClippingStage stage;
    SmoothedCircuit<XoticBBPreampPostClippingStage> postClipping;
    SmoothedCircuit<XoticBBPreampEqualizationStage> equalization;
    XoticBBPreampLinearizedOutputBuffer outputBuffer;
};

} // namespace Ostrum
