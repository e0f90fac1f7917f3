// One channel of the amplifier core as the rig runs it at 48 kHz: the core inside the polyphase
// oversampler at four times the rate (the up and down sampling included), the stomps off as the
// amp chain's defaults leave them, the pre-equaliser at its defaults, the preamplifier at its
// middle gain, the FMV tonestack and the power stage, in 128-sample host blocks of a plucked-note
// signal. ns_per_sample counts host samples: at 48 kHz a whole core is 20833 ns per sample, so
// 0.7 % of it is about 146 ns.
//
// The parts, to see what dominates: the oversampler alone (no unit), the channel with the
// amplifier off (stomps and pre-equaliser only), the channel with each preamplifier, and with
// every knob gliding. The reference in the same run is one FMV tonestack filter alone at 192 kHz,
// per 192 kHz sample, so the figures also read as "so many fourth-order filters".

#include "Source/amp/RigvaleCore.h"
#include "Source/amp/RigvaleCoreParameters.h"
#include "framework/dsp/PolyphaseIIROversamplerWrapper.h"

#include "bench/amp/CoreBenchSignal.h"
#include "bench/dsp/BenchKit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace Ostrum;

using CoreBenchSignal::hostBlock;
using CoreBenchSignal::hostRate;
using CoreBenchSignal::signal;

struct Channel
{
    PolyphaseIIROversamplerWrapper<double, 1> wrapper{ makeDefaultPolyphasePrototypes(), 44100.0f };
    RigvaleCore* core = nullptr;

    explicit Channel(bool withCore, int preamp = 5, bool amplifierOn = true)
    {
        if (withCore)
        {
            core = new RigvaleCore(44100.0f, RigvaleCore::standardModels());
            wrapper.addProcessor(core);
        }
        wrapper.setSampleRate(hostRate);
        wrapper.setOversamplingFactor(4);
        wrapper.setBlockSize(hostBlock);
        if (core != nullptr)
        {
            for (int stompStatus : { 7, 11, 15, 20, 22, 27, 32 })
                core->setParameter(stompStatus, 0.0f);
            core->setParameter(RigvaleCoreParameters::amplifierStatus, amplifierOn ? 1.0f : 0.0f);
            core->setPreampIndex(preamp);
        }
    }
};

void run(benchmark::State& state, Channel& channel, bool glide)
{
    BenchKit::ScopedFlushToZero ftz;
    const auto& x = signal();
    std::vector<double> y((size_t)hostBlock);
    size_t offset = 0;
    int block = 0;
    for (auto _ : state)
    {
        // New targets every block keep the tonestacks and the gain network gliding throughout.
        if (glide && channel.core != nullptr)
        {
            const float v = (block++ % 2 == 0) ? 0.2f : 0.8f;
            for (int index = 52; index <= 56; ++index)
                channel.core->setParameter(index, index % 2 == 0 ? v : 1.0f - v);
        }
        channel.wrapper.processMono(x.data() + offset, y.data(), hostBlock);
        benchmark::DoNotOptimize(y.data());
        offset = (offset + hostBlock) % x.size();
    }
    BenchKit::reportNanosecondsPerSample(state, hostBlock);
}

void TonestackFilterAlone(benchmark::State& state)
{
    BenchKit::ScopedFlushToZero ftz;
    FMVTonestack filter(4.0f * hostRate);
    const auto& x = signal();
    std::vector<double> y((size_t)hostBlock * 4);
    size_t offset = 0;
    for (auto _ : state)
    {
        filter.process(x.data() + offset, y.data(), hostBlock * 4);
        benchmark::DoNotOptimize(y.data());
        offset = (offset + hostBlock * 4) % (x.size() - hostBlock * 4);
    }
    BenchKit::reportNanosecondsPerSample(state, hostBlock * 4);
}

void OversamplerAlone(benchmark::State& state)
{
    Channel channel(false);
    run(state, channel, false);
}

void ChannelAmplifierOff(benchmark::State& state)
{
    Channel channel(true, 5, false);
    run(state, channel, false);
}

void ChannelWithPreamp(benchmark::State& state)
{
    Channel channel(true, (int)state.range(0));
    run(state, channel, false);
}

void ChannelGliding(benchmark::State& state)
{
    Channel channel(true, (int)state.range(0));
    run(state, channel, true);
}

} // namespace

BENCHMARK(TonestackFilterAlone);
BENCHMARK(OversamplerAlone);
BENCHMARK(ChannelAmplifierOff);
BENCHMARK(ChannelWithPreamp)->DenseRange(0, RigvaleCore::preampCount - 1);
BENCHMARK(ChannelGliding)->Arg(5);
