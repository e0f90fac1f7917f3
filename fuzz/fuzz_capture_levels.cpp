// Feeds a pair of mutated recordings (the reference test tone and the device's recording) to the
// capture level check, then cuts the first and last training segments as the trainer does. The
// input is: one byte that picks the rate to check at, the reference image's size in four
// little-endian bytes, the reference image, then the recording's image (the seeds are written
// by tools/capturefixtures). Broken invariants trap:
//   - a report that is ok has both pairs, of T and 9 s x rate samples, where T + 9 s x rate is
//     the aligned length; one that is not ok has neither;
//   - every report has a message, a finite headroom and an advice code of 0 to 2, and no number
//     in a message is infinite or not a number.
#include "Source/neural_mimeon/training/CaptureLevels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Ostrum;

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool hasNonNumber(const std::string& text) { return text.find("inf") != std::string::npos || text.find("nan") != std::string::npos; }

void checkPair(const CaptureDataset& pair, int64_t expected)
{
    check(pair.size() == expected);
    for (int64_t i = 0; i < pair.size(); ++i)
        check(std::isfinite(pair.inputSamples()[i]) && std::isfinite(pair.targetSamples()[i]));
}

// The first and the last segment of L = 64 samples with 16 of history, into slot 1 of 2.
void cutSegments(const CaptureDataset& pair)
{
    constexpr int64_t L = 64, h = 16, B = 2;
    std::vector<float> input((L + h) * B), target(L * B);
    const SampleView in{ { L + h, 1, B }, { 1, L + h, L + h }, input.data() };
    const SampleView out{ { L, 1, B }, { 1, L, L }, target.data() };
    const int64_t last = (pair.size() + L - 1) / L - 1;
    for (const int64_t s : { int64_t(0), std::max<int64_t>(last, 0) })
    {
        copy_training_batch(pair, in, out, 1, s);
        for (int64_t k = 0; k < L; ++k)
            check(target[size_t(L + k)] == (s * L + k < pair.size() ? pair.targetSamples()[s * L + k] : 0.0f));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int32_t rates[] = { 8000, 11025, 16000, 22050, 44100, 48000, 7999, 0 };
    if (size < 5)
        return 0;
    const int32_t rate = rates[data[0] % (sizeof(rates) / sizeof(rates[0]))];
    uint32_t referenceSize;
    std::memcpy(&referenceSize, data + 1, 4);
    const size_t split = std::min<size_t>(referenceSize, size - 5);
    const CaptureRecording reference = readCaptureRecording(data + 5, split);
    const CaptureRecording processed = readCaptureRecording(data + 5 + split, size - 5 - split);

    const auto result = checkCaptureRecordings(reference, processed, "reference.wav", "processed.wav", 8192, rate);
    const CaptureLevelReport& report = result->report;
    check(!report.message.empty() && !hasNonNumber(report.message));
    check(std::isfinite(report.headroom));
    check(report.advice >= 0 && report.advice <= 2);
    check(report.referenceLength >= 0 && report.processedLength >= 0 && report.alignedLength >= 0);
    check((result->training != nullptr) == report.ok && (result->validation != nullptr) == report.ok);
    if (report.ok)
    {
        const int64_t V = int64_t(rate) * 9;
        check(report.alignedLength > V);
        checkPair(*result->training, report.alignedLength - V);
        checkPair(*result->validation, V);
        cutSegments(*result->training);
    }
    return 0;
}
