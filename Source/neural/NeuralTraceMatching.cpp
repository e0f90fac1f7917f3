// Matching: the compensation response that makes the player, at its current tonestack, volume,
// power-stage and cabinet settings, sound like the captured device. It is the inverse of the
// player's own tonestack and power-stage colouring, measured with white noise, and, for traces
// with a cabinet, the ratio between the recorded device's spectrum and the model played through
// the built-in cabinet. Every measurement runs at 44.1 kHz on 2048-sample Hann frames, whatever
// the player's rate; the stages matching re-rates go back to the player's rate before it ends.

#include "Source/amp/DefaultPowerampFilterOnly.h"
#include "Source/neural/NamModelSlot.h"
#include "Source/neural/NeuralTracePlayer.h"
#include "Source/neural/NeuralTracePlayerVocabulary.h"
#include "Source/neural/RigvaleIRPostProcessor.h"
#include "framework/core/Base64.h"
#include "framework/dsp/Accumulators.h"
#include "framework/dsp/AudioFile.h"
#include "framework/dsp/BufferUtilities.h"
#include "framework/dsp/FFTProcessor.h"
#include "framework/dsp/Resampling.h"
#include "framework/dsp/Spectra.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace Ostrum
{

namespace
{

using namespace TracePlayerVocabulary;

static_assert(std::endian::native == std::endian::little, "the stored spectra are little-endian");

constexpr int N = NeuralTracePlayer::matchingFrameLength;
constexpr int spectrumLength = N + 2;
constexpr int hannWindow = 10;
constexpr int leadIn = 44100; // lets the smoothed tonestack and the model settle before the measured section

// The tonestack's quotient floors its divisor 120 dB below the divisor's strongest bin, so that a
// bin the processed signal never reached cannot blow up the response.
constexpr double divisorFloorDb = 120.0;
// The cabinet's quotient is regularised 60 dB below the cabinet's strongest bin: bands the
// cabinet passes within 40 dB of its peak are inverted within 0.05 dB, while a deep notch (or
// the cabinet's roll-off) is boosted by at most some 54 dB instead of exploding.
constexpr double cabinetInversionRangeDb = 60.0;
constexpr double minimumPhaseRangeDb = 120.0;
constexpr double seriesMinimumPhaseRangeDb = 96.0;
constexpr int refinementPasses = 2;

const Result success(true, "OK");

Result failure(const char* message) { return Result(false, message); }

void say(const char* line) { std::cout << line << std::endl; }

// The average magnitude spectrum of n samples.
std::vector<double> averageSpectrum(const double* samples, int n)
{
    SpectrumAccumulator<double> accumulator(N, hannWindow);
    accumulator.push(samples, n);
    std::vector<double> spectrum(spectrumLength);
    double* out = spectrum.data();
    accumulator.getResult(&out);
    return spectrum;
}

bool allFinite(const std::vector<double>& values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool hasEnergy(const std::vector<double>& spectrum)
{
    double peak = 0.0;
    for (int k = 0; k <= N / 2; ++k)
        peak = std::max(peak, std::fabs(spectrum[(size_t)(2 * k)]));
    return peak > 0.0 && std::isfinite(peak);
}

// The quotient's magnitudes as an N-sample minimum-phase impulse response (textbook cepstral
// construction: it keeps every bin's magnitude, DC included). False when the result is not
// finite.
bool minimumPhaseResponse(const std::vector<double>& quotient, std::vector<double>& response)
{
    response.assign(spectrumLength, 0.0);
    makeMinimumPhaseResponse(response.data(), quotient.data(), N, minimumPhaseRangeDb);
    return allFinite(response);
}

// numerator / denominator with the denominator floored (the tonestack's quotient).
bool responseFromRatio(const std::vector<double>& numerator, std::vector<double> denominator, std::vector<double>& response)
{
    if (!hasEnergy(denominator))
        return false;
    double peak = 0.0;
    for (int k = 0; k <= N / 2; ++k)
        peak = std::max(peak, std::fabs(denominator[(size_t)(2 * k)]));
    const double floor = peak * std::pow(10.0, -divisorFloorDb / 20.0);
    for (int k = 0; k <= N / 2; ++k)
        denominator[(size_t)(2 * k)] = std::max(denominator[(size_t)(2 * k)], floor);
    std::vector<double> quotient(spectrumLength, 0.0);
    divideComplexSpectra(quotient.data(), denominator.data(), numerator.data(), N);
    return minimumPhaseResponse(quotient, response);
}

// numerator / denominator with the inversion of the denominator bounded (the cabinet's quotient).
// All zeros when the denominator holds no energy.
std::vector<double> regularisedQuotient(const std::vector<double>& numerator, const std::vector<double>& denominator)
{
    std::vector<double> quotient(spectrumLength, 0.0);
    divideSpectraRegularised(quotient.data(), denominator.data(), numerator.data(), N, cabinetInversionRangeDb);
    computeMagnitudeSpectrum(quotient.data(), N);
    return quotient;
}

// A cabinet passes no DC, so the analysis' DC bin holds only what its Hann window gathers from
// the first bin: a quotient there would boost the sub-audio band without bound. DC takes the
// first bin's value.
void levelDcWithFirstBin(std::vector<double>& magnitudes)
{
    magnitudes[0] = magnitudes[2];
    magnitudes[1] = 0.0;
}

// x convolved with the N-sample response h, as long as x (overlap-add on 2N-point transforms).
std::vector<double> convolved(const std::vector<double>& x, const std::vector<double>& h)
{
    OouraFFTProcessor fft;
    fft.setSize(2 * N);
    std::vector<double> response(2 * N + 2, 0.0), part(2 * N + 2), y(x.size() + 2 * N, 0.0);
    std::copy(h.begin(), h.begin() + N, response.begin());
    fft.forwardInPlace(response.data());
    for (std::size_t start = 0; start < x.size(); start += N)
    {
        std::fill(part.begin(), part.end(), 0.0);
        std::copy(x.begin() + (std::ptrdiff_t)start, x.begin() + (std::ptrdiff_t)std::min(x.size(), start + N), part.begin());
        fft.forwardInPlace(part.data());
        for (int k = 0; k <= N; ++k)
        {
            const double re = part[(size_t)(2 * k)] * response[(size_t)(2 * k)] - part[(size_t)(2 * k + 1)] * response[(size_t)(2 * k + 1)];
            const double im = part[(size_t)(2 * k)] * response[(size_t)(2 * k + 1)] + part[(size_t)(2 * k + 1)] * response[(size_t)(2 * k)];
            part[(size_t)(2 * k)] = re;
            part[(size_t)(2 * k + 1)] = im;
        }
        fft.inverseInPlace(part.data());
        for (int i = 0; i < 2 * N; ++i)
            y[start + (size_t)i] += part[(size_t)i];
    }
    y.resize(x.size());
    return y;
}

// A signal buffer of `lead` zeros, the section, and zeros up to whole blocks of b.
std::vector<double> withLeadIn(const std::vector<double>& section, int lead, int b)
{
    const std::size_t used = section.size() + (size_t)lead;
    std::vector<double> x(used + (size_t)b - used % (size_t)b, 0.0);
    std::copy(section.begin(), section.end(), x.begin() + lead);
    return x;
}

String encodeBytes(const void* data, std::size_t bytes)
{
    return String::fromOwnedBuffer(encodeBase64(static_cast<const uint8_t*>(data), static_cast<int64_t>(bytes), base64Alphabet));
}

double clampedPosition(const Variant& value)
{
    const double x = value.isDouble() ? value.getDouble() : 0.0;
    return std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.0;
}

} // namespace

// The first channel of an audio file at the matching rate, whole or between the two matching
// positions ("CabMatchingAudioFileStartTime" and "...EndTime", fractions of its length, clamped
// to 0..1; an end before the start analyses one sample).
bool NeuralTracePlayer::readSection(const String& path, bool wholeFile, std::vector<double>& section)
{
    if (path.isEmpty())
        return false;
    AudioFile file;
    if (file.loadFromFile(path) != AudioFile::loaded || file.getFrameCount() == 0)
        return false;
    const double fileRate = file.getSampleRate();
    const auto length = static_cast<int64_t>(std::ceil(static_cast<double>(file.getFrameCount()) * matchingRate / fileRate));
    std::vector<double> all(static_cast<std::size_t>(length));
    if (!resampleBuffer(file.getSamples(), file.getFrameCount(), all.data(), length, fileRate, matchingRate).ok)
        return false;
    int64_t start = 0, end = length - 1;
    if (!wholeFile)
    {
        const double from = clampedPosition(getMetadata(metadataKey(cabMatchingAudioFileStartTimeKey)));
        const double to = clampedPosition(getMetadata(metadataKey(cabMatchingAudioFileEndTimeKey)));
        start = std::min<int64_t>(static_cast<int64_t>(std::ceil(static_cast<double>(length) * from)), length - 1);
        end = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(static_cast<double>(length) * to)), start, length - 1);
    }
    section.assign(all.begin() + start, all.begin() + end + 1);
    return true;
}

