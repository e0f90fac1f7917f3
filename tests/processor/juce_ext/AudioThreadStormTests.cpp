// The processor's audio thread under a storm: random automation of every host parameter arriving
// on the audio thread (model choices among them), pack preset loads and state restores on the
// message thread, at several rates and block sizes. Once prepared, the audio thread never
// allocates, frees, locks a mutex or waits on a condition (the counter of the test binary
// interposes all of them).
#include "Source/processor/PackPresets.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

#include "Source/content/RigvaleProfilesManager.h"
#include "tests/application/TemporaryRoots.h"
#include "tests/dsp/AllocationCounter.h"
#include "tests/processor/juce_ext/FactoryPack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Ostrum;

namespace
{
std::string s(const String& text) { return text.isNull() ? std::string() : std::string(text.toUTF8()); }

const bool corePackInstalled = rig_test::installFactoryPack();

/** What the audio thread did that it must not do, and the parameter change that came just before. */
struct AudioThreadCalls
{
    long allocations = 0, frees = 0, waits = 0;
    std::vector<std::string> where;

    /** Counts one block's calls; what describes it (made once the block's scope is closed). */
    template <typename Describe>
    void add(long blockAllocations, long blockFrees, long blockWaits, Describe&& what)
    {
        if (blockAllocations + blockFrees + blockWaits == 0)
            return;
        allocations += blockAllocations;
        frees += blockFrees;
        waits += blockWaits;
        if (where.size() < 40)
            where.push_back(what() + ": " + std::to_string(blockAllocations) + " allocations, " + std::to_string(blockFrees) + " frees, "
                            + std::to_string(blockWaits) + " waits");
    }

    std::string report() const
    {
        std::string text;
        for (const std::string& line : where)
            text += line + "\n";
        return text;
    }
};

/** The processor as a host drives it: the audio thread is a thread of its own, started for each
    run of blocks while the message thread waits. */
class Storm
{
public:
    Storm(double rate, int largest) : rate(rate), buffer(2, largest)
    {
        processor.setPlayConfigDetails(2, 2, rate, largest);
        processor.prepareToPlay(rate, largest);
    }

    /** Runs blocks of the given sizes on an audio thread; before each, three parameters change
        there as a host's automation does (with sweep, every parameter in turn first). */
    void play(const std::vector<int>& sizes, std::mt19937& random, const std::string& after, bool sweep = false)
    {
        const int count = static_cast<int>(processor.getParameters().size());
        std::uniform_int_distribution<int> parameterOf(0, count - 1);
        std::uniform_real_distribution<float> valueOf(0.0f, 1.0f);
        std::vector<std::pair<int, float>> changes;
        for (int i = 0; i < static_cast<int>(sizes.size()) * 3; ++i)
            changes.emplace_back(sweep && i < count ? i : parameterOf(random), valueOf(random));

        std::thread audio([&] {
            juce::MidiBuffer midi;
            for (size_t b = 0; b < sizes.size(); ++b)
            {
                const int n = sizes[b];
                juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, n);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        view.setSample(
                            c, i,
                            0.3f * std::sin(static_cast<float>(2.0 * 3.14159265358979 * 196.0 * static_cast<double>(played + i) / rate)));
                const std::pair<int, float>* change = &changes[b * 3];
                long blockCalls[3];
                {
                    AllocationCounter::Scope scope;
                    for (int k = 0; k < 3; ++k)
                        automate(change[k].first, change[k].second);
                    processor.processBlock(view, midi);
                    blockCalls[0] = scope.count();
                    blockCalls[1] = scope.frees();
                    blockCalls[2] = scope.waits();
                }
                calls.add(blockCalls[0], blockCalls[1], blockCalls[2], [&] {
                    return after + ", block of " + std::to_string(n) + " after parameters " + std::to_string(change[0].first) + " "
                           + std::to_string(change[1].first) + " " + std::to_string(change[2].first);
                });
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        if (!std::isfinite(view.getSample(c, i)))
                            ++nonFinite;
                played += n;
            }
        });
        audio.join();
    }

    /** The host's automation path without the toolkit's own listener lock: the value, then the
        processor's listener. */
    void automate(int index, float value)
    {
        juce::AudioProcessorParameter* parameter = processor.getParameters()[index];
        parameter->setValue(value);
        static_cast<juce::AudioProcessorParameter::Listener&>(processor).parameterValueChanged(index, value);
    }

    RigvaleProfilerAudioProcessor processor;
    double rate;
    juce::AudioBuffer<float> buffer;
    long played = 0;
    long nonFinite = 0;
    AudioThreadCalls calls;
};

const ProgramBank& corePack()
{
    RigvaleProfilesManager& packs = RigvaleProfilesManager::getInstance();
    return packs.getPackBank(packs.findPackIndex(RigvaleProcessorKeys::get().coreBankName));
}
} // namespace

TEST(AudioThreadStorm, NothingAllocatesOrWaitsOnTheAudioThread)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "no allocation counter in this build";
    const juce::ScopedJuceInitialiser_GUI toolkit;
    ASSERT_TRUE(corePackInstalled);
    const ProgramBank& pack = corePack();
    ASSERT_GT(pack.getProgramCount(), 4);

    struct Case
    {
        double rate;
        std::vector<int> sizes; // cycled through
    };
    const Case cases[] = {
        { 44100.0, { 64, 1, 7, 511, 128 } },
        { 48000.0, { 64, 16, 4096, 3, 256 } },
        { 96000.0, { 32, 1000, 1, 64 } },
        { 192000.0, { 32, 2048, 5, 512 } },
    };
    std::mt19937 random(54);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        Storm storm(c.rate, 4096);
        std::vector<int> sizes;
        for (int i = 0; i < 64; ++i)
            sizes.push_back(c.sizes[static_cast<size_t>(i) % c.sizes.size()]);
        storm.play(sizes, random, "automation", true);
        for (int step = 0; step < 6; ++step)
        {
            // The message thread's turn: a pack preset, a state restore, the posted jobs.
            std::string what;
            if (step % 2 == 0)
            {
                const String& name = pack.getProgram((step / 2 + static_cast<int>(c.rate) / 1000) % pack.getProgramCount())->name;
                ASSERT_TRUE(
                    storm.processor.getPackPresets().findPresetInPack(RigvaleProcessorKeys::get().coreBankName, name, false, true).ok);
                what = "pack preset " + s(name);
            }
            else
            {
                juce::MemoryBlock state;
                storm.processor.getStateInformation(state);
                storm.processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
                what = "state restore";
            }
            storm.processor.dispatchPendingJobs();
            storm.play(sizes, random, what);
        }
        EXPECT_EQ(storm.nonFinite, 0);
        EXPECT_EQ(storm.calls.allocations, 0) << storm.calls.report();
        EXPECT_EQ(storm.calls.frees, 0) << storm.calls.report();
        EXPECT_EQ(storm.calls.waits, 0) << storm.calls.report();
    }
}
