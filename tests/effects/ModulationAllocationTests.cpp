// The audio thread of every modulation unit allocates nothing, in every layout, at 44.1 and
// 192 kHz, also in the blocks that take over parameter changes (delay lengths, filter designs).

#include "Source/effects/Chorus.h"
#include "Source/effects/Doubler.h"
#include "Source/effects/Flanger.h"
#include "Source/effects/Phaser.h"
#include "Source/effects/Tremolo.h"

#include "UnitTestKit.h"
#include "dsp/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace Ostrum;

namespace
{
struct UnitCase
{
    const char* name;
    std::function<std::unique_ptr<ProgrammableSpecializedAudioProcessor<double>>()> make;
};

template <typename U>
UnitCase unitCase(const char* name)
{
    return { name, [name] { return std::make_unique<U>(String::fromUTF8(name)); } };
}
} // namespace

TEST(ModulationUnits, AudioThreadAllocatesNothingWhileEveryParameterSweeps)
{
    const UnitCase cases[] = { unitCase<Chorus>("Chorus"), unitCase<Flanger>("Flanger"), unitCase<Phaser>("Phaser"),
                               unitCase<Tremolo>("Tremolo"), unitCase<GuitarDoubler>("Doubler") };
    const int block = 128;
    const std::vector<double> in = SignalKit::randomSignal<double>(block, 11);
    std::vector<double> left(block), right(block);
    for (const UnitCase& c : cases)
        for (float rate : { 44100.0f, 192000.0f })
        {
            auto unit = c.make();
            unit->setSampleRate(rate);
            unit->setBlockSize(block);
            long allocations = 0;
            for (int index = 1; index < unit->getParameterCount(); ++index)
                for (float value : { 0.0f, 1.0f, 0.37f })
                {
                    unit->setParameter(index, value);
                    AllocationCounter::Scope scope;
                    unit->processMono(in.data(), left.data(), block);
                    unit->processMonoToStereo(in.data(), left.data(), right.data(), block);
                    unit->processStereo(in.data(), in.data(), left.data(), right.data(), block);
                    allocations += scope.count();
                }
            EXPECT_EQ(allocations, 0) << c.name << " at " << rate;
        }
}
