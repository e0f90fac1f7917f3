// The level check over the generated capture recordings (tools/capturefixtures): the reference
// test tone's first 31.5 s and its recordings through a fixed device at several levels, lengths
// and delays.

#include "Source/neural_mimeon/training/CaptureLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace Ostrum;

constexpr int32_t rate = 48000;
constexpr int64_t toneLength = 1512000; // 31.5 s at 48 kHz
// 9 x 48000 = 432000 samples. This holds for checks at the default rate; at another target rate
// the count changes with it.
constexpr int64_t validationLength = 9 * rate;

// The folder comes from a macro that the build has to define as a string.
std::string fixture(const std::string& name) { return std::string(RIGVALE_CAPTURE_FIXTURES) + "/" + name; }

// Uses a segment length of 8192 throughout, which the report must echo. The rate is the one both
// recordings are brought to before they are compared.
std::unique_ptr<CaptureData> check(const std::string& reference, const std::string& processed, int32_t targetRate = rate)
{
    return check_capture_levels(fixture(reference), fixture(processed), 8192, targetRate);
}

struct LevelCase
{
    const char* processed;
    int32_t advice;
    // A peak of 0.5 gives 6.0206 dB, and a peak of 0.05 gives 26.0206 dB.
    double headroom; // -20 log10 of the fixture's peak
    const char* message;
};

class GeneratedRecordings : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P(GeneratedRecordings, giveTheLevelAdviceAndKeepTrainingData)
{
    const LevelCase& c = GetParam();
    const auto result = check("reference.wav", c.processed);
    const CaptureLevelReport& report = result->report;
    EXPECT_TRUE(report.ok) << report.message;
    EXPECT_EQ(report.message, c.message);
    EXPECT_EQ(report.advice, c.advice);
    // The report keeps the unrounded figure; only the message rounds it to one decimal.
    EXPECT_NEAR(report.headroom, c.headroom, 1e-3);

    EXPECT_EQ(report.segmentLength, 8192u);
    EXPECT_EQ(report.referencePath, fixture("reference.wav"));
    EXPECT_EQ(report.processedPath, fixture(c.processed));
    EXPECT_EQ(report.referenceSampleRate, 48000.0);
    EXPECT_EQ(report.processedSampleRate, 48000.0);
    EXPECT_EQ(report.targetSampleRate, 48000.0);
    EXPECT_EQ(report.referenceLength, toneLength);
    EXPECT_EQ(report.processedLength, toneLength);
    // The offset is the lag between the two onsets less 7, so equal onsets give -7, not 0. A
    // positive offset means the recording runs late.
    EXPECT_EQ(report.offset, report.processedOnset - report.referenceOnset - 7);
    // The burst that starts the tone is half a second in; quieter recordings cross the onset
    // threshold a little later in the burst's rise.
    EXPECT_NEAR(report.referenceOnset, rate / 2, 40);
    EXPECT_NEAR(report.processedOnset, rate / 2, 40);
    // Asserted, not merely expected, because the lines below dereference both pointers.
    ASSERT_NE(result->training, nullptr);
    ASSERT_NE(result->validation, nullptr);
    EXPECT_EQ(result->validation->size(), validationLength);
    // The validation part has a fixed length and training gets the remainder, so the two together
    // use up the aligned samples.
    EXPECT_EQ(result->training->size() + validationLength, report.alignedLength);
    // Aligning costs as many samples as the size of the offset, which must stay below 40 for
    // recordings that were not shifted.
    EXPECT_GT(report.alignedLength, toneLength - 40);
}

