#pragma once

// The reference of the convolution benchmarks: juce::dsp::Convolution with zero latency on one
// mono channel, with the response as given (no trimming, no normalising). The JUCE modules are
// built on FFTW (JUCE_DSP_USE_SHARED_FFTW), so the reference runs on a fast FFT.

#include "BenchKit.h"

#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <thread>
#include <vector>

namespace BenchKit
{

class JuceConvolutionReference
{
public:
    JuceConvolutionReference(const float* response, int taps, double sampleRate, int blockSize) : blockSize(blockSize)
    {
        convolution.prepare({ sampleRate, static_cast<juce::uint32>(blockSize), 1 });
        juce::AudioBuffer<float> ir(1, taps);
        ir.copyFrom(0, 0, response, taps);
        convolution.loadImpulseResponse(std::move(ir), sampleRate, juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                        juce::dsp::Convolution::Normalise::no);
        silence.assign(static_cast<std::size_t>(blockSize), 0.0f);
        scratch.assign(static_cast<std::size_t>(blockSize), 0.0f);

        // The response is built on JUCE's background thread and faded in over a few blocks: run
        // until it is installed, then a further second of audio so that no crossfade is left.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (convolution.getCurrentIRSize() != taps && std::chrono::steady_clock::now() < deadline)
        {
            process(silence.data(), scratch.data());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        installed = convolution.getCurrentIRSize() == taps;
        for (int i = 0; installed && i < static_cast<int>(sampleRate) / blockSize; ++i)
            process(silence.data(), scratch.data());
    }

    /** False when JUCE did not install the response within 30 s. */
    bool isInstalled() const noexcept { return installed; }

    /** One block of blockSize samples. */
    void process(const float* in, float* out)
    {
        float* inChannels[] = { const_cast<float*>(in) };
        float* outChannels[] = { out };
        const juce::dsp::AudioBlock<const float> inBlock(inChannels, 1, static_cast<std::size_t>(blockSize));
        juce::dsp::AudioBlock<float> outBlock(outChannels, 1, static_cast<std::size_t>(blockSize));
        convolution.process(juce::dsp::ProcessContextNonReplacing<float>(inBlock, outBlock));
    }

    /** The benchmark loop of the reference: the response, then input block after block (wrapping
        around), reported as ns_per_sample. */
    static void run(benchmark::State& state, const float* response, int taps, double sampleRate, int blockSize,
                    const std::vector<float>& input)
    {
        ScopedFlushToZero ftz;
        JuceConvolutionReference convolution(response, taps, sampleRate, blockSize);
        if (!convolution.isInstalled())
        {
            state.SkipWithError("the response was not installed");
            return;
        }
        std::vector<float> output(static_cast<std::size_t>(blockSize));
        std::size_t position = 0;
        for (auto _ : state)
        {
            convolution.process(input.data() + position, output.data());
            benchmark::DoNotOptimize(output.data());
            position = (position + static_cast<std::size_t>(blockSize)) % input.size();
        }
        reportNanosecondsPerSample(state, blockSize);
    }

private:
    const int blockSize;
    juce::dsp::Convolution convolution;
    std::vector<float> silence;
    std::vector<float> scratch;
    bool installed = false;
};

} // namespace BenchKit
