// The eleven preamplifier models as the amplifier channel drives them: silence at the operating
// point, repeatability after a reset, compression of a rising sine at every gain at the
// oversampled rates, the channel and output-stage variants, and no allocation while processing.

#include "Source/amp/RigvalePreampModels.h"
#include "Source/amp/SvtPreamp.h"
#include "Source/amp/WizardPreamp.h"
#include "tests/dsp/AllocationCounter.h"
#include "tests/dsp/SignalKit.h"
#include "tests/effects/UnitTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Ostrum;

namespace
{

constexpr double pi = 3.141592653589793;

const char* const modelNames[rigvalePreampModelCount] = { "Bassman", "Wizard channel 0", "Wizard channel 1", "Evh5153", "Ac30",
                                                          "Uber",    "Pv5150",           "TCrown",           "Vh4",     "Svt",
                                                          "Vantor" };

// processStages, then processOutputStage in place, as the channel runs them (its tonestack sits
// between the two).
std::vector<double> run(RigvalePreampModel& model, const std::vector<double>& input)
{
    std::vector<double> output(input.size());
    model.processStages(input.data(), output.data(), (int)input.size());
    model.processOutputStage(output.data(), output.data(), (int)output.size());
    return output;
}

std::unique_ptr<RigvalePreampModel> make(int index, float rate)
{
    auto model = makeRigvalePreampModel(index, 44100.0f);
    model->setSampleRate(rate);
    return model;
}

std::vector<double> sine(double amplitude, double hz, float rate, int n)
{
    std::vector<double> x((size_t)n);
    for (int i = 0; i < n; ++i)
        x[(size_t)i] = amplitude * std::sin(2.0 * pi * hz * i / rate);
    return x;
}

// The amplitude of the 1 kHz component over the second half of x (whole periods at 176.4 and
// 192 kHz), which the DC blockers' settling after a bias shift does not reach.
double fundamental(const std::vector<double>& x, float rate)
{
    const std::vector<double> half(x.begin() + (std::ptrdiff_t)(x.size() / 2), x.end());
    return 2.0 * std::abs(UnitTestKit::responseOf(half, 1000.0, rate)) / (double)half.size();
}

double rms(const std::vector<double>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += x[i] * x[i];
    return std::sqrt(sum / (double)(x.size() - from));
}

TEST(PreampModels, SilenceStaysSilentFromConstructionAndAfterReset)
{
    for (int index = 0; index < rigvalePreampModelCount; ++index)
    {
        SCOPED_TRACE(modelNames[index]);
        auto model = make(index, 176400.0f);
        const std::vector<double> silence(17640, 0.0);
        for (double v : run(*model, silence))
            ASSERT_NEAR(v, 0.0, 1e-9);
        run(*model, SignalKit::randomSignal<double>(4096, 11));
        model->reset();
        for (double v : run(*model, silence))
            ASSERT_NEAR(v, 0.0, 1e-9);
    }
}

TEST(PreampModels, ResetRepeatsTheSameOutputForTheSameInput)
{
    std::vector<double> input = SignalKit::randomSignal<double>(8192, 5);
    for (double& v : input)
        v *= 2.0;
    for (int index = 0; index < rigvalePreampModelCount; ++index)
    {
        auto model = make(index, 192000.0f);
        model->setParameter(0, 0.8f);
        // A knob glide carries on across a reset, so it finishes first.
        run(*model, std::vector<double>(19200, 0.0));
        model->reset();
        const std::vector<double> first = run(*model, input);
        model->reset();
        EXPECT_EQ(run(*model, input), first) << modelNames[index];
    }
}

// A 1 kHz sine rising in level: the gain the sine sees never rises with the drive, and no sample
// is ever non-finite, at every gain setting and at both oversampled rates. (The output itself may
// fall at the top: grid current charges the cathode capacitors and blocks the stages.)
TEST(PreampModels, RisingSinesCompressMonotonicallyAndStayFinite)
{
    const double levels[] = { 0.01, 0.03, 0.1, 0.3, 1.0, 3.0, 10.0 };
    for (float rate : { 176400.0f, 192000.0f })
        for (int index = 0; index < rigvalePreampModelCount; ++index)
            for (float gain : { 0.0f, 0.5f, 1.0f })
            {
                SCOPED_TRACE(std::string(modelNames[index]) + " at gain " + std::to_string(gain) + ", " + std::to_string(rate));
                auto model = make(index, rate);
                model->setParameter(0, gain);
                // The knob glides to its target while the model idles.
                run(*model, std::vector<double>((size_t)(rate / 10.0f), 0.0));
                const int n = (int)(rate / 25.0f);
                double previousRatio = 0.0;
                for (double level : levels)
                {
                    model->reset();
                    const std::vector<double> output = run(*model, sine(level, 1000.0, rate, n));
                    for (double v : output)
                        ASSERT_TRUE(std::isfinite(v));
                    const double ratio = fundamental(output, rate) / level;
                    EXPECT_GT(ratio, 0.0) << level;
                    if (previousRatio > 0.0)
                    {
                        EXPECT_LE(ratio, previousRatio * 1.02) << level;
                    }
                    previousRatio = ratio;
                }
            }
}

TEST(PreampModels, ShortWizardChannelNeverTouchesTheFirstStage)
{
    WizardPreamp shortPath(1, 44100.0f), fullPath(0, 44100.0f);
    shortPath.setSampleRate(176400.0f);
    fullPath.setSampleRate(176400.0f);
    const TriodeStageRecord before = shortPath.getFirstStage().getRecord();
    const std::vector<double> input = sine(2.0, 440.0, 176400.0f, 8820);
    const std::vector<double> shortOut = run(shortPath, input);
    const std::vector<double> fullOut = run(fullPath, input);
    EXPECT_EQ(std::memcmp(&before, &shortPath.getFirstStage().getRecord(), sizeof before), 0);
    EXPECT_NE(fullPath.getFirstStage().getRecord().Vk, before.Vk);
    EXPECT_NE(shortOut, fullOut);
    // The gain control moves the short path too (below clipping).
    const std::vector<double> quiet = sine(0.001, 440.0, 176400.0f, 8820);
    shortPath.reset();
    const double atHalf = rms(run(shortPath, quiet), 4410);
    shortPath.setParameter(0, 1.0f);
    run(shortPath, std::vector<double>(17640, 0.0));
    shortPath.reset();
    EXPECT_GT(rms(run(shortPath, quiet), 4410), 1.5 * atHalf);
}

TEST(PreampModels, BassMidControlActsOnTheOutputStageOnly)
{
    SvtPreamp reference(176400.0f), changed(176400.0f), ignored(176400.0f);
    const std::vector<double> input = sine(0.5, 1000.0, 176400.0f, 17640);
    changed.setParameter(1, 1.0f);
    ignored.setParameter(2, 1.0f);
    std::vector<double> a(input.size()), b(input.size()), c(input.size());
    reference.processStages(input.data(), a.data(), (int)a.size());
    changed.processStages(input.data(), b.data(), (int)b.size());
    ignored.processStages(input.data(), c.data(), (int)c.size());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    const std::vector<double> stages = a;
    reference.processOutputStage(stages.data(), a.data(), (int)a.size());
    changed.processOutputStage(stages.data(), b.data(), (int)b.size());
    ignored.processOutputStage(stages.data(), c.data(), (int)c.size());
    EXPECT_EQ(a, c);
    // The mid control at its top boosts around 1 kHz.
    EXPECT_GT(rms(b, 8820), 1.5 * rms(a, 8820));
}

// Models without an output stage pass it through; the four with one shape it.
TEST(PreampModels, OutputStagesPassOrShapeAsTheModelSays)
{
    const bool shapes[rigvalePreampModelCount] = { false, false, false, false, false, true, false, false, true, true, true };
    const std::vector<double> input = sine(0.3, 1000.0, 176400.0f, 4410);
    for (int index = 0; index < rigvalePreampModelCount; ++index)
    {
        auto model = make(index, 176400.0f);
        std::vector<double> output(input.size());
        model->processOutputStage(input.data(), output.data(), (int)input.size());
        EXPECT_EQ(output != input, shapes[index]) << modelNames[index];
        // n = 0 writes nothing.
        double untouched = 7.0;
        model->processStages(&untouched, &untouched, 0);
        model->processOutputStage(&untouched, &untouched, 0);
        EXPECT_EQ(untouched, 7.0);
    }
}

TEST(PreampModels, ProcessingAndKnobChangesAllocateNothing)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted in this build";
    std::vector<double> buffer = sine(1.0, 220.0, 192000.0f, 512);
    for (int index = 0; index < rigvalePreampModelCount; ++index)
    {
        auto model = make(index, 192000.0f);
        AllocationCounter::Scope scope;
        for (int block = 0; block < 20; ++block)
        {
            model->setParameter(0, 0.05f * (float)block);
            model->setParameter(1, 1.0f - 0.05f * (float)block);
            model->processStages(buffer.data(), buffer.data(), (int)buffer.size());
            model->processOutputStage(buffer.data(), buffer.data(), (int)buffer.size());
        }
        EXPECT_EQ(scope.count(), 0) << modelNames[index];
    }
}

TEST(PreampModels, FactoryKnowsElevenModels)
{
    for (int index = 0; index < rigvalePreampModelCount; ++index)
        EXPECT_NE(makeRigvalePreampModel(index, 44100.0f), nullptr);
    EXPECT_EQ(makeRigvalePreampModel(-1, 44100.0f), nullptr);
    EXPECT_EQ(makeRigvalePreampModel(rigvalePreampModelCount, 44100.0f), nullptr);
}

} // namespace