// The advised change leads to 5 dB of headroom: 26.0 - 21.0 for the quiet file and 1.9 + 3.1 for
// the hot one. Clipping gets a flat 5.0 dB instead, where the same sum would give 4.9. Advice 1
// covers both raising and lowering, so the message alone tells them apart. The test name is cut at
// the dot because the framework does not accept one in a parameter name.
INSTANTIATE_TEST_SUITE_P(
    Levels, GeneratedRecordings,
    ::testing::Values(LevelCase{ "good.wav", 0, 6.0206, "Tracing levels are good!\n\nImported audio file has 6.0dB of headroom." },
                      LevelCase{ "quiet.wav", 1, 26.0206,
                                 "We recommended to INCREASE the level of your signal chain by 21.0dB and reprocess your audio.\n\n"
                                 "Imported audio file has 26.0dB of headroom." },
                      LevelCase{ "hot.wav", 1, 1.9382,
                                 "We recommended to REDUCE the level of your signal chain by 3.1dB and reprocess your audio.\n\n"
                                 "Imported audio file has 1.9dB of headroom." },
                      LevelCase{ "clipping.wav", 2, 0.0873,
                                 "Imported audio file has clipping.\n\n"
                                 "We recommend to REDUCE the level of your signal chain by 5.0dB and reprocess your audio." }),
    [](const auto& info) { return std::string(info.param.processed).substr(0, std::string(info.param.processed).find('.')); });

struct FailureCase
{
    // Names the test. The file names could not serve, since several cases share them.
    const char* name;
    const char* reference;
    const char* processed;
    const char* message;
};

class UnusableRecordings : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(UnusableRecordings, areRefusedWithoutTrainingData)
{
    const FailureCase& c = GetParam();
    const auto result = check(c.reference, c.processed);
    EXPECT_FALSE(result->report.ok);
    EXPECT_EQ(result->report.message, c.message);
    EXPECT_EQ(result->training, nullptr);
    EXPECT_EQ(result->validation, nullptr);
    // With no samples there is no peak, and the logarithm of zero would be infinite; the report
    // must hold a finite number even then.
    EXPECT_TRUE(std::isfinite(result->report.headroom));
}

