#pragma once

#include "framework/application/units/Unit.h"
#include "framework/core/String.h"
#include "framework/dsp/ConvolverExchange.h"

#include <mutex>
#include <vector>

namespace Ostrum
{

/** The compensation response carried by trace metadata: base64 (standard alphabet, "=" padding)
    of little-endian 32-bit floats, the first the response's sample rate and the rest its
    samples; bytes after the last whole float are ignored. */
struct CompensationSpectrum
{
    float rate = 0.0f;
    std::vector<float> samples;

    /** False for a text that is not base64 or holds fewer than two floats. */
    static bool decode(const String& text, CompensationSpectrum& out);
};

template <typename T>
class RigvaleIRConvolver;

/** The convolver has no parameters: it is driven through its loading calls. */
struct RigvaleIRConvolverSettings
{
};

/*
    Convolves a signal with a compensation response that arrives with the rate it was made at.
    The response is kept as delivered and converted to the unit's running rate (a zero-phase
    copy resampled and rebuilt as a minimum-phase response) whenever it is loaded or the rate
    changes, so repeated rate changes never accumulate conversion errors; a converted response is
    levelled either to the delivered response's magnitude at 440 Hz or to an absolute sum of 4.

    Loading runs on the setting thread (any thread but the audio thread): the new convolver is
    built and published there and the audio thread takes it at its next block without waiting
    (ConvolverExchange); the convolver the audio thread plays is never rebuilt. A response that
    cannot be used (empty, silent, not finite, longer than 2^20 samples, or at a rate outside
    8 kHz - 384 kHz) loads the unit impulse instead.
*/
template <>
class RigvaleIRConvolver<float> : public Unit<float, RigvaleIRConvolver<float>, RigvaleIRConvolverSettings>
{
public:
    /** ratioNormalisation: level converted responses at 440 Hz (the neural players) rather than
        to an absolute sum of 4 (the amplifier chain). */
    RigvaleIRConvolver(float sampleRate, bool ratioNormalisation);

    /** Setting thread: a response of count samples made at rate. */
    void setImpulseResponse(const float* samples, int count, float rate);

    /** Setting thread: a response at the unit's rate. */
    void loadImpulseResponse(const float* samples, int count);

    /** Setting thread: the 64-sample unit impulse (the unit passes its input). */
    void resetImpulseResponse();

    /** Setting thread: a compensation spectrum text; "" and texts that do not decode to a usable
        response load the unit impulse. */
    void setCompensationSpectrum(const String& text);

    /** The response as last delivered and its rate (setting thread). */
    std::vector<float> getStoredResponse() const;
    float getStoredRate() const;

    /** The response the audio thread plays from its next block on, as prepared (trimmed, at the
        running rate); for tests and diagnostics on the setting thread. */
    std::vector<float> getPublishedResponse() const;

private:
    friend Kit;

    void applySettings(const RigvaleIRConvolverSettings&) noexcept {}
    void monoKernel(const float* in, float* out, int n) noexcept { exchange.acquire().process(in, out, n); }
    void clearState() noexcept { exchange.current().clearOverlap(); }
    void rateChanged(float oldRate, float newRate);
    void blockSizeChanged(int newSize);

    // Under settingLock.
    void publishConverted(const std::vector<float>& response, float fromRate, float toRate);
    void publishUnitImpulse(float rate);

    ConvolverExchange exchange;
    mutable std::mutex settingLock;
    std::vector<float> storedResponse;
    float storedRate;
    bool storedIsUnitImpulse = true;
    const bool ratioNormalisation;
};

} // namespace Ostrum
