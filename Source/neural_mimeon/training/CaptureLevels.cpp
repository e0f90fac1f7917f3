/*
 * Turns two decoded recordings into aligned training and validation pairs, or into a report that
 * says why it cannot. The entry point that takes paths reads both files and hands them to the one
 * that takes recordings, which prepares the report and runs a Check over it. Check tests rates,
 * sizes and lengths before it converts to the target rate, and the first test that fails ends the
 * run. Level and onsets are then measured on the converted signals, and the onsets decide which
 * stretch of each is copied into the result. Running out of memory while reading or checking also
 * ends in a failed report.
 */
#include "Source/neural_mimeon/training/CaptureLevels.h"

#include "framework/dsp/Resampling.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

namespace Ostrum
{

namespace
{

// Rates the check converts from and to. Below 8 kHz no guitar recording is usable; the upper
// end is the highest rate hosts run at. Rates outside would let a small file of absurd rate
// grow into gigabytes when it is converted.
constexpr double lowestRate = 8000.0;
constexpr double highestRate = 384000.0;
constexpr int32_t validationSeconds = 9;
constexpr double clippingLevel = 0.96;

const char* const referenceName = "Reference file";
const char* const processedName = "Imported audio file";

// printf's fixed notation ("%f" is 6 decimals, "%.1f" one), in the "C" locale whatever the
// locale of the host.
std::string fixedText(double value, int decimals)
{
    // The largest finite double has 309 digits before the point, so a sign, the point and six
    // decimals still fit. to_chars writes no terminating zero, hence the string is built from the
    // end pointer.
    char text[400];
    const auto written = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals);
    return std::string(text, written.ptr);
}

std::string integerText(int64_t value)
{
    // The longest int64_t takes 20 characters with its sign.
    char text[24];
    const auto written = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, written.ptr);
}

std::string secondsText(int64_t samples, double rate) { return fixedText(double(samples) / rate, 6) + "s"; }

// Both ends are included. A rate that is NaN fails both comparisons and so counts as unsupported.
bool isSupportedRate(double rate) { return rate >= lowestRate && rate <= highestRate; }

std::string supportedRatesText()
{
    return " (" + integerText(int64_t(lowestRate)) + " to " + integerText(int64_t(highestRate)) + " Hz are supported).";
}

std::string rateRefusal(const char* what, double rate)
{
    return std::string(what) + " has an unsupported sample rate: " + integerText(int64_t(rate)) + " Hz" + supportedRatesText();
}

std::string sizeRefusal(const char* what, const CaptureRecording& recording)
{
    // The figures are the file's own frames and rate, also when it is only the converted length
    // that passes the sample limit.
    return std::string(what) + " is too large to trace: " + integerText(recording.channels) + " channel(s) of "
           + secondsText(int64_t(recording.frames), recording.sampleRate) + " at " + integerText(int64_t(recording.sampleRate))
           + " Hz (at most " + integerText(int64_t(CaptureRecording::maximumSeconds)) + " seconds and "
           + integerText(int64_t(CaptureRecording::maximumDecodedSamples)) + " samples are read).";
}

