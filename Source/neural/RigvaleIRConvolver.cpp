#include "Source/neural/RigvaleIRConvolver.h"

#include "framework/core/Base64.h"
#include "framework/dsp/BufferUtilities.h"
#include "framework/dsp/ImpulseResponseSpectra.h"

#include <cmath>
#include <cstring>

namespace Ostrum
{

namespace
{

constexpr float tailThreshold = 1e-6f;
constexpr int unitImpulseLength = 64;
constexpr int longestResponse = 1 << 20;
constexpr float lowestRate = 8000.0f;
constexpr float highestRate = 384000.0f;

// A response worth loading: some samples, not absurdly many, all finite and not all zero, at a
// rate a response can be made at.
bool usable(const float* samples, int count, float rate)
{
    if (samples == nullptr || count < 1 || count > longestResponse || !(rate >= lowestRate && rate <= highestRate))
        return false;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(samples[i]))
            return false;
        sum += std::fabs(samples[i]);
    }
    return sum > 0.0;
}

} // namespace

bool CompensationSpectrum::decode(const String& text, CompensationSpectrum& out)
{
    out = CompensationSpectrum{};
    const char* utf8 = text.toUTF8();
    if (utf8 == nullptr)
        return false;
    HeapBlock<uint8_t> bytes;
    int64_t length = 0;
    if (!decodeBase64(utf8, static_cast<int64_t>(std::strlen(utf8)), base64Alphabet, bytes, length) || length < 8)
        return false;
    const int64_t floats = length / 4;
    auto floatAt = [&](int64_t i) {
        // Little-endian, whatever the processor's order.
        const uint8_t* p = bytes.getData() + 4 * i;
        const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
                                   | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    };
    out.rate = floatAt(0);
    out.samples.resize(static_cast<std::size_t>(floats - 1));
    for (int64_t i = 1; i < floats; ++i)
        out.samples[static_cast<std::size_t>(i - 1)] = floatAt(i);
    return true;
}

RigvaleIRConvolver<float>::RigvaleIRConvolver(float sampleRate, bool levelAt440Hz)
    : Unit(String::fromUTF8("RigvaleIRConvolver"), 0, 1, 1, sampleRate)
    , storedResponse(4096, 0.0f)
    , storedRate(sampleRate)
    , ratioNormalisation(levelAt440Hz)
{
    storedResponse[0] = 1.0f;
}

void RigvaleIRConvolver<float>::setImpulseResponse(const float* samples, int count, float rate)
{
    std::lock_guard<std::mutex> lock(settingLock);
    const float running = getSampleRate();
    if (!usable(samples, count, rate))
    {
        publishUnitImpulse(running);
        return;
    }
    std::vector<float> delivered(samples, samples + count);
    if (rate == running)
        exchange.publish(delivered.data(), count, tailThreshold);
    else
        publishConverted(delivered, rate, running);
    storedResponse = std::move(delivered);
    storedRate = rate;
    storedIsUnitImpulse = false;
}

void RigvaleIRConvolver<float>::loadImpulseResponse(const float* samples, int count)
{
    setImpulseResponse(samples, count, getSampleRate());
}

void RigvaleIRConvolver<float>::resetImpulseResponse()
{
    std::lock_guard<std::mutex> lock(settingLock);
    publishUnitImpulse(getSampleRate());
}

void RigvaleIRConvolver<float>::setCompensationSpectrum(const String& text)
{
    CompensationSpectrum spectrum;
    if (!CompensationSpectrum::decode(text, spectrum))
    {
        resetImpulseResponse();
        return;
    }
    setImpulseResponse(spectrum.samples.data(), static_cast<int>(spectrum.samples.size()), spectrum.rate);
}

void RigvaleIRConvolver<float>::publishConverted(const std::vector<float>& response, float fromRate, float toRate)
{
    const int count = static_cast<int>(response.size());
    const int length = static_cast<int>(std::ceil(static_cast<float>(count) * toRate / fromRate));
    std::vector<float> converted(static_cast<std::size_t>(std::max(1, length)));
    transformImpulseResponseSpectrum(response.data(), count, converted.data(), length, fromRate, toRate);
    if (ratioNormalisation)
    {
        multiplyInPlace(static_cast<float>(responseMagnitudeRatioAt(response.data(), count, fromRate, converted.data(), length, toRate)),
                        converted.data(), length);
    }
    else
    {
        const float sum = sumOfAbsoluteValues(converted.data(), length);
        if (!(sum > 0.0f) || !std::isfinite(sum))
        {
            publishUnitImpulse(toRate);
            return;
        }
        multiplyInPlace(4.0f / sum, converted.data(), length);
    }
    exchange.publish(converted.data(), length, tailThreshold);
}

void RigvaleIRConvolver<float>::publishUnitImpulse(float rate)
{
    std::vector<float> impulse(unitImpulseLength, 0.0f);
    impulse[0] = 1.0f;
    exchange.publish(impulse.data(), unitImpulseLength, 0.0f);
    storedResponse = std::move(impulse);
    storedRate = rate;
    storedIsUnitImpulse = true;
}

void RigvaleIRConvolver<float>::rateChanged(float, float newRate)
{
    std::lock_guard<std::mutex> lock(settingLock);
    // The unit impulse stays the unit impulse: levelled to an absolute sum of 4 it would turn the
    // pass-through into a gain of 4.
    if (storedIsUnitImpulse)
        publishUnitImpulse(newRate);
    else
        publishConverted(storedResponse, storedRate, newRate);
}

void RigvaleIRConvolver<float>::blockSizeChanged(int newSize)
{
    std::lock_guard<std::mutex> lock(settingLock);
    exchange.republish(newSize, tailThreshold);
}

std::vector<float> RigvaleIRConvolver<float>::getStoredResponse() const
{
    std::lock_guard<std::mutex> lock(settingLock);
    return storedResponse;
}

float RigvaleIRConvolver<float>::getStoredRate() const
{
    std::lock_guard<std::mutex> lock(settingLock);
    return storedRate;
}

std::vector<float> RigvaleIRConvolver<float>::getPublishedResponse() const
{
    std::vector<float> response;
    exchange.readPublished([&](const ConvolverExchange::Convolver& c) {
        response.assign(c.getImpulseResponse(), c.getImpulseResponse() + c.getImpulseResponseLength());
    });
    return response;
}

} // namespace Ostrum
