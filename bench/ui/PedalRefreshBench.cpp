// One refresh tick of the stomp rack's eleven pedal faces on the stand-in processor: idle (every
// control set to the value it holds; the repaints it asks for are counted and must be none) and
// moving (every parameter changed between ticks), against the reference of an idle refresh of
// a board of as many bare controls.
#include "bench/ui/RefreshBenchKit.h"
#include "tests/ui/harness/ControlBoard.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/GuiTestEnvironment.h"
#include "tests/ui/harness/StompPedalFaces.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
/** The eleven faces side by side in one visible parent, as on the rack. */
struct PedalRow
{
    PedalRow()
    {
        for (const StompPedal pedal : UiHarness::stompPedals())
        {
            pedals.push_back(UiHarness::makeStompPedalFace(pedal, processor));
            pedals.back()->setTopLeftPosition(200 * static_cast<int>(pedals.size() - 1), 0);
            rack.addAndMakeVisible(*pedals.back());
        }
        rack.setSize(2200, 320);
        rack.setVisible(true);
    }

    void tick()
    {
        for (auto& pedal : pedals)
            pedal->refreshView();
    }

    /** Every parameter of every face to a new value (the status alternating around 0.5). */
    void moveEverything(float phase)
    {
        for (auto& pedal : pedals)
        {
            const PedalDescription& d = pedal->getDescription();
            processor.setHostParameterValue(d.statusParameter, phase);
            for (const PedalControlSpec& spec : d.controls)
                processor.setHostParameterValue(spec.parameter, phase);
        }
    }

    int controlCount() const
    {
        int count = 0;
        for (const auto& pedal : pedals)
            count += pedal->getControlCount() + 2;
        return count;
    }

    UiHarness::FakeRigProcessor processor;
    juce::Component rack;
    std::vector<std::unique_ptr<PedalView>> pedals;
};

void refreshPedals(benchmark::State& state, bool idle)
{
    UiHarness::GuiToolkit toolkit;
    PedalRow row;
    float phase = 0.25f;
    timeRefreshes(
        state, row.rack, idle,
        [&] {
            phase = phase < 0.5f ? 0.75f : 0.25f;
            row.moveEverything(phase);
        },
        [&] { row.tick(); });
    state.counters["controls"] = row.controlCount();
}

void BM_IdleRefreshOf11Pedals(benchmark::State& state) { refreshPedals(state, true); }
BENCHMARK(BM_IdleRefreshOf11Pedals);

void BM_MovingRefreshOf11Pedals(benchmark::State& state) { refreshPedals(state, false); }
BENCHMARK(BM_MovingRefreshOf11Pedals);

void BM_IdleRefreshOfAsManyBareControls(benchmark::State& state)
{
    // The reference: the same number of bare controls, each set silently to its own value.
    UiHarness::GuiToolkit toolkit;
    const int controls = PedalRow().controlCount();
    UiHarness::ControlBoard board(controls);
    board.refresh(0.25);
    for (auto _ : state)
        board.refresh(0.25);
    state.counters["controls"] = board.getControlCount();
}
BENCHMARK(BM_IdleRefreshOfAsManyBareControls);
} // namespace
