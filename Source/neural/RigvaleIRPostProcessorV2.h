#pragma once

#include "Source/neural/Nadrel.h"
#include "Source/neural/Zephal4.h"

#include "framework/core/AlignedBuffer.h"

#include <atomic>
#include <memory>

namespace Ostrum
{

template <typename T>
class RigvaleIRPostProcessorV2;

/*
    The two cabinet slots after the neural amplifier. Each slot has a microphone cabinet (Zephal4,
    starting on the transparent cabinet, its "Level" ranging -36 .. 0 dB) and a user impulse
    response (Nadrel, "External IR Processor"); the slot's source picks which of the two is heard
    (0 the cabinet, any other value the user response), and the balance mixes the slots:
    output = balance x slot 1 + (1 - balance) x slot 0. A slot that is not enabled is silent.

    The setters take a slot (0 or 1) and a normalised value and set the matching parameter of the
    slot's cabinet and, where it has one, of its user response. The owner reaches the cabinets
    directly for "Z", "W", the peaks and the grid (Zephal4::setIRHandler).

    Threads: setters, the path and the slot switches from setting threads while the audio thread
    processes; the switches and the balance are read once per block.
*/
template <>
class RigvaleIRPostProcessorV2<float> : public SpecializedAudioProcessor<float>
{
public:
    static constexpr int slotCount = 2;

    explicit RigvaleIRPostProcessorV2(float rate);
    ~RigvaleIRPostProcessorV2() override;

    /** The user response's file: its "IRPath0"; the unit's answer (a refused path keeps the
        response that plays). */
    Result setExternalImpulseResponsePath(int slot, const String& path);
    void setMicPosition(int slot, float x, float y);
    void setResonance(int slot, float value);
    void setHighPassFrequency(int slot, float value);
    void setLowPassFrequency(int slot, float value);
    void setLevel(int slot, float value);
    void setPhase(int slot, float value);

    void setSlotEnabled(int slot, bool enabled) noexcept { slotEnabled[slot].store(enabled, std::memory_order_relaxed); }
    bool isSlotEnabled(int slot) const noexcept { return slotEnabled[slot].load(std::memory_order_relaxed); }
    /** 0: the slot plays its cabinet; any other value: its user response. */
    void setSlotSource(int slot, int source) noexcept { slotSource[slot].store(source, std::memory_order_relaxed); }
    int getSlotSource(int slot) const noexcept { return slotSource[slot].load(std::memory_order_relaxed); }
    /** The share of slot 1 in the output, 0 .. 1. */
    void setBalance(float value) noexcept { balance.store(value, std::memory_order_relaxed); }
    float getBalance() const noexcept { return balance.load(std::memory_order_relaxed); }

    Zephal4& getCabinet(int slot) noexcept { return *cabinets[slot]; }
    Nadrel<float, 1, 1>& getUserImpulseResponse(int slot) noexcept { return *userIRs[slot]; }

protected:
    void onSampleRateChange(float oldRate, float newRate) override;
    void onBlockSize(int newSize) override;
    void onReset() override;
    void runMono(const float* in, float* out, int n) override;

private:
    void runSlot(int slot, const float* in, float* out, int n);

    std::unique_ptr<Zephal4> cabinets[slotCount];
    std::unique_ptr<Nadrel<float, 1, 1>> userIRs[slotCount];
    AlignedBuffer<float> scratch{ 512 };
    std::atomic<bool> slotEnabled[slotCount] = { true, true };
    std::atomic<int> slotSource[slotCount] = { 0, 0 };
    std::atomic<float> balance{ 0.5f };
};

} // namespace Ostrum
