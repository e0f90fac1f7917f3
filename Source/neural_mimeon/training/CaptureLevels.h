#pragma once

#include "Source/neural_mimeon/training/CaptureDataset.h"
#include "Source/neural_mimeon/training/CaptureRecording.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Ostrum
{

/** What the level check found, in the order the capture session and the wizard read it. */
struct CaptureLevelReport
{
    // Advice codes.
    static constexpr int32_t levelsGood = 0;
    static constexpr int32_t levelShouldChange = 1;
    static constexpr int32_t clipping = 2;

    /** The segment length L given to the check. */
    uint64_t segmentLength = 0;
    /** Sample index of the test tone's start in each signal, at the target rate. */
    int32_t referenceOnset = 0;
    int32_t processedOnset = 0;
    /** processedOnset - referenceOnset - 7: how late the processed signal starts. */
    int32_t offset = 0;
    /** Samples of each signal at the target rate. */
    int32_t referenceLength = 0;
    int32_t processedLength = 0;
    /** Samples both signals share after alignment (training plus validation). */
    int64_t alignedLength = 0;
    double referenceSampleRate = 0.0;
    double processedSampleRate = 0.0;
    double targetSampleRate = 0.0;
    /** False when the files cannot be used for training: no training data is made then. Levels
        that are merely not good leave it true. */
    bool ok = true;
    /** The error text, or the level advice shown to the user. */
    std::string message;
    std::string referencePath;
    std::string processedPath;
    /** -20 log10 of the processed signal's peak, in dB. Always a finite number: on the paths
        that fail before the level is measured, and for a silent recording, it is 0. */
    double headroom = 0.0;
    int32_t advice = levelsGood;
};

/** The result of the check: the report and, when it is ok, the training pair and the pair kept
    for validation (the last nine seconds). */
struct CaptureData
{
    std::unique_ptr<CaptureDataset> training;
    std::unique_ptr<CaptureDataset> validation;
    CaptureLevelReport report;
};

/** Reads the reference test tone and the device's recording, brings both to targetRate, checks
    their lengths and the recording's level, aligns them on the test tone's onset and splits them
    into training and validation pairs. Always returns a result: every way a recording can be
    unusable (unreadable, empty, of other length, silent, too short, too large, an unsupported
    rate, samples that are not numbers, not enough memory) is a report that is not ok, with a
    message for the user. Runs on the calling thread and allocates. */
std::unique_ptr<CaptureData> check_capture_levels(const std::string& referencePath, const std::string& processedPath,
                                                  uint64_t segmentLength, int32_t targetRate);

/** The same check over recordings already read (the paths only go into the report). */
std::unique_ptr<CaptureData> checkCaptureRecordings(const CaptureRecording& reference, const CaptureRecording& processed,
                                                    const std::string& referencePath, const std::string& processedPath,
                                                    uint64_t segmentLength, int32_t targetRate);

/** The first index i >= window with |x[i]| above the larger of 1.01 p and p + 0.001, where p is
    the largest |x| before the window ends; the length when there is none (or when the window is
    not shorter than the signal). */
int64_t find_signal_onset(const float* x, int64_t length, int64_t window);

/** The level of a recording: its peak |x| and whether it clips, which is two neighbouring
    samples both above 0.96 or both below -0.96. Samples that are not numbers are not counted. */
struct CaptureLevel
{
    float peak = 0.0f;
    bool clipping = false;
};

CaptureLevel measureCaptureLevel(const float* x, int64_t length);

/** The advice code and text for a headroom (finite, in dB) and a clipping state. */
struct CaptureAdvice
{
    int32_t advice = CaptureLevelReport::levelsGood;
    std::string message;
};

CaptureAdvice adviseCaptureLevel(double headroom, bool clipping);

} // namespace Ostrum