Result NeuralTracePlayer::match(const String& whiteNoiseFile, const String& processedRecordingFile, const String& testToneFile)
{
    say("NeuralTracePlayer::match started...");
    // The audio thread plays silence from its next block on; until then it finds the lock taken
    // and plays silence too.
    setStatus(UnitStatus::Silent);
    std::lock_guard<std::mutex> guard(lock);
    derive(getWrittenSettings());

    // Every way out gives the status back to the Status switch and the model.
    struct StatusBack
    {
        NeuralTracePlayer& player;
        ~StatusBack() { player.updateStatus(); }
    } statusBack{ *this };

    std::vector<double> tonestackResponse;
    if (Result r = matchTonestack(whiteNoiseFile, tonestackResponse); !r.ok)
        return r;
    if (!processedRecordingFile.isEmpty())
        if (Result r = storeProcessedSpectrum(processedRecordingFile); !r.ok)
            return r;

    std::vector<double> response = tonestackResponse;
    if (derived.cabinetEnabled)
    {
        std::vector<double> cabinetResponse;
        if (Result r = matchCabinet(testToneFile, cabinetResponse); !r.ok)
            return r;
        // Both responses in series, made minimum phase again.
        std::vector<double> series(2 * N, 0.0);
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j)
                series[(size_t)(i + j)] += cabinetResponse[(size_t)i] * tonestackResponse[(size_t)j];
        makeMinimumPhaseSignal(series.data(), series.data(), 2 * N, seriesMinimumPhaseRangeDb);
        std::copy(series.begin(), series.begin() + N, response.begin());
    }

    std::vector<float> stored(N + 1);
    stored[0] = matchingRate;
    for (int i = 0; i < N; ++i)
        stored[(size_t)(i + 1)] = static_cast<float>(response[(size_t)i]);
    if (!std::all_of(stored.begin(), stored.end(), [](float v) { return std::isfinite(v); }))
        return failure("Matching gave no usable response");
    setMetadata(metadataKey(compensationSpectrumKey), Variant::fromString(encodeBytes(stored.data(), stored.size() * sizeof(float))));
    say("...NeuralTracePlayer::match finished!");
    return success;
}

