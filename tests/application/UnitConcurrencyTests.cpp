// A unit processed on one thread while another switches its statuses and publishes values to it.

#include "framework/application/units/SpecializedAudioProcessor.h"
#include "framework/core/ConcurrentObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Ostrum;

namespace
{

struct GainRecord
{
    std::int64_t sequence = 0;
    double gain = 1.0;
    double check = -0.0; // always -sequence
};

/** A gain unit fed through a parameter cell, with hooks that touch state the processing also
    touches (any hook on another thread would race with processing). */
class CellGainUnit : public SpecializedAudioProcessor<double>
{
public:
    CellGainUnit() : SpecializedAudioProcessor<double>(2, 2, 48000.0f) {}

    ConcurrentObject<GainRecord> cell;
    std::int64_t lastSequence = 0;
    int hookCalls = 0;
    int blocksRun = 0;
    bool torn = false;
    bool backwards = false;

protected:
    void take()
    {
        ++blocksRun;
        if (!cell.take())
            return;
        const GainRecord& r = cell.getCurrent();
        if (r.check != -static_cast<double>(r.sequence) || r.gain != 1.0 + static_cast<double>(r.sequence % 7))
            torn = true;
        if (r.sequence < lastSequence)
            backwards = true;
        lastSequence = r.sequence;
    }

    void runMono(const double* in, double* out, int n) override
    {
        take();
        const double g = cell.getCurrent().gain;
        for (int i = 0; i < n; ++i)
            out[i] = g * in[i];
    }

    void runStereo(const double* inL, const double* inR, double* outL, double* outR, int n) override
    {
        take();
        const double g = cell.getCurrent().gain;
        for (int i = 0; i < n; ++i)
        {
            outL[i] = g * inL[i];
            outR[i] = g * inR[i];
        }
    }

    void runDual(const double* inL, const double* inR, double* outL, double* outR, int n) override { runStereo(inL, inR, outL, outR, n); }

    void onStatusChanging(UnitStatus) override { ++hookCalls; }
    void onStatusChanged(UnitStatus) override { ++hookCalls; }
    void onGroupStatusChanging(UnitStatus, bool) override { ++hookCalls; }
    void onGroupStatusChanged(UnitStatus) override { ++hookCalls; }
    void onChannelMode(ChannelMode) override { ++hookCalls; }
};

GainRecord recordFor(std::int64_t sequence)
{
    GainRecord r;
    r.sequence = sequence;
    r.gain = 1.0 + static_cast<double>(sequence % 7);
    r.check = -static_cast<double>(sequence);
    return r;
}

} // namespace

