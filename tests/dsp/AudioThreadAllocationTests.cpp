// The processing entries that run on the audio thread allocate nothing once their owner has
// prepared them (rate, block size, first use). Each case prepares one building block, runs a
// first block, and then counts the allocations of further blocks.

#include "framework/dsp/Accumulators.h"
#include "framework/dsp/Dynamics.h"
#include "framework/dsp/FFTConvolver.h"
#include "framework/dsp/FFTProcessor.h"
#include "framework/dsp/FrequencySpectrumProcessor.h"
#include "framework/dsp/MatrixProduct.h"
#include "framework/dsp/ParametricIIRFilter.h"
#include "framework/dsp/PolyphaseIIROversamplerWrapper.h"
#include "framework/dsp/SincResampler.h"
#include "framework/dsp/VicanekFilter.h"

#include "AllocationCounter.h"
#include "SignalKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace Ostrum;

namespace
{

class Halver : public SpecializedAudioProcessor<double>
{
public:
    Halver() : SpecializedAudioProcessor<double>(1, 1, 44100.0f) {}

protected:
    using SpecializedAudioProcessor<double>::runMono;
    void runMono(const double* in, double* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = 0.5 * in[i];
    }
};

class PassSpectrum : public FrequencySpectrumProcessor<double>
{
public:
    PassSpectrum() : FrequencySpectrumProcessor<double>(1024, 256, 2, 44100.0f) {}

protected:
    void processSpectrum(Spectrum& in, Spectrum& out, int n) override
    {
        for (int k = 0; k < n; ++k)
        {
            out.real[k] = in.real[k];
            out.imaginary[k] = in.imaginary[k];
        }
    }
};

struct KnobLowPass : ParametricIIRFilter<double, 2, 1>
{
    explicit KnobLowPass(float rate) : ParametricIIRFilter<double, 2, 1>(rate) { applyStoredParameters(); }

    void updateCoefficients() override
    {
        const double wc = 2.0 * 3.141592653589793 * 100.0 * (1.0 + 99.0 * (double)parameters[0]);
        analogDenominator[0] = 1.0;
        analogDenominator[1] = 1.4142135623730951 / wc;
        analogDenominator[2] = 1.0 / (wc * wc);
        analogNumerator[0] = 1.0;
        updateDigitalCoefficients();
    }
};

struct Case
{
    const char* name;
    // Builds and prepares the block and returns one audio-thread block of work.
    std::function<std::function<void()>()> prepare;
};

} // namespace

