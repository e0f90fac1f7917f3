#include "framework/dsp/DelayEffect.h"
#include "framework/dsp/PhaseLockedVocoder.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

using namespace Ostrum;

// A control thread changes delay times, tempo sync, the tempo (also to values that must be
// ignored), levels, sections, modulation and the unit's status, and rebuilds a vocoder and
// changes its ratio, while the audio thread runs blocks of 128 samples through both. The audio
// thread must never allocate (so no line is reallocated), every output stays finite, and after
// the control thread stops the last settings are the ones in use.
TEST(DelayAndVocoderConcurrency, SettingsChangeWhileBlocksRun)
{
    using Delay = FilteredPingPongDelayEffect<double>;
    Delay delay(String::fromUTF8("Filtered Ping Pong Delay"), 0.01f, 1000.0f, 44100.0f);
    delay.setSampleRate(48000.0f);
    delay.setBlockSize(128);
    delay.setParameter(Delay::tailSpilloverParameter, 1.0f);
    PhaseLockedVocoderExchange vocoder(1024, 128, 4, 48000.0f);
    const double* lineBuffers[2] = { delay.getLine(0).getBuffer(), delay.getLine(1).getBuffer() };

    std::atomic<bool> running{ true };
    std::atomic<long> blocks{ 0 };
    std::atomic<long> audioAllocations{ -1 };
    std::atomic<bool> finite{ true };

    std::thread audio([&] {
        std::vector<double> in(128), left(128), right(128), shifted(128);
        for (int i = 0; i < 128; ++i)
            in[static_cast<std::size_t>(i)] = 0.5 * std::sin(0.05 * i);
        AllocationCounter::Scope scope;
        while (running.load(std::memory_order_relaxed))
        {
            delay.processMonoToStereo(in.data(), left.data(), right.data(), 128);
            vocoder.processBlock(left.data(), shifted.data(), 128);
            for (int i = 0; i < 128; ++i)
                if (!std::isfinite(left[static_cast<std::size_t>(i)]) || !std::isfinite(right[static_cast<std::size_t>(i)])
                    || !std::isfinite(shifted[static_cast<std::size_t>(i)]))
                    finite = false;
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
        audioAllocations = scope.count();
    });

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float tempos[] = { 120.0f, 0.0f, 20.0f, -1.0f, 960.0f, NAN, 45.5f, INFINITY, 2.0f };
    const int sizes[3][3] = { { 1024, 128, 4 }, { 2048, 256, 4 }, { 4096, 1024, 1 } };
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int step = 0;
    while (std::chrono::steady_clock::now() < until || blocks.load() < 200)
    {
        delay.setParameter(Delay::delayTimeParameter, unit(rng));
        delay.setParameter(Delay::delayTempoParameter, unit(rng));
        delay.setParameter(Delay::bpmSyncParameter, unit(rng));
        delay.setTempo(tempos[step % 9]);
        delay.setParameter(Delay::feedbackParameter, unit(rng));
        delay.setParameter(Delay::hpfFrequencyParameter, unit(rng));
        delay.setParameter(Delay::lpfFrequencyParameter, unit(rng));
        delay.setParameter(Delay::modulationDepthParameter, unit(rng));
        delay.setParameter(Delay::modulationRateParameter, unit(rng));
        delay.setParameter(Delay::pingPongParameter, unit(rng));
        if (step % 16 == 0)
            delay.setParameter(Delay::statusParameter, static_cast<float>((step / 16) % 2));
        vocoder.setPitchRatio(0.5 + 0.5 * unit(rng));
        if (step % 50 == 0)
        {
            const auto& s = sizes[(step / 50) % 3];
            vocoder.rebuild(s[0], s[1], s[2], 48000.0f, 128);
        }
        ++step;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    // The last settings: a synced quarter note at 90 BPM, the delay on, ratio 0.6.
    delay.setParameter(Delay::statusParameter, 1.0f);
    delay.setParameter(Delay::bpmSyncParameter, 1.0f);
    delay.setParameter(Delay::delayTempoParameter, 0.5f);
    delay.setTempo(90.0f);
    delay.setTempo(0.0f);
    vocoder.setPitchRatio(0.6);
    const long seen = blocks.load();
    while (blocks.load() < seen + 3)
        std::this_thread::yield();
    running = false;
    audio.join();

    if (AllocationCounter::available())
    {
        EXPECT_EQ(audioAllocations.load(), 0);
    }
    EXPECT_TRUE(finite.load());
    EXPECT_EQ(delay.getLine(0).getBuffer(), lineBuffers[0]);
    EXPECT_EQ(delay.getLine(1).getBuffer(), lineBuffers[1]);
    EXPECT_EQ(delay.getStatus(), UnitStatus::On);
    EXPECT_EQ(delay.getEffectiveTempo(), 90.0f);
    EXPECT_EQ(delay.getDelaySamples(0), 32000);
    EXPECT_EQ(vocoder.current().pitchRatio.load(), 0.6);
    EXPECT_GT(step, 100);
}
