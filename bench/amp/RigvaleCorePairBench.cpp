// Both channels of the amplifier core as the rig's stereo path runs them at 48 kHz: two cores in
// one polyphase oversampler at four times the rate, run as a pair, each set as the one-channel
// benchmark sets its core (stomps off, pre-equaliser at its defaults, the preamplifier of the
// argument at its middle gain, the FMV tonestack, the power stage), fed the same plucked note
// (the right channel about half the signal later). ns_per_sample is per host sample and channel, so
// it reads directly against ChannelWithPreamp of the same model; the reference in the same run
// is ReferenceFilterAtRest.

#include "Source/amp/RigvaleCore.h"
#include "Source/amp/RigvaleCoreParameters.h"
#include "framework/dsp/PolyphaseIIROversamplerWrapper.h"

#include "bench/amp/CoreBenchSignal.h"
#include "bench/dsp/BenchKit.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace Ostrum;
using CoreBenchSignal::hostBlock;

void ChannelPair(benchmark::State& state)
{
    BenchKit::ScopedFlushToZero ftz;
    PolyphaseIIROversamplerWrapper<double, 1> wrapper(makeDefaultPolyphasePrototypes(), 44100.0f);
    for (int c = 0; c < 2; ++c)
    {
        auto* core = new RigvaleCore(44100.0f, RigvaleCore::standardModels());
        wrapper.addProcessor(core);
        for (int stompStatus : { 7, 11, 15, 20, 22, 27, 32 })
            core->setParameter(stompStatus, 0.0f);
        core->setParameter(RigvaleCoreParameters::amplifierStatus, 1.0f);
        core->setPreampIndex((int)state.range(0));
    }
    wrapper.setSampleRate(CoreBenchSignal::hostRate);
    wrapper.setOversamplingFactor(4);
    wrapper.setBlockSize(hostBlock);

    const auto& x = CoreBenchSignal::signal();
    std::vector<double> left((size_t)hostBlock), right((size_t)hostBlock);
    // Half the signal, in whole blocks, so that every right block lies within the signal too.
    const size_t half = x.size() / 2 / hostBlock * hostBlock;
    size_t offset = 0;
    for (auto _ : state)
    {
        const size_t other = (offset + half) % x.size();
        wrapper.processStereo(x.data() + offset, x.data() + other, left.data(), right.data(), hostBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        offset = (offset + hostBlock) % x.size();
    }
    BenchKit::reportNanosecondsPerSample(state, 2 * hostBlock);
}

} // namespace

BENCHMARK(ChannelPair)->DenseRange(0, RigvaleCore::preampCount - 1);