TEST(AudioThreadAllocation, PreparedBlocksAllocateNothingWhileProcessing)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted in the sanitizer builds";

    const int block = 128;
    const auto left = SignalKit::randomSignal<double>(4096, 1), right = SignalKit::randomSignal<double>(4096, 2);
    const auto floats = SignalKit::randomSignal<float>(4096, 3);

    const Case cases[] = {
        { "oversampler x4, mono and stereo",
          [&] {
              auto wrapper = std::make_shared<PolyphaseIIROversamplerWrapper<double, 1>>(makeDefaultPolyphasePrototypes(), 44100.0f);
              wrapper->addProcessor(new Halver);
              wrapper->addProcessor(new Halver);
              wrapper->setOversamplingFactor(4);
              wrapper->setBlockSize(block);
              auto out = std::make_shared<std::vector<double>>(2 * block);
              return std::function<void()>([=, &left, &right] {
                  wrapper->processMono(left.data(), out->data(), block);
                  wrapper->processStereo(left.data(), right.data(), out->data(), out->data() + block, block);
              });
          } },
        { "pitch accumulator, frames of 4096 every 1024 samples",
          [&] {
              auto acc = std::make_shared<PitchAccumulator<double>>(4096, 1024, 2, 44100.0f);
              return std::function<void()>([=, &left] { acc->push(left.data(), 1500); });
          } },
        { "spectrum accumulator",
          [&] {
              auto acc = std::make_shared<SpectrumAccumulator<double>>(2048, 10);
              return std::function<void()>([=, &left] { acc->push(left.data(), 1500); });
          } },
        { "sinc resampler, 44.1 to 48 kHz",
          [&] {
              auto resampler = std::make_shared<SincResampler>(44100.0f, 48000.0f);
              auto out = std::make_shared<std::vector<double>>(2 * block);
              return std::function<void()>([=, &left] {
                  for (int i = 0; i < block; ++i)
                      resampler->pushSample(left[(size_t)i]);
                  resampler->readOutput(out->data(), 2 * block);
              });
          } },
        { "frequency spectrum processor",
          [&] {
              auto processor = std::make_shared<PassSpectrum>();
              auto out = std::make_shared<std::vector<double>>(block);
              return std::function<void()>([=, &left] { processor->processBlock(left.data(), out->data(), block); });
          } },
        { "partitioned convolver, 3000 taps",
          [&] {
              auto convolver = std::make_shared<FFTConvolver<float, 1>>(floats.data(), 3000, block, 0.0f);
              auto out = std::make_shared<std::vector<float>>(block);
              return std::function<void()>([=, &floats] {
                  convolver->process(floats.data(), out->data(), 100);
                  convolver->process(floats.data(), out->data(), block);
              });
          } },
        { "smoothed parametric filter while it glides",
          [&] {
              auto smoother = std::make_shared<FilterParameterChangeSmoother<double, KnobLowPass>>(std::make_unique<KnobLowPass>(44100.0f),
                                                                                                   0.001f, 0.01f);
              auto out = std::make_shared<std::vector<double>>(block);
              auto target = std::make_shared<float>(0.0f);
              return std::function<void()>([=, &left] {
                  *target = *target > 0.5f ? 0.0f : 1.0f;
                  smoother->setParameter(0, *target);
                  smoother->process(left.data(), out->data(), block);
              });
          } },
        { "matched sections and dynamics",
          [&] {
              auto section = std::make_shared<VicanekFilter<double>>(VicanekFilter<double>::peak, 1000.0f, 0.7f, 6.0f, 0.0f, 44100.0f);
              auto gate = std::make_shared<Gate<double>>(-40.0, 10.0, 100.0, 44100.0f);
              auto compressor = std::make_shared<Compressor<double>>(-20.0, 10.0, 100.0, 44100.0f);
              auto out = std::make_shared<std::vector<double>>(block);
              auto floatOut = std::make_shared<std::vector<float>>(block);
              return std::function<void()>([=, &left, &floats] {
                  section->process(left.data(), out->data(), block);
                  section->processFloat(floats.data(), floatOut->data(), block);
                  gate->process(left.data(), out->data(), block);
                  compressor->process(left.data(), out->data(), block);
              });
          } },
        { "matrix product: layer kernels and the serial library path",
          [&] {
              prepareMatrixProduct();
              auto a = std::make_shared<std::vector<float>>(SignalKit::randomSignal<float>(32 * 32, 4));
              auto b = std::make_shared<std::vector<float>>(SignalKit::randomSignal<float>(32 * 256, 5));
              auto c = std::make_shared<std::vector<float>>(32 * 256);
              return std::function<void()>([=] {
                  sgemm(16, 256, 16, 1.0f, a->data(), 16, b->data(), 16, 1.0f, c->data(), 16);
                  sgemm(8, 256, 8, 1.0f, a->data(), 8, b->data(), 8, 0.0f, c->data(), 8);
                  sgemm(32, 256, 32, 1.0f, a->data(), 32, b->data(), 32, 1.0f, c->data(), 32);
              });
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto run = c.prepare();
        run(); // the first block after preparing
        AllocationCounter::Scope scope;
        for (int i = 0; i < 8; ++i)
            run();
        EXPECT_EQ(scope.count(), 0);
    }
}

TEST(AudioThreadAllocation, FFTLayerAllocatesNothingAtAnySize)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted in the sanitizer builds";
    for (int n = 4; n <= 65536; n *= 2)
    {
        SCOPED_TRACE(n);
        OouraFFTProcessor fft;
        fft.setSize((std::uint64_t)n);
        std::vector<double> data = SignalKit::randomSignal<double>((size_t)n + 2, 1);
        std::vector<double> re((size_t)n / 2 + 1), im((size_t)n / 2 + 1), out((size_t)n + 2);
        std::vector<float> fdata = SignalKit::randomSignal<float>((size_t)n + 2, 2);
        std::vector<float> fre((size_t)n / 2 + 1), fim((size_t)n / 2 + 1);
        auto run = [&] {
            fft.forwardInPlace(data.data());
            fft.inverseInPlace(data.data());
            fft.forward(data.data(), out.data());
            fft.forwardSplit(data.data(), re.data(), im.data());
            fft.inverseSplit(out.data(), re.data(), im.data());
            fft.forwardSplit(fdata.data(), fre.data(), fim.data());
            fft.inverseSplit(fdata.data(), fre.data(), fim.data());
            fft.forwardInPlace(fdata.data());
            fft.inverseInPlace(fdata.data());
        };
        run();
        AllocationCounter::Scope scope;
        run();
        EXPECT_EQ(scope.count(), 0);
    }
}
