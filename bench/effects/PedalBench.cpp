// Every pedal and the noise gate on one mono channel at 48 kHz in blocks of 128 samples, ns per
// sample: at rest (the knobs at their defaults, the glides finished), and, for the pedals whose
// knobs glide, while one knob of each smoothed circuit moves at every block (every sample then
// redesigns a circuit filter). The references in the same run: the volume pedal (the cost of the
// unit entry alone) and one second-order circuit section (IIRFilter<double, 2, TDFII>) over the
// block, so that a pedal's figure reads as so many sections.

#include "Source/effects/BossDS1Lite.h"
#include "Source/effects/BossHM2Lite.h"
#include "Source/effects/DunlopCryBabyGCB95.h"
#include "Source/effects/Fortin33.h"
#include "Source/effects/HorizonDevicesPrecisionDriveLite.h"
#include "Source/effects/MXRM109.h"
#include "Source/effects/MaxonOD808Lite.h"
#include "Source/effects/NoiseGate.h"
#include "Source/effects/VolumePedal.h"
#include "Source/effects/XoticBBPreampLite.h"

#include "bench/dsp/BenchKit.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int blockSize = 128;
constexpr float rate = 48000.0f;

const std::vector<double>& signal()
{
    static const std::vector<double> values = SignalKit::randomSignal<double>(blockSize * 64, 9);
    return values;
}

// A knob's value at a block: it keeps moving over most of its range.
float movingValue(int block) { return 0.1f + 0.8f * (float)(block % 32) / 31.0f; }

// The pedal over the signal; with movingKnob >= 1 that parameter changes before every block.
template <typename Pedal>
void runPedal(benchmark::State& state, const char* name, int movingKnob = 0)
{
    BenchKit::ScopedFlushToZero ftz;
    Pedal pedal(Ostrum::String::fromUTF8(name));
    pedal.setSampleRate(rate);
    pedal.setBlockSize(blockSize);
    if constexpr (std::is_same_v<Pedal, Ostrum::NoiseGate>)
        pedal.applyAllParameters();
    const std::vector<double>& input = signal();
    std::vector<double> output(blockSize);
    std::size_t position = 0;
    int block = 0;
    for (auto _ : state)
    {
        if (movingKnob > 0)
            pedal.setParameter(movingKnob, movingValue(block));
        pedal.processMono(input.data() + position, output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
        position = (position + blockSize) % input.size();
        ++block;
    }
    BenchKit::reportNanosecondsPerSample(state, blockSize);
}

void ReferenceVolumePedal(benchmark::State& state) { runPedal<Ostrum::OstrumVolumePedal>(state, "Volume Pedal"); }

void ReferenceOneSection(benchmark::State& state)
{
    BenchKit::ScopedFlushToZero ftz;
    Ostrum::BossDS1ToneLevelFilter section(rate);
    const std::vector<double>& input = signal();
    std::vector<double> output(blockSize);
    std::size_t position = 0;
    for (auto _ : state)
    {
        section.process(input.data() + position, output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
        position = (position + blockSize) % input.size();
    }
    BenchKit::reportNanosecondsPerSample(state, blockSize);
}

void Wah(benchmark::State& state) { runPedal<Ostrum::DunlopCryBabyGCB95>(state, "Wah"); }
void WahSweeping(benchmark::State& state)
{
    runPedal<Ostrum::DunlopCryBabyGCB95>(state, "Wah", Ostrum::DunlopCryBabyGCB95::levelParameter);
}
void DS1(benchmark::State& state) { runPedal<Ostrum::BossDS1Lite>(state, "DS-1"); }
void DS1MovingTone(benchmark::State& state) { runPedal<Ostrum::BossDS1Lite>(state, "DS-1", Ostrum::BossDS1Lite::toneParameter); }
void OD808(benchmark::State& state) { runPedal<Ostrum::MaxonOD808Lite>(state, "OD808"); }
void OD808MovingTone(benchmark::State& state) { runPedal<Ostrum::MaxonOD808Lite>(state, "OD808", Ostrum::MaxonOD808Lite::toneParameter); }
void BBPreamp(benchmark::State& state) { runPedal<Ostrum::XoticBBPreampLite>(state, "BB Preamp"); }
void BBPreampMovingVolume(benchmark::State& state)
{
    runPedal<Ostrum::XoticBBPreampLite>(state, "BB Preamp", Ostrum::XoticBBPreampLite::volumeParameter);
}
void Boost33(benchmark::State& state) { runPedal<Ostrum::Fortin33>(state, "33"); }
void Boost33MovingVolume(benchmark::State& state) { runPedal<Ostrum::Fortin33>(state, "33", Ostrum::Fortin33::volumeParameter); }
void M109(benchmark::State& state) { runPedal<Ostrum::MXRM109>(state, "MXR6Bands"); }
void M109MovingBand(benchmark::State& state) { runPedal<Ostrum::MXRM109>(state, "MXR6Bands", Ostrum::MXRM109::firstBandParameter); }
void PrecisionDrive(benchmark::State& state) { runPedal<Ostrum::HorizonDevicesPrecisionDriveLite>(state, "Precision Drive"); }
void PrecisionDriveMovingTone(benchmark::State& state)
{
    runPedal<Ostrum::HorizonDevicesPrecisionDriveLite>(state, "Precision Drive", Ostrum::HorizonDevicesPrecisionDriveLite::toneParameter);
}
void HM2(benchmark::State& state) { runPedal<Ostrum::BossHM2Lite>(state, "HM2"); }
void HM2MovingLow(benchmark::State& state) { runPedal<Ostrum::BossHM2Lite>(state, "HM2", Ostrum::BossHM2Lite::lowParameter); }
void HM2MovingDist(benchmark::State& state) { runPedal<Ostrum::BossHM2Lite>(state, "HM2", Ostrum::BossHM2Lite::distParameter); }
void Gate(benchmark::State& state) { runPedal<Ostrum::NoiseGate>(state, "Noise Gate"); }

} // namespace

BENCHMARK(ReferenceVolumePedal);
BENCHMARK(ReferenceOneSection);
BENCHMARK(Wah);
BENCHMARK(WahSweeping);
BENCHMARK(DS1);
BENCHMARK(DS1MovingTone);
BENCHMARK(OD808);
BENCHMARK(OD808MovingTone);
BENCHMARK(BBPreamp);
BENCHMARK(BBPreampMovingVolume);
BENCHMARK(Boost33);
BENCHMARK(Boost33MovingVolume);
BENCHMARK(M109);
BENCHMARK(M109MovingBand);
BENCHMARK(PrecisionDrive);
BENCHMARK(PrecisionDriveMovingTone);
BENCHMARK(HM2);
BENCHMARK(HM2MovingLow);
BENCHMARK(HM2MovingDist);
BENCHMARK(Gate);