TEST(UnitConcurrency, StatusTogglesAndPublishedValuesFromOtherThreadsAreNeverLostNorTorn)
{
    CellGainUnit unit;
    unit.setBlockSize(64);
    unit.setChannelMode(ChannelMode::Stereo);

    // The run ends when the processing thread has seen enough of both sides, never at a fixed
    // time alone: on a loaded machine a thread may get little time, and then the run just lasts
    // longer. The minimum duration keeps the threads overlapping for a while on a fast one.
    constexpr auto minimumDuration = std::chrono::milliseconds(2000);
    constexpr long minimumBlocks = 2000;
    constexpr long minimumChanges = 20000;
    constexpr long minimumSecondChanges = 2000;

    std::atomic<bool> stopSetting{ false };
    std::atomic<bool> settingDone{ false };
    std::atomic<std::int64_t> lastPublished{ 0 };
    std::atomic<long> changesMade{ 0 };
    std::atomic<long> secondChangesMade{ 0 };

    std::thread setter([&] {
        std::mt19937 random(12345);
        std::int64_t sequence = 0;
        while (!stopSetting.load())
        {
            for (int burst = 0; burst < 64; ++burst)
            {
                switch (random() % 6)
                {
                    case 0: unit.setStatus(static_cast<UnitStatus>(10 + static_cast<int>(random() % 5))); break;
                    case 1: unit.setGroupStatus(static_cast<UnitStatus>(10 + static_cast<int>(random() % 3)), (random() & 1) != 0); break;
                    case 2: unit.setGroupStatusAfterTransition(static_cast<UnitStatus>(10 + static_cast<int>(random() % 2)), false); break;
                    case 3: unit.setChannelMode(static_cast<ChannelMode>(random() % 5)); break;
                    case 4:
                        unit.settleLength = 32 + static_cast<int>(random() % 256);
                        unit.targetStatus = static_cast<UnitStatus>(10 + static_cast<int>(random() % 3));
                        break;
                    default: unit.cell.publish(recordFor(++sequence)); break;
                }
                changesMade.fetch_add(1, std::memory_order_relaxed);
            }
            std::this_thread::yield();
        }
        lastPublished = sequence;
    });

    // A second thread changing group statuses and channel modes at the same time (the host's
    // automation and the editor both switch sections).
    std::thread secondSetter([&] {
        std::mt19937 random(777);
        while (!stopSetting.load())
        {
            for (int burst = 0; burst < 16; ++burst)
            {
                if ((random() & 1) != 0)
                    unit.setGroupStatusAfterTransition(static_cast<UnitStatus>(10 + static_cast<int>(random() % 3)), (random() & 1) != 0);
                else
                    unit.setChannelMode(static_cast<ChannelMode>(random() % 5));
                secondChangesMade.fetch_add(1, std::memory_order_relaxed);
            }
            std::this_thread::yield();
        }
    });

    // The last word of each kind comes from one thread once both setters have stopped, while
    // blocks still run.
    std::thread finisher([&] {
        setter.join();
        secondSetter.join();
        std::int64_t sequence = lastPublished.load();
        unit.cell.publish(recordFor(++sequence));
        unit.setStatus(UnitStatus::On);
        unit.setGroupStatus(UnitStatus::On, false);
        unit.setChannelMode(ChannelMode::Stereo);
        lastPublished = sequence;
        settingDone = true;
    });

    std::vector<float> inL(64, 0.5f), inR(64, -0.25f), outL(64), outR(64);
    std::vector<double> dInL(64, 0.5), dInR(64, -0.25), dOutL(64), dOutR(64);
    long blocks = 0;
    auto processBlock = [&] {
        switch (blocks++ % 3)
        {
            case 0:
            {
                const float* inputs[2] = { inL.data(), inR.data() };
                float* outputs[2] = { outL.data(), outR.data() };
                unit.process(inputs, outputs, 2, 2, 64);
                break;
            }
            case 1: unit.processStereo(dInL.data(), dInR.data(), dOutL.data(), dOutR.data(), 64); break;
            default: unit.processMono(inL.data(), outL.data(), 64); break;
        }
    };
    const auto started = std::chrono::steady_clock::now();
    while (!stopSetting.load())
    {
        processBlock();
        if (blocks >= minimumBlocks && changesMade.load(std::memory_order_relaxed) >= minimumChanges
            && secondChangesMade.load(std::memory_order_relaxed) >= minimumSecondChanges
            && std::chrono::steady_clock::now() - started >= minimumDuration)
            stopSetting = true;
    }
    while (!settingDone.load())
        processBlock();
    finisher.join();

    // One more block applies the last changes and takes the last value.
    processBlock();
    unit.processStereo(dInL.data(), dInR.data(), dOutL.data(), dOutR.data(), 64);

    SCOPED_TRACE("blocks " + std::to_string(blocks) + ", changes " + std::to_string(changesMade.load()) + " + "
                 + std::to_string(secondChangesMade.load()) + ", unit blocks " + std::to_string(unit.blocksRun) + ", hooks "
                 + std::to_string(unit.hookCalls));
    EXPECT_FALSE(unit.torn);
    EXPECT_FALSE(unit.backwards);
    EXPECT_EQ(unit.lastSequence, lastPublished.load());
    EXPECT_EQ(unit.cell.getCurrent().sequence, lastPublished.load());
    EXPECT_EQ(unit.getStatus(), UnitStatus::On);
    EXPECT_EQ(unit.getGroupStatus(), UnitStatus::On);
    EXPECT_EQ(unit.getChannelMode(), ChannelMode::Stereo);
    const double gain = recordFor(lastPublished.load()).gain;
    EXPECT_EQ(dOutL[63], 0.5 * gain);
    EXPECT_EQ(dOutR[63], -0.25 * gain);
    EXPECT_GT(unit.hookCalls, 0);
}

TEST(UnitConcurrency, TheFirstBlockMeetingAChangeBeingAppliedElsewhereIsSilent)
{
    // A unit whose group hook, while a change is applied on the configuring thread before the
    // unit ever processed, has another thread process its first block.
    class Unit : public SpecializedAudioProcessor<double>
    {
    public:
        Unit() : SpecializedAudioProcessor<double>(1, 1, 44100.0f) {}
        std::vector<double> firstBlock = std::vector<double>(8, 5.0);

    protected:
        void runMono(const double* in, double* out, int n) override
        {
            for (int i = 0; i < n; ++i)
                out[i] = in[i] + 1.0;
        }
        void onGroupStatusChanging(UnitStatus, bool) override
        {
            std::thread audio([this] {
                const std::vector<double> in(8, 1.0);
                processMono(in.data(), firstBlock.data(), 8);
            });
            audio.join();
        }
    };

    Unit unit;
    unit.setGroupStatus(UnitStatus::Bypassed, false);
    EXPECT_EQ(unit.firstBlock, std::vector<double>(8, 0.0));
    EXPECT_EQ(unit.getGroupStatus(), UnitStatus::Bypassed);

    // The next block is the first that counts: it makes the unit live.
    const std::vector<double> in(8, 1.0);
    std::vector<double> out(8);
    unit.processMono(in.data(), out.data(), 8);
    EXPECT_EQ(out, in);
    unit.setGroupStatus(UnitStatus::On, false);
    EXPECT_EQ(unit.getGroupStatus(), UnitStatus::Bypassed) << "the unit is live now: the change waits for a block";
    unit.processMono(in.data(), out.data(), 8);
    EXPECT_EQ(out, std::vector<double>(8, 2.0));
}
