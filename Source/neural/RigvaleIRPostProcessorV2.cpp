#include "Source/neural/RigvaleIRPostProcessorV2.h"

#include "Source/neural/Zephal4CabinetHandler.h"

#include <cstring>

namespace Ostrum
{

namespace
{

// The parameters the slot setters reach: (cabinet index, user-response index).
constexpr int cabinetX = 1;
constexpr int cabinetY = 2;
constexpr int cabinetResonance = 5;
constexpr int cabinetHighPass = 6;
constexpr int cabinetLowPass = 16;
constexpr int cabinetPhase = 18;
constexpr int cabinetLevel = 19;
constexpr int userLevel = 1;
constexpr int userResonance = 2;
constexpr int userHighPass = 3;
constexpr int userLowPass = 4;
constexpr int userPhase = 8;

} // namespace

RigvaleIRPostProcessorV2<float>::RigvaleIRPostProcessorV2(float rate) : SpecializedAudioProcessor<float>(1, 1, rate)
{
    const auto& transparent = Zephal4CabinetHandler::getInstance().getIRSet();
    for (int slot = 0; slot < slotCount; ++slot)
    {
        cabinets[slot] = std::make_unique<Zephal4>(transparent, rate);
        cabinets[slot]->setParameterInfo(cabinetLevel, ParameterRange(-36.0f, 0.0f));
        userIRs[slot] = std::make_unique<Nadrel<float, 1, 1>>(String::fromUTF8("External IR Processor"), rate);
    }
}

RigvaleIRPostProcessorV2<float>::~RigvaleIRPostProcessorV2() = default;

Result RigvaleIRPostProcessorV2<float>::setExternalImpulseResponsePath(int slot, const String& path)
{
    return userIRs[slot]->setMetadata(String::fromUTF8("IRPath") + String::fromInt(0), Variant::fromString(path));
}

void RigvaleIRPostProcessorV2<float>::setMicPosition(int slot, float x, float y)
{
    cabinets[slot]->setParameter(cabinetX, x);
    cabinets[slot]->setParameter(cabinetY, y);
}

void RigvaleIRPostProcessorV2<float>::setResonance(int slot, float value)
{
    cabinets[slot]->setParameter(cabinetResonance, value);
    userIRs[slot]->setParameter(userResonance, value);
}

void RigvaleIRPostProcessorV2<float>::setHighPassFrequency(int slot, float value)
{
    cabinets[slot]->setParameter(cabinetHighPass, value);
    userIRs[slot]->setParameter(userHighPass, value);
}

void RigvaleIRPostProcessorV2<float>::setLowPassFrequency(int slot, float value)
{
    cabinets[slot]->setParameter(cabinetLowPass, value);
    userIRs[slot]->setParameter(userLowPass, value);
}

void RigvaleIRPostProcessorV2<float>::setLevel(int slot, float value)
{
    cabinets[slot]->setParameter(cabinetLevel, value);
    userIRs[slot]->setParameter(userLevel, value);
}

void RigvaleIRPostProcessorV2<float>::setPhase(int slot, float value)
{
    cabinets[slot]->setParameter(cabinetPhase, value);
    userIRs[slot]->setParameter(userPhase, value);
}

void RigvaleIRPostProcessorV2<float>::onSampleRateChange(float, float newRate)
{
    for (int slot = 0; slot < slotCount; ++slot)
    {
        cabinets[slot]->setSampleRate(newRate);
        userIRs[slot]->setSampleRate(newRate);
    }
}

void RigvaleIRPostProcessorV2<float>::onBlockSize(int newSize)
{
    scratch.ensure(static_cast<std::size_t>(newSize));
    for (int slot = 0; slot < slotCount; ++slot)
    {
        cabinets[slot]->setBlockSize(newSize);
        userIRs[slot]->setBlockSize(newSize);
    }
}

void RigvaleIRPostProcessorV2<float>::onReset()
{
    for (int slot = 0; slot < slotCount; ++slot)
    {
        cabinets[slot]->reset();
        userIRs[slot]->reset();
    }
}

void RigvaleIRPostProcessorV2<float>::runSlot(int slot, const float* in, float* out, int n)
{
    if (!slotEnabled[slot].load(std::memory_order_relaxed))
    {
        std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(float));
        return;
    }
    if (slotSource[slot].load(std::memory_order_relaxed) == 0)
        cabinets[slot]->processMono(in, out, n);
    else
        userIRs[slot]->processMono(in, out, n);
}

void RigvaleIRPostProcessorV2<float>::runMono(const float* in, float* out, int n)
{
    // Slot 1 first, into the scratch: slot 0 may write over the input (in and out may be one).
    float* second = scratch.data();
    runSlot(1, in, second, n);
    runSlot(0, in, out, n);
    const float mix = balance.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
        out[i] = mix * second[i] + (1.0f - mix) * out[i];
}

} // namespace Ostrum