bool allFinite(const std::vector<float>& x)
{
    // True for an empty vector, so a file without samples passes here and is caught later by the
    // length tests.
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

// Length of a signal at the target rate: the conversion gives the truncation of
// target rate / file rate x input length.
int64_t lengthAtRate(const CaptureRecording& recording, double targetRate)
{
    // Counts the samples held, not the header's frames. Five samples at 96000 Hz become
    // int64_t(0.5 * 5) = 2 at 48000 Hz.
    const auto n = int64_t(recording.samples.size());
    return recording.sampleRate == targetRate ? n : int64_t(targetRate / recording.sampleRate * double(n));
}

// The recording's first channel at the target rate, `length` samples: the recording's own
// samples when it is at that rate, else converted into `converted`. Null when the converter
// fails.
const float* atRate(const CaptureRecording& recording, double targetRate, int64_t length, std::vector<float>& converted)
{
    // The pointer returned borrows from the recording or from `converted`, so both must outlive
    // its use.
    if (recording.sampleRate == targetRate)
        return recording.samples.data();
    converted.assign(std::size_t(length), 0.0f);
    const bool ok = resampleBuffer(recording.samples.data(), int64_t(recording.samples.size()), converted.data(), length,
                                   recording.sampleRate, targetRate)
                        .ok;
    return ok ? converted.data() : nullptr;
}

// One run over one pair of recordings. It holds references only, so the result and both recordings
// must outlive it.
class Check
{
public:
    Check(CaptureData& result, const CaptureRecording& reference, const CaptureRecording& processed, int32_t targetRate)
        : result(result), report(result.report), reference(reference), processed(processed), rate(double(targetRate))
    {
    }

    void run()
    {
        if (!isSupportedRate(rate))
            return fail("Tracing at " + integerText(int64_t(rate)) + " Hz is not supported" + supportedRatesText());
        if (reference.channels < 1)
            return fail("Reference file has wrong number of channels: " + integerText(reference.channels));
        // The || stops at the first refusal, so a message about the reference file is not
        // overwritten by one about the other file.
        if (!acceptable(reference, referenceName) || !acceptable(processed, processedName))
            return;

        // lengthAtRate divides by the file's rate, which acceptable has just shown to be within
        // the supported range.
        const int64_t E = lengthAtRate(reference, rate);
        const int64_t P = lengthAtRate(processed, rate);
        // A file within the limits can outgrow them when converted: 900 seconds at 8000 Hz are 7.2
        // million samples, but 345.6 million at 384000 Hz, above the 134217728 allowed. The bound
        // also keeps the int32_t casts below from overflowing.
        if (uint64_t(E) > CaptureRecording::maximumDecodedSamples)
            return fail(sizeRefusal(referenceName, reference));
        if (uint64_t(P) > CaptureRecording::maximumDecodedSamples)
            return fail(sizeRefusal(processedName, processed));
        report.referenceLength = int32_t(E);
        report.processedLength = int32_t(P);
        // Lengths first: the conversion's output length is known before it runs, and files of
        // different lengths need no conversion.
        if (std::abs(double(E - P)) > 0.1 * double(E))
            return fail("Files have significantly different lengths: " + secondsText(E, rate) + " and " + secondsText(P, rate));
        // Past this test neither length is zero, since one empty signal beside a non-empty one
        // already fails the length comparison. A null pointer from atRate therefore means a failed
        // conversion, not an empty vector.
        if (E == 0 && P == 0)
            return fail("Both files are empty or could not be read.");

        std::vector<float> convertedReference, convertedProcessed;
        const float* x = atRate(reference, rate, E, convertedReference);
        if (x == nullptr)
            return fail("The sample rate of the reference file cannot be converted.");
        const float* y = atRate(processed, rate, P, convertedProcessed);
        if (y == nullptr)
            return fail("The sample rate of the imported audio file cannot be converted.");

        // Only the processed signal is measured. A peak of zero must leave before the logarithm,
        // which would make the headroom infinite.
        const CaptureLevel level = measureCaptureLevel(y, P);
        if (level.peak == 0.0f)
        {
            report.advice = CaptureLevelReport::levelShouldChange;
            return fail("Imported audio file is silent.");
        }
        // The logarithm is taken in single precision.
        report.headroom = double(-20.0f * std::log10(level.peak));
        CaptureAdvice advice = adviseCaptureLevel(report.headroom, level.clipping);
        // The code is stored at once and stays in the report if a later test fails; the advice
        // text waits until everything has passed.
        report.advice = advice.advice;

        // The window scales with the rate: 6000 samples at 44100 Hz, 6530 at 48000 Hz.
        const auto W = int64_t(rate / 44100.0 * 6000.0);
        const int64_t a = find_signal_onset(x, E, W);
        const int64_t b = find_signal_onset(y, P, W);
        report.referenceOnset = int32_t(a);
        report.processedOnset = int32_t(b);
        // With a = 10000 and b = 10107, k is 100.
        const int64_t k = b - a - 7;
        report.offset = int32_t(k);
        // An onset equal to the length means none was found. The onsets and the offset are already
        // in the report by then, so they have no meaning after this failure.
        if (a == E)
            return fail("The start of the test tone was not found in the reference file.");
        if (b == P)
            return fail("The start of the test tone was not found in the imported audio file.");

        // A positive offset: the processed signal starts k samples late.
        const int64_t referenceStart = k > 0 ? 0 : -k;
        const int64_t processedStart = k > 0 ? k : 0;
        // For k = 100 the reference is read from 0 and the processed signal from 100, leaving
        // min(E, P - 100) samples. For k = -30 the reference is read from 30 and the other from 0,
        // leaving min(P, E - 30).
        const int64_t N = std::max<int64_t>(0, k > 0 ? std::min(E, P - k) : std::min(P, E + k));
        report.alignedLength = N;
        // At 48000 Hz this is 432000 samples. Equality is refused below, so training gets at least
        // one sample.
        const int64_t V = int32_t(rate) * validationSeconds;
        if (N <= V)
            return fail("Files are too short: " + secondsText(N, rate) + " remain after alignment, more than "
                        + integerText(validationSeconds) + " seconds are needed.");

        const int64_t T = N - V;
        // The two pairs adjoin without overlap: training takes the first T aligned samples,
        // validation the last V.
        result.training = makePair(x + referenceStart, y + processedStart, T);
        result.validation = makePair(x + referenceStart + T, y + processedStart + T, V);
        report.message = std::move(advice.message);
    }

    void fail(std::string message)
    {
        // The measurements and the advice code gathered so far stay in the report; only the pairs
        // are dropped.
        report.ok = false;
        report.message = std::move(message);
        result.training.reset();
        result.validation.reset();
    }

private:
    bool acceptable(const CaptureRecording& recording, const char* name)
    {
        // The size comes first because a recording marked too large holds no samples, so the last
        // test would say nothing about it.
        if (recording.tooLarge)
            fail(sizeRefusal(name, recording));
        else if (!isSupportedRate(recording.sampleRate))
            fail(rateRefusal(name, recording.sampleRate));
        else if (!allFinite(recording.samples))
            fail(std::string(name) + " holds samples that are not numbers.");
        // Works as the answer because ok starts true and only a failure clears it.
        return report.ok;
    }

    static std::unique_ptr<CaptureDataset> makePair(const float* input, const float* target, int64_t n)
    {
        // The dataset copies the samples, so the result does not depend on the conversion buffers,
        // which end with run().
        return std::make_unique<CaptureDataset>(ConstSampleView{ { n, 1, 1 }, { 1, n, n }, input },
                                                ConstSampleView{ { n, 1, 1 }, { 1, n, n }, target });
    }

    CaptureData& result;
    CaptureLevelReport& report;
    const CaptureRecording& reference;
    const CaptureRecording& processed;
    const double rate;
};

std::unique_ptr<CaptureData> startResult(const std::string& referencePath, const std::string& processedPath, uint64_t segmentLength,
                                         int32_t targetRate)
{
    // Fills what is known before any file is read, so that a report of failed memory still names
    // the paths. ok keeps its initial true.
    auto result = std::make_unique<CaptureData>();
    CaptureLevelReport& report = result->report;
    report.segmentLength = segmentLength;
    report.referencePath = referencePath;
    report.processedPath = processedPath;
    report.targetSampleRate = double(targetRate);
    return result;
}

void failForMemory(CaptureData& result)
{
    // Memory may run out after the training pair was made, so both are released.
    result.training.reset();
    result.validation.reset();
    result.report.ok = false;
    result.report.message = "Not enough memory to check the files.";
}

} // namespace

