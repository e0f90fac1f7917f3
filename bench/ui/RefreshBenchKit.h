#pragma once

// Timing a view's refreshes under a repaint probe: each iteration first moves the values the
// view shows (unless the refresh is idle), then refreshes it; the repaints it asked for are
// reported per refresh (an idle refresh must ask for none).

#include "tests/ui/harness/RepaintProbe.h"

#include <benchmark/benchmark.h>

#include <cstdint>

template <typename Move, typename Refresh>
void timeRefreshes(benchmark::State& state, juce::Component& view, bool idle, Move&& move, Refresh&& refresh)
{
    UiHarness::RepaintProbe& probe = UiHarness::RepaintProbe::attach(view);
    refresh(); // the view settles before the timing
    probe.clear();
    int64_t refreshes = 0;
    for (auto _ : state)
    {
        if (!idle)
            move();
        refresh();
        ++refreshes;
    }
    state.counters["repaints_per_refresh"] = static_cast<double>(probe.count()) / static_cast<double>(refreshes);
}
