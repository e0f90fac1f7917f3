#pragma once

#include "Source/neural/Zephal.h"

#include "framework/core/AlignedBuffer.h"
#include "framework/dsp/ConvolverExchange.h"

#include <atomic>
#include <memory>

namespace Ostrum
{

template <typename T>
class RigvaleIRPostProcessor;

/*
    The cabinet stage the neural players and the amplifier chain embed: the built-in cabinet unit
    (Zephal) over the built-in grid, followed by the microphone-angle stage, a short fixed response
    whose convolution is mixed in by the microphone angle: 0 hears the cabinet alone, 1 only its
    convolution with the angle response.

    The angle response is converted to the unit's rate at every rate change (from 44.1 kHz, scaled
    by 44100 / rate) and handed to the audio thread through a convolver exchange. The microphone
    angle starts at 0, so that nothing of the angle stage is heard before an owner sets it.

    Threads: setMicPosition, setMicAngle and the cabinet unit's parameters from any thread; rate,
    block-size and reset calls while the unit does not process.
*/
template <>
class RigvaleIRPostProcessor<float> : public SpecializedAudioProcessor<float>
{
public:
    static constexpr float angleResponseRate = 44100.0f;

    explicit RigvaleIRPostProcessor(float rate);
    ~RigvaleIRPostProcessor() override;

    /** x and y normalised 0 .. 1: the cabinet unit's "X" and then "Y". */
    void setMicPosition(float x, float y);

    /** 0 .. 1, read once per block. */
    void setMicAngle(float amount) noexcept { micAngle.store(amount, std::memory_order_relaxed); }
    float getMicAngle() const noexcept { return micAngle.load(std::memory_order_relaxed); }

    /** The owners set "Z", "Resonance", "HPF" and "LPF" on it directly. */
    Zephal& getCabinetUnit() noexcept { return *cabinetUnit; }
    const RadialIR3DCabinetProcessor::IRHandler& getBuiltInGrid() const noexcept { return *builtInGrid; }
    ConvolverExchange& getAngleConvolvers() noexcept { return angleConvolvers; }

    /** A grid table over the built-in responses (the centre of each layer at every angle). */
    static std::unique_ptr<RadialIR3DCabinetProcessor::IRHandler> makeBuiltInGrid();

protected:
    void onSampleRateChange(float oldRate, float newRate) override;
    void onBlockSize(int newSize) override;
    void onReset() override;
    void runMono(const float* in, float* out, int n) override;

private:
    void publishAngleResponse(float rate);

    ConvolverExchange angleConvolvers;
    AlignedBuffer<float> scratch{ 512 };
    std::unique_ptr<RadialIR3DCabinetProcessor::IRHandler> builtInGrid;
    std::unique_ptr<Zephal> cabinetUnit;
    std::atomic<float> micAngle{ 0.0f };
};

} // namespace Ostrum
