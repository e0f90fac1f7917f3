// The rules of the level check on small signals made here: onset detection, clipping, the advice
// texts, the length tolerance, alignment by the onsets, and the refusals of recordings that
// cannot be used.

#include "Source/neural_mimeon/training/CaptureLevels.h"

#include "tests/dsp/AudioFileFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace Ostrum;

// The signals here share the default target rate of check(), so aligned data can be compared
// sample for sample with what a test made.
constexpr int32_t rate = 8000;
constexpr int64_t burst = rate / 2; // where every test signal's tone starts

// Silence for half a second, then a deterministic mixture that starts with a full step, so the
// onset is exactly at `burst`.
std::vector<float> toneSignal(double seconds, float peak = 0.5f)
{
    // A length of half a second or less would stay all silence, since the loop below starts at
    // `burst`, sample 4000.
    std::vector<float> x(size_t(seconds * rate), 0.0f);
    for (size_t i = size_t(burst); i < x.size(); ++i)
    {
        // Time counts from the burst, so both cosines are 1 at its first sample and the weights
        // 0.6 + 0.4 give the full `peak`: the signal jumps from 0 to 0.5 in one step, and no later
        // sample is louder.
        const double t = double(i - size_t(burst)) / rate;
        x[i] = float(peak * (0.6 * std::cos(2.0 * M_PI * 220.0 * t) + 0.4 * std::cos(2.0 * M_PI * 1330.0 * t)));
    }
    return x;
}

// The channel count keeps the struct's default; a test that needs another one sets it afterwards.
CaptureRecording recording(std::vector<float> samples, double sampleRate = rate)
{
    CaptureRecording r;
    r.sampleRate = sampleRate;
    // The count is taken before the move below, which takes the contents out of `samples`.
    r.frames = samples.size();
    r.samples = std::move(samples);
    return r;
}

// Shifts x by d samples but keeps its length. With d = 1000 the first 1000 samples are zero and
// the last 1000 of x are lost; with d = -300 the first 300 of x are lost and the end is filled
// with zeros.
std::vector<float> delayed(const std::vector<float>& x, int64_t d)
{
    std::vector<float> y(x.size(), 0.0f);
    for (int64_t i = 0; i < int64_t(x.size()); ++i)
        if (i - d >= 0 && i - d < int64_t(x.size()))
            y[size_t(i)] = x[size_t(i - d)];
    return y;
}

std::unique_ptr<CaptureData> check(const CaptureRecording& reference, const CaptureRecording& processed, int32_t targetRate = rate)
{
    return checkCaptureRecordings(reference, processed, "tone.wav", "recording.wav", 2048, targetRate);
}