Result NeuralTracePlayer::matchTonestack(const String& whiteNoiseFile, std::vector<double>& response)
{
    std::vector<double> noise;
    if (!readSection(whiteNoiseFile, true, noise))
    {
        say("FILE CAN'T LOAD");
        return failure("Can't load audio file for tone stack matching");
    }
    const int length = static_cast<int>(noise.size());
    if (length < N)
        return failure("Audio file too short for tone stack matching");
    const int b = std::max(1, blockSize);
    std::vector<double> x = withLeadIn(noise, leadIn, b);
    const std::vector<double> reference = averageSpectrum(noise.data(), length);

    // The left tonestack and power stage at the matching rate.
    Channel& left = channels[0];
    TraceTonestack& tonestack = *left.tonestacks[(size_t)active.entry];
    const float rate = getSampleRate();
    tonestack.setSampleRate(matchingRate);
    left.poweramp->setSampleRate(matchingRate);
    for (int start = 0; start < length + leadIn; start += b)
    {
        double* block = x.data() + start;
        tonestack.process(block, b);
        if (!active.hasVolume)
            multiplyInPlace(volumeTaper(derived.volume), block, b);
        if (!derived.stompTrace)
            left.poweramp->process(block, block, b);
    }
    // Back at the player's rate, without the measurement's state.
    tonestack.setSampleRate(rate);
    tonestack.reset();
    left.poweramp->setSampleRate(rate);
    left.poweramp->reset();

    const std::vector<double> processed = averageSpectrum(x.data() + leadIn, length);
    if (!responseFromRatio(reference, processed, response))
        return failure("Tone stack matching gave no usable response");
    return success;
}

Result NeuralTracePlayer::storeProcessedSpectrum(const String& processedRecordingFile)
{
    std::vector<double> recording;
    if (!readSection(processedRecordingFile, false, recording))
    {
        say("processedMimeonAudioFile CAN'T LOAD");
        return failure("Can't load audio file for matching");
    }
    if (static_cast<int>(recording.size()) < N)
        return failure("Audio section too short for matching");
    const std::vector<double> spectrum = averageSpectrum(recording.data(), static_cast<int>(recording.size()));
    if (!allFinite(spectrum))
        return failure("Audio section unusable for matching");
    std::vector<double> stored(N + 3);
    stored[0] = matchingRate;
    std::copy(spectrum.begin(), spectrum.end(), stored.begin() + 1);
    setMetadata(metadataKey(processedMimeonAudioFileSpectrumKey),
                Variant::fromString(encodeBytes(stored.data(), stored.size() * sizeof(double))));
    return success;
}

