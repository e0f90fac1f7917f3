// Status, group-status and channel-mode changes of a unit that is being processed wait for the
// start of its next block and are applied there, in order, by the processing thread.

#include "ProbeUnit.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Ostrum;
using Ostrum::test::ProbeUnit;

namespace
{

void processOneBlock(ProbeUnit<double>& unit, std::vector<double>& out, double value = 1.0)
{
    std::vector<double> in(out.size(), value);
    unit.processMono(in.data(), out.data(), static_cast<int>(out.size()));
}

} // namespace

TEST(UnitChangeHandOver, BeforeTheFirstBlockAChangeAppliesAtOnce)
{
    ProbeUnit<double> unit;
    unit.setStatus(UnitStatus::Silent);
    EXPECT_EQ(unit.getStatus(), UnitStatus::Silent);
    EXPECT_EQ(unit.events, (std::vector<std::string>{ "statusChanging 12", "statusChanged 12" }));
}

TEST(UnitChangeHandOver, OnceProcessedAChangeWaitsForTheNextBlock)
{
    ProbeUnit<double> unit;
    std::vector<double> out(4);
    processOneBlock(unit, out);

    unit.setStatus(UnitStatus::Bypassed);
    EXPECT_EQ(unit.getStatus(), UnitStatus::On) << "the getters show what processing uses";
    EXPECT_TRUE(unit.events.empty());

    processOneBlock(unit, out, 7.0);
    EXPECT_EQ(unit.getStatus(), UnitStatus::Bypassed);
    EXPECT_EQ(unit.events, (std::vector<std::string>{ "statusChanging 11", "statusChanged 11" }));
    EXPECT_EQ(out, std::vector<double>(4, 7.0)) << "the whole block after the change is bypassed";
}

TEST(UnitChangeHandOver, QueuedChangesApplyInTheOrderTheyWereMade)
{
    ProbeUnit<double> unit;
    std::vector<double> out(4);
    processOneBlock(unit, out);

    unit.setStatus(UnitStatus::Bypassed);
    unit.setStatus(UnitStatus::On);
    unit.setGroupStatus(UnitStatus::Silent, true);
    unit.setChannelMode(ChannelMode::Stereo);
    unit.setGroupStatus(UnitStatus::On, false);
    unit.setStatus(UnitStatus::On); // unchanged by then: no hook

    processOneBlock(unit, out);
    EXPECT_EQ(unit.events, (std::vector<std::string>{ "statusChanging 11", "statusChanged 11", "statusChanging 10", "mode 0",
                                                      "statusChanged 10", "groupChanging 12 immediate", "groupChanged 12", "mode 3",
                                                      "groupChanging 10", "mode 3", "groupChanged 10" }));
    EXPECT_EQ(unit.getChannelMode(), ChannelMode::Stereo);
}

TEST(UnitChangeHandOver, ManyChangesBetweenTwoBlocksEndInTheLastOneAsked)
{
    // More changes than the queue holds (a unit that is not processed for a while).
    ProbeUnit<double> unit;
    std::vector<double> out(4);
    processOneBlock(unit, out);

    for (int i = 0; i < 500; ++i)
    {
        unit.setStatus(i % 2 == 0 ? UnitStatus::Bypassed : UnitStatus::Silent);
        unit.setGroupStatus(i % 3 == 0 ? UnitStatus::Silent : UnitStatus::On, false);
        unit.setChannelMode(static_cast<ChannelMode>(i % 5));
    }
    unit.setStatus(UnitStatus::Settling);
    unit.setGroupStatus(UnitStatus::On, false);
    unit.setChannelMode(ChannelMode::Dual);

    processOneBlock(unit, out);
    EXPECT_EQ(unit.getStatus(), UnitStatus::Settling);
    EXPECT_EQ(unit.getGroupStatus(), UnitStatus::On);
    EXPECT_EQ(unit.getChannelMode(), ChannelMode::Dual);
    EXPECT_EQ(out, std::vector<double>(4, 0.0));
    ASSERT_FALSE(unit.events.empty());
    EXPECT_EQ(unit.events.back(), "mode 4");

    // The queue works normally again afterwards.
    unit.events.clear();
    unit.setStatus(UnitStatus::Bypassed);
    processOneBlock(unit, out, 3.0);
    EXPECT_EQ(unit.events, (std::vector<std::string>{ "statusChanging 11", "statusChanged 11" }));
    EXPECT_EQ(out, std::vector<double>(4, 3.0));
}

TEST(UnitChangeHandOver, AHookThatChangesTheOwnStatusAppliesItAtOnce)
{
    ProbeUnit<double> unit;
    unit.tailOnGroupBypass = true;
    unit.settleLength = 8;
    unit.targetStatus = UnitStatus::Bypassed;
    std::vector<double> out(4);
    processOneBlock(unit, out);
    unit.events.clear();

    unit.setGroupStatusAfterTransition(UnitStatus::Bypassed, false);
    processOneBlock(unit, out, 0.0);
    EXPECT_EQ(unit.events,
              (std::vector<std::string>{ "groupChanging 11", "statusChanging 14", "mode 0", "statusChanged 14", "groupChanged 11" }));
    EXPECT_EQ(out, (std::vector<double>{ 4, 5, 6, 7 })) << "the tail rings in the same block";
    processOneBlock(unit, out, 0.0);
    EXPECT_EQ(unit.getStatus(), UnitStatus::Bypassed);
}