int64_t find_signal_onset(const float* x, int64_t length, int64_t window)
{
    // A window as long as the signal or longer leaves nothing to search, and the length is
    // returned.
    const int64_t end = std::clamp<int64_t>(window, 0, length);
    float p = 0.0f;
    for (int64_t i = 0; i < end; ++i)
        p = std::max(p, std::fabs(x[i]));
    // The fixed margin rules for quiet starts and the relative one above p = 0.1: p = 0.01 gives
    // 0.011, p = 0.5 gives 0.505.
    const double threshold = std::max(1.01 * double(p), double(p) + 0.001);
    for (int64_t i = end; i < length; ++i)
        if (double(std::fabs(x[i])) > threshold)
            return i;
    return length;
}

CaptureLevel measureCaptureLevel(const float* x, int64_t length)
{
    CaptureLevel level;
    for (int64_t i = 0; i < length; ++i)
    {
        // The order of the arguments matters: std::max keeps its first when the comparison with a
        // NaN sample is false.
        level.peak = std::max(level.peak, std::fabs(x[i]));
        // 0.97 followed by 0.98 clips; a lone 0.97, or 0.97 followed by -0.97, does not. The test
        // of i keeps x[i - 1] inside the array.
        if (i > 0 && ((x[i - 1] > clippingLevel && x[i] > clippingLevel) || (x[i - 1] < -clippingLevel && x[i] < -clippingLevel)))
            level.clipping = true;
    }
    return level;
}