// In the tooShort case 7.999854 s is 383993 samples at 48 kHz, 7 fewer than 8 s, which is what 8 s
// files with equal onsets leave at an offset of -7. The length limit therefore applies to the
// aligned samples, not to the files as read.
INSTANTIATE_TEST_SUITE_P(
    Files, UnusableRecordings,
    ::testing::Values(
        FailureCase{ "longer", "reference.wav", "long.wav", "Files have significantly different lengths: 31.500000s and 35.280000s" },
        // A file that cannot be read counts as no samples.
        FailureCase{ "truncated", "reference.wav", "truncated.wav",
                     "Files have significantly different lengths: 31.500000s and 0.000000s" },
        FailureCase{ "empty", "reference.wav", "empty.wav", "Files have significantly different lengths: 31.500000s and 0.000000s" },
        FailureCase{ "missing", "reference.wav", "no-such-file.wav",
                     "Files have significantly different lengths: 31.500000s and 0.000000s" },
        FailureCase{ "missingReference", "no-such-file.wav", "good.wav",
                     "Files have significantly different lengths: 0.000000s and 31.500000s" },
        FailureCase{ "bothMissing", "no-such-file.wav", "no-such-file.wav", "Both files are empty or could not be read." },
        FailureCase{ "tooShort", "short-reference.wav", "short.wav",
                     "Files are too short: 7.999854s remain after alignment, more than 9 seconds are needed." }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureRates, onlyTheFileAtAnotherRateIsConverted)
{
    const auto direct = check("reference.wav", "good.wav");
    // The 44.1 kHz tone is brought to the default 48 kHz, while good.wav is already there. The
    // direct check gives the values to compare with.
    const auto converted = check("reference-44100.wav", "good.wav");
    const CaptureLevelReport& report = converted->report;
    ASSERT_TRUE(report.ok) << report.message;
    EXPECT_EQ(report.referenceSampleRate, 44100.0);
    EXPECT_EQ(report.processedSampleRate, 48000.0);
    // trunc(48000 / 44100 x 1389150)
    EXPECT_EQ(report.referenceLength, toneLength);
    EXPECT_EQ(report.processedLength, toneLength);
    // The recording is untouched, and the converted tone starts where the original does: the
    // converter adds no delay.
    EXPECT_EQ(report.headroom, direct->report.headroom);
    EXPECT_EQ(report.message, direct->report.message);
    EXPECT_EQ(report.processedOnset, direct->report.processedOnset);
    // Two samples of play, because resampling can move the point where the rising burst crosses
    // the onset threshold.
    EXPECT_NEAR(report.referenceOnset, direct->report.referenceOnset, 2);

    // Both files at 48 kHz brought to 44.1 kHz.
    const auto lower = check("reference.wav", "good.wav", 44100);
    ASSERT_TRUE(lower->report.ok) << lower->report.message;
    // 31.5 s x 44100 = 1389150: lengths in the report are counted at the target rate, not at the
    // rate of the file.
    EXPECT_EQ(lower->report.referenceLength, 1389150);
    EXPECT_EQ(lower->report.processedLength, 1389150);
    // The validation part is fixed in seconds, so at this rate it has 396900 samples, not 432000.
    EXPECT_EQ(lower->validation->size(), 9 * 44100);
}

// The same recording, late or early by a known number of samples: the check finds the shift
// and cuts both pairs from the matching places of the two files.
TEST(CaptureAlignment, aShiftedRecordingIsFoundAndSlicedFromTheRightPlace)
{
    // The unshifted result is the yardstick: comparing with it cancels both the onset position and
    // the constant in the offset.
    const auto base = check("reference.wav", "good.wav");
    const CaptureRecording reference = readCaptureRecording(fixture("reference.wav"));
    for (const auto& [name, shift] : { std::pair("delayed.wav", 1000), std::pair("early.wav", -300) })
    {
        SCOPED_TRACE(name);
        const auto result = check("reference.wav", name);
        const CaptureLevelReport& report = result->report;
        ASSERT_TRUE(report.ok) << report.message;
        EXPECT_EQ(report.referenceOnset, base->report.referenceOnset);
        EXPECT_EQ(report.processedOnset, base->report.processedOnset + shift);
        const int64_t k = report.offset;
        // From a base offset of -7, for example, the delayed file would give 993 and the early one
        // -307, so both signs are exercised.
        EXPECT_EQ(k, base->report.offset + shift);

        const CaptureRecording processed = readCaptureRecording(fixture(name));
        // Only the file that runs late loses its beginning. With k = 993, reference sample 0 pairs
        // with processed sample 993; with k = -307, reference sample 307 pairs with processed
        // sample 0.
        const int64_t referenceStart = k > 0 ? 0 : -k, processedStart = k > 0 ? k : 0;
        // Both files are toneLength long, so the overlap is toneLength less the size of k: 1511007
        // samples for 993 and 1511693 for -307.
        EXPECT_EQ(report.alignedLength, k > 0 ? toneLength - k : toneLength + k);
        const CaptureDataset& training = *result->training;
        const CaptureDataset& validation = *result->validation;
        const int64_t T = training.size();
        // The ends and two places between them suffice to show a constant shift. Equality is exact
        // because at matching rates the samples are copied without conversion.
        for (const int64_t i : { int64_t(0), int64_t(1), int64_t(rate), T - 1 })
        {
            EXPECT_EQ(training.inputSamples()[i], reference.samples[size_t(referenceStart + i)]) << i;
            EXPECT_EQ(training.targetSamples()[i], processed.samples[size_t(processedStart + i)]) << i;
        }
        // Validation sample 0 must be the one right after the last training sample, at T from the
        // aligned start, so the two parts neither overlap nor leave a gap.
        for (const int64_t i : { int64_t(0), validationLength - 1 })
        {
            EXPECT_EQ(validation.inputSamples()[i], reference.samples[size_t(referenceStart + T + i)]) << i;
            EXPECT_EQ(validation.targetSamples()[i], processed.samples[size_t(processedStart + T + i)]) << i;
        }
    }
}

} // namespace