Result NeuralTracePlayer::matchCabinet(const String& testToneFile, std::vector<double>& response)
{
    const Variant& storedText = getMetadata(metadataKey(processedMimeonAudioFileSpectrumKey));
    if (!storedText.isString() || storedText.getString().isEmpty())
        return failure("Data for cabinet matching does not exist");
    HeapBlock<uint8_t> bytes;
    int64_t byteCount = 0;
    const String& text = storedText.getString();
    const bool decoded = decodeBase64(text.toUTF8(), text.getSizeInBytes(), base64Alphabet, bytes, byteCount);
    if (!decoded || byteCount != static_cast<int64_t>((N + 3) * sizeof(double)))
        return failure("Incompatible data size for cabinet matching");
    std::vector<double> stored(N + 3);
    std::memcpy(stored.data(), bytes.getData(), stored.size() * sizeof(double));
    const double storedRate = stored[0];
    if (!(storedRate >= 1.0 && storedRate <= 1.0e6) || !allFinite(stored))
        return failure("Incompatible data size for cabinet matching");

    std::vector<double> tone;
    if (!readSection(testToneFile, false, tone))
    {
        say("unprocessedMimeonAudioFile CAN'T LOAD");
        return failure("Can't load audio file for cabinet matching");
    }
    const int length = static_cast<int>(tone.size());
    if (length < N)
        return failure("Audio section too short for matching");
    const int b = std::max(1, blockSize);
    std::vector<double> x = withLeadIn(tone, leadIn, b);

    // The model (at full input gain, without its gate) and the left cabinet at the matching rate.
    Channel& left = channels[0];
    const float rate = getSampleRate();
    modelSlot->setHostSampleRate(matchingRate);
    left.cabinet->setSampleRate(matchingRate);
    modelSlot->setInputGain(1.0f);
    modelSlot->setGateOn(false);
    for (int start = 0; start < length + leadIn; start += b)
    {
        double* block = x.data() + start;
        modelSlot->processMono(block, block, b);
        runFloatStage(left.cabinet.get(), nullptr, block, b);
    }
    modelSlot->setInputGain(static_cast<float>(getEffectiveInputGain()));
    modelSlot->setGateOn(isGateOn());
    modelSlot->setHostSampleRate(rate);
    left.cabinet->setSampleRate(rate);
    left.cabinet->reset();

    const std::vector<double> processed = averageSpectrum(x.data() + leadIn, length);
    std::vector<double> reference(spectrumLength);
    if (storedRate == static_cast<double>(matchingRate))
    {
        say("No resampling required - copying metadata...");
        std::copy(stored.begin() + 1, stored.end(), reference.begin());
    }
    else
    {
        std::cout << "Resampling required... (from " << storedRate << " to " << static_cast<int>(matchingRate) << ")" << std::endl;
        resampleSpectrum(reference.data(), matchingRate, stored.data() + 1, static_cast<float>(storedRate), N);
    }
    if (!hasEnergy(processed))
        return failure("Cabinet matching gave no usable response");
    std::vector<double> quotient = regularisedQuotient(reference, processed);
    levelDcWithFirstBin(quotient);
    if (!minimumPhaseResponse(quotient, response))
        return failure("Cabinet matching gave no usable response");
    // The 2048-sample Hann analysis smooths what the cabinet does within a bin or two (its
    // narrow dips, its steep low end), so the plain quotient leaves a few tenths of a dB there.
    // Each pass plays the measured signal through the response, analyses the result as the
    // recording was analysed, and corrects the quotient by what is left, by at most 1 dB a bin
    // and pass, so that the corrections move the bound on the inversion by 2 dB at most.
    const double largestCorrection = std::pow(10.0, 1.0 / 20.0);
    for (int pass = 0; pass < refinementPasses; ++pass)
    {
        const std::vector<double> played = convolved(x, response);
        const std::vector<double> heard = averageSpectrum(played.data() + leadIn, length);
        for (int k = 1; k <= N / 2; ++k)
        {
            const double h = heard[(size_t)(2 * k)];
            if (h > 0.0)
                quotient[(size_t)(2 * k)] *= std::clamp(reference[(size_t)(2 * k)] / h, 1.0 / largestCorrection, largestCorrection);
        }
        levelDcWithFirstBin(quotient);
        if (!minimumPhaseResponse(quotient, response))
            return failure("Cabinet matching gave no usable response");
    }
    return success;
}

} // namespace Ostrum