CaptureAdvice adviseCaptureLevel(double headroom, bool clipping)
{
    const std::string headroomLine = "Imported audio file has " + fixedText(headroom, 1) + "dB of headroom.";
    if (!clipping && headroom > 3.1 && headroom < 20.0)
        return { CaptureLevelReport::levelsGood, "Tracing levels are good!\n\n" + headroomLine };
    // Advice aims at 5 dB of headroom: 2.0 dB gives -3.0, "REDUCE" by 3.0dB, and 25.0 dB gives
    // "INCREASE" by 20.0dB. With clipping the peak no longer tells the true level, so a fixed 5 dB
    // is used.
    const double change = clipping ? -5.0 : headroom - 5.0;
    const std::string amount = fixedText(std::fabs(change), 1) + "dB and reprocess your audio.";
    if (clipping)
        return { CaptureLevelReport::clipping,
                 "Imported audio file has clipping.\n\nWe recommend to REDUCE the level of your signal chain by " + amount };
    return { CaptureLevelReport::levelShouldChange, std::string("We recommended to ") + (change > 0.0 ? "INCREASE" : "REDUCE")
                                                        + " the level of your signal chain by " + amount + "\n\n" + headroomLine };
}

std::unique_ptr<CaptureData> checkCaptureRecordings(const CaptureRecording& reference, const CaptureRecording& processed,
                                                    const std::string& referencePath, const std::string& processedPath,
                                                    uint64_t segmentLength, int32_t targetRate)
{
    auto result = startResult(referencePath, processedPath, segmentLength, targetRate);
    // Set before the check, so a refused recording's rate is still in the report.
    result->report.referenceSampleRate = reference.sampleRate;
    result->report.processedSampleRate = processed.sampleRate;
    try
    {
        Check(*result, reference, processed, targetRate).run();
    }
    catch (const std::bad_alloc&)
    {
        failForMemory(*result);
    }
    return result;
}

std::unique_ptr<CaptureData> check_capture_levels(const std::string& referencePath, const std::string& processedPath,
                                                  uint64_t segmentLength, int32_t targetRate)
{
    CaptureRecording reference, processed;
    try
    {
        reference = readCaptureRecording(referencePath);
        processed = readCaptureRecording(processedPath);
    }
    catch (const std::bad_alloc&)
    {
        // The file rates stay 0 in this report, even if the reference had been read.
        auto result = startResult(referencePath, processedPath, segmentLength, targetRate);
        failForMemory(*result);
        return result;
    }
    return checkCaptureRecordings(reference, processed, referencePath, processedPath, segmentLength, targetRate);
}

} // namespace Ostrum