// The onset is the first sample at or after the window whose magnitude exceeds the window's peak
// by more than a margin: 0.001 or 1 % of that peak, whichever is larger. When no sample does, the
// signal's length comes back, so a result equal to the length means "not found".
TEST(SignalOnset, isTheFirstSampleClearlyAboveTheWindowsPeak)
{
    struct Case
    {
        const char* name;
        std::vector<float> x;
        int64_t window;
        int64_t onset;
    };
    // The quiet window peaks at 0.0001, so 0.00109 stays under the limit of 0.0011 and 0.00111
    // passes it. The loud one peaks at 0.5, which puts the limit at 0.505. A window longer than
    // the signal leaves nothing to search and gives the length, 3; an empty window has peak 0, so
    // 0.002 passes where 0.0005 does not.
    const Case cases[] = {
        { "silenceThenStep", { 0, 0, 0, 0, 0.5f, 0.5f }, 3, 4 },
        // More than 0.001 above a quiet window's peak is needed.
        { "absoluteMargin", { 0, 0.0001f, 0, 0.00109f, 0.00111f }, 3, 4 },
        // With a loud window the margin is 1 %.
        { "relativeMargin", { 0.5f, -0.5f, 0, 0.505f, 0.5051f }, 3, 4 },
        { "negativeSamplesCount", { 0, 0, 0, -0.2f }, 3, 3 },
        { "insideTheWindowIsNeverAnOnset", { 0, 0.9f, 0, 0.1f, 0.95f }, 3, 4 },
        { "noOnset", { 0.2f, 0, 0, 0.1f }, 2, 4 },
        { "windowLongerThanSignal", { 0, 0, 0.5f }, 10, 3 },
        { "emptyWindow", { 0.0005f, 0.002f }, 0, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_signal_onset(c.x.data(), int64_t(c.x.size()), c.window), c.onset) << c.name;
}

// The level is 0.96 and must be exceeded: three samples at exactly 0.96 do not count. Two loud
// samples with a quiet one between them, or with opposite signs, are not clipping either. The peak
// is the largest magnitude, so -0.97 gives 0.97.
TEST(CaptureLevel, clippingIsTwoNeighboursBeyondTheLevelOnOneSide)
{
    struct Case
    {
        const char* name;
        std::vector<float> x;
        bool clipping;
        float peak;
    };
    const Case cases[] = {
        { "twoAbove", { 0.1f, 0.97f, 0.99f, 0.2f }, true, 0.99f },   { "twoBelow", { -0.97f, -0.961f, 0 }, true, 0.97f },
        { "oneAbove", { 0.1f, 0.99f, 0.2f, 0.98f }, false, 0.99f },  { "exactlyTheLevel", { 0.96f, 0.96f, 0.96f }, false, 0.96f },
        { "oppositeSides", { 0.99f, -0.99f, 0.99f }, false, 0.99f }, { "quiet", { 0.25f, -0.5f }, false, 0.5f },
    };
    for (const Case& c : cases)
    {
        const CaptureLevel level = measureCaptureLevel(c.x.data(), int64_t(c.x.size()));
        EXPECT_EQ(level.clipping, c.clipping) << c.name;
        EXPECT_EQ(level.peak, c.peak) << c.name;
    }
}

// The good range lies between 3.1 and 20 dB, and the advised change aims at 5 dB of headroom: 5 -
// 3.1 = 1.9 down, 20 - 5 = 15.0 up, 5 - (-2.5) = 7.5 down.
TEST(CaptureAdvice, textsFollowTheHeadroom)
{
    const std::string reprocess = "dB and reprocess your audio.";
    struct Case
    {
        double headroom;
        bool clipping;
        int32_t advice;
        std::string message;
    };
    // The choice is made on the unrounded value, not on the printed one: 3.11 and 3.1 both print
    // as 3.1dB, yet just the first is good, and 19.99 is good although it prints as 20.0dB.
    const Case cases[] = {
        { 3.11, false, 0, "Tracing levels are good!\n\nImported audio file has 3.1dB of headroom." },
        { 19.99, false, 0, "Tracing levels are good!\n\nImported audio file has 20.0dB of headroom." },
        // The ends of the good range are not good.
        { 3.1, false, 1,
          "We recommended to REDUCE the level of your signal chain by 1.9" + reprocess + "\n\nImported audio file has 3.1dB of headroom." },
        { 20.0, false, 1,
          "We recommended to INCREASE the level of your signal chain by 15.0" + reprocess
              + "\n\nImported audio file has 20.0dB of headroom." },
        // A float file above full scale has negative headroom.
        { -2.5, false, 1,
          "We recommended to REDUCE the level of your signal chain by 7.5" + reprocess
              + "\n\nImported audio file has -2.5dB of headroom." },
        // Clipping asks for 5 dB whatever the headroom.
        { 12.0, true, 2, "Imported audio file has clipping.\n\nWe recommend to REDUCE the level of your signal chain by 5.0" + reprocess },
    };
    for (const Case& c : cases)
    {
        const CaptureAdvice advice = adviseCaptureLevel(c.headroom, c.clipping);
        EXPECT_EQ(advice.advice, c.advice) << c.headroom;
        EXPECT_EQ(advice.message, c.message) << c.headroom;
    }
}

TEST(CaptureLengths, mayDifferByATenthOfTheReference)
{
    struct Case
    {
        double processedSeconds;
        bool ok;
    };
    const Case cases[] = { { 33.5, false }, { 33.0, true }, { 27.0, true }, { 26.9, false } };
    // The tones start at the same sample whatever their length, so alignment cuts next to nothing
    // and the length alone decides these cases.
    const CaptureRecording reference = recording(toneSignal(30.0));
    for (const Case& c : cases)
    {
        const auto result = check(reference, recording(toneSignal(c.processedSeconds)));
        EXPECT_EQ(result->report.ok, c.ok) << c.processedSeconds << ": " << result->report.message;
    }
    EXPECT_EQ(check(reference, recording(toneSignal(33.5)))->report.message,
              "Files have significantly different lengths: 30.000000s and 33.500000s");
}

// The processed tone starts 1000 samples after the reference's: the offset is 993 and the
// processed signal is read from sample 993; an early one is read from the start against the
// reference from -offset on.
TEST(CaptureAlignment, theOffsetCutsBothSignalsAtTheirMatchingPlaces)
{
    const std::vector<float> x = toneSignal(12.0);
    // The three delays give a positive offset, a negative one, and an offset of exactly 0, where
    // neither signal loses a sample.
    for (const int64_t d : { int64_t(1000), int64_t(-300), int64_t(7) })
    {
        SCOPED_TRACE(d);
        const std::vector<float> y = delayed(x, d);
        const auto result = check(recording(x), recording(y));
        const CaptureLevelReport& report = result->report;
        // A refused pair has no datasets, so the test must stop here before it dereferences them
        // below.
        ASSERT_TRUE(report.ok) << report.message;
        EXPECT_EQ(report.referenceOnset, burst);
        EXPECT_EQ(report.processedOnset, burst + d);
        // The offset is the difference of the onsets less 7 samples, so after the cut the
        // processed tone still starts 7 samples behind the reference's. For d = 1000 that is 5000
        // - 4000 - 7 = 993.
        const int64_t k = d - 7;
        EXPECT_EQ(report.offset, k);
        const int64_t n = int64_t(x.size());
        // The common length shrinks by what is cut from the start of one signal: 96000 - 993 =
        // 95007 for d = 1000, and 96000 - 307 = 95693 for d = -300.
        EXPECT_EQ(report.alignedLength, k > 0 ? n - k : n + k);
        const int64_t referenceStart = k > 0 ? 0 : -k, processedStart = k > 0 ? k : 0;
        const CaptureDataset& training = *result->training;
        // The last 9 s (72000 samples) go to validation and the rest to training: 23007 samples
        // for d = 1000.
        EXPECT_EQ(training.size(), report.alignedLength - 9 * rate);
        EXPECT_EQ(result->validation->size(), 9 * rate);
        for (int64_t i = 0; i < training.size(); i += 997)
        {
            ASSERT_EQ(training.inputSamples()[i], x[size_t(referenceStart + i)]) << i;
            ASSERT_EQ(training.targetSamples()[i], y[size_t(processedStart + i)]) << i;
        }
        // Validation continues where training stops, at sample T. Its final sample is the end of
        // the signal that was cut: for d = 1000, 993 + 23007 + 71999 = 95999, the last index of y.
        const int64_t last = 9 * rate - 1, T = training.size();
        EXPECT_EQ(result->validation->inputSamples()[last], x[size_t(referenceStart + T + last)]);
        EXPECT_EQ(result->validation->targetSamples()[last], y[size_t(processedStart + T + last)]);
    }
}

struct Refusal
{
    const char* name;
    CaptureRecording reference;
    CaptureRecording processed;
    int32_t targetRate;
    std::string message;
};

TEST(CaptureRefusals, unusableRecordingsGetAClearMessageAndNoData)
{
    const std::vector<float> tone = toneSignal(10.0);
    CaptureRecording noChannels = recording(tone);
    noChannels.channels = 0;
    std::vector<float> withNaN = tone;
    withNaN[12345] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> withInfinity = tone;
    // A single bad sample is enough for a refusal, even one in the silent lead.
    withInfinity[5] = std::numeric_limits<float>::infinity();
    std::vector<float> noise = tone;
    // This overwrites the silent lead too: the signal is about as loud at its start as later, so
    // nothing rises clearly above the opening.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = 0.3f * float(std::sin(double(i) * 0.37) * std::cos(double(i) * 0.011));
    // Built like a file that was judged by its header: a frame count but no samples. 7208000
    // frames at 8000 Hz are 901 s, over the limit in seconds although far below the one in
    // samples.
    CaptureRecording huge = recording({}, 8000.0);
    huge.frames = 8000 * 901;
    huge.tooLarge = true;

    // In the last row 76000 samples less an offset of 4007 - 7 = 4000 leave 72000, exactly 9 s.
    // Validation would take them all and leave nothing to train on, so exactly 9 s is still too
    // short.
    const Refusal cases[] = {
        { "referenceWithoutChannels", noChannels, recording(tone), rate, "Reference file has wrong number of channels: 0" },
        { "targetRate", recording(tone), recording(tone), 0, "Tracing at 0 Hz is not supported (8000 to 384000 Hz are supported)." },
        { "fileRate", recording(tone, 4000.0), recording(tone), rate,
          "Reference file has an unsupported sample rate: 4000 Hz (8000 to 384000 Hz are supported)." },
        { "notANumber", recording(tone), recording(withNaN), rate, "Imported audio file holds samples that are not numbers." },
        { "infinity", recording(withInfinity), recording(tone), rate, "Reference file holds samples that are not numbers." },
        { "silent", recording(tone), recording(std::vector<float>(tone.size(), 0.0f)), rate, "Imported audio file is silent." },
        { "referenceWithoutOnset", recording(noise), recording(tone), rate,
          "The start of the test tone was not found in the reference file." },
        { "recordingWithoutOnset", recording(tone), recording(noise), rate,
          "The start of the test tone was not found in the imported audio file." },
        { "tooLarge", recording(tone), huge, rate,
          "Imported audio file is too large to trace: 1 channel(s) of 901.000000s at 8000 Hz (at most 900 seconds and 134217728 samples "
          "are read)." },
        // 9.5 s, but the offset leaves less than 9 s in common.
        { "shortAfterAlignment", recording(toneSignal(9.5)), recording(delayed(toneSignal(9.5), 4007)), rate,
          "Files are too short: 9.000000s remain after alignment, more than 9 seconds are needed." },
    };
    for (const Refusal& c : cases)
    {
        const auto result = check(c.reference, c.processed, c.targetRate);
        EXPECT_FALSE(result->report.ok) << c.name;
        EXPECT_EQ(result->report.message, c.message) << c.name;
        EXPECT_EQ(result->training, nullptr) << c.name;
        EXPECT_EQ(result->validation, nullptr) << c.name;
        // The headroom must stay a usable number even here: a silent file has peak 0, whose level
        // in dB would be infinite.
        EXPECT_TRUE(std::isfinite(result->report.headroom)) << c.name;
    }
}

// Only the reference's channels are checked; levels that are not good still train.
TEST(CaptureRefusals, aRecordingWithoutChannelsOrWithPoorLevelsStillTrains)
{
    // A peak of 0.02 is about 34 dB of headroom, beyond the 20 dB where the good range ends.
    CaptureRecording processed = recording(toneSignal(10.0, 0.02f));
    processed.channels = 0;
    const auto result = check(recording(toneSignal(10.0)), processed);
    EXPECT_TRUE(result->report.ok) << result->report.message;
    EXPECT_EQ(result->report.advice, CaptureLevelReport::levelShouldChange);
    EXPECT_NE(result->training, nullptr);
}

// A file longer than fifteen minutes is refused from its header, before its samples are read.
TEST(CaptureRecordingFiles, aFileTooLongIsRefusedFromItsHeader)
{
    AudioFixtures::TemporaryFolder folder;
    // A rate of 1000 Hz with one byte per frame keeps 901 s below a megabyte. The value 128 is
    // silence in unsigned 8-bit samples.
    const uint32_t frames = 1000 * 901;
    const std::string path = folder.write("long.wav", AudioFixtures::riff({ { "fmt ", AudioFixtures::fmtPayload(1, 1, 1000, 1, 8) },
                                                                            { "data", AudioFixtures::Bytes(frames, 128) } }));
    const CaptureRecording r = readCaptureRecording(path);
    EXPECT_TRUE(r.tooLarge);
    // For a file that is too long, `frames` holds the header's count while `samples` is empty, so
    // the two must not be taken as equal.
    EXPECT_EQ(r.frames, frames);
    EXPECT_EQ(r.sampleRate, 1000.0);
    EXPECT_TRUE(r.samples.empty());

    // An unreadable file reads as one channel of nothing at 44.1 kHz.
    const CaptureRecording missing = readCaptureRecording(folder.getPath() + "/missing.wav");
    EXPECT_EQ(missing.channels, 1u);
    EXPECT_EQ(missing.sampleRate, 44100.0);
    EXPECT_TRUE(missing.samples.empty());
    EXPECT_FALSE(missing.tooLarge);
}

// A stereo recording is judged by its first channel alone: a loud, clipping second channel
// changes nothing, and the samples are not taken across the channels.
TEST(CaptureRecordingFiles, aStereoRecordingIsReadThroughItsFirstChannel)
{
    const std::vector<float> tone = toneSignal(10.0);
    std::vector<float> interleaved;
    // The second channel swings between both ends of full scale. If any of it reached the
    // measurement, the peak would rise from 0.5 to 1 and the headroom fall from about 6 dB to 0.
    for (size_t i = 0; i < tone.size(); ++i)
        interleaved.insert(interleaved.end(), { tone[i], i % 2 == 0 ? 1.0f : -1.0f });
    const AudioFixtures::Bytes image = AudioFixtures::riff(
        { { "fmt ", AudioFixtures::fmtPayload(3, 2, rate, 8, 32) }, { "data", AudioFixtures::encodeFloats(interleaved, false) } });
    const CaptureRecording stereo = readCaptureRecording(image.data(), image.size());
    EXPECT_EQ(stereo.channels, 2u);
    // Frames count per channel: 80000 here, not the 160000 interleaved values.
    EXPECT_EQ(stereo.frames, tone.size());
    EXPECT_EQ(stereo.samples, tone);

    // The same tone as a mono recording gives the expected report, so each difference below would
    // come from the second channel.
    const auto mono = check(recording(tone), recording(tone));
    const auto result = check(recording(tone), stereo);
    ASSERT_TRUE(result->report.ok) << result->report.message;
    EXPECT_EQ(result->report.advice, CaptureLevelReport::levelsGood);
    EXPECT_EQ(result->report.message, mono->report.message);
    EXPECT_EQ(result->report.headroom, mono->report.headroom);
    EXPECT_EQ(result->report.alignedLength, mono->report.alignedLength);
}

} // namespace
