// The page navigator's cost by page count: the buttons of a result of 3,000 pages against those
// of 10 pages (the navigator is rebuilt on every scroll step), as the button list alone and as
// the navigator component's rebuild with its layout.
#include "Source/sharing/PageButtons.h"
#include "Source/sharing/juce_ext/views/PageNavigator.h"

#include <benchmark/benchmark.h>

using namespace Rigvale::Sharing;

namespace
{

void BM_NavigatorButtons(benchmark::State& state)
{
    const int total = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(pageNavigatorButtons(total / 2, total));
}
BENCHMARK(BM_NavigatorButtons)->Arg(10)->Arg(20)->Arg(3000)->Unit(benchmark::kNanosecond);

void BM_NavigatorRebuild(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    const int total = static_cast<int>(state.range(0));
    PageNavigator navigator([](int) {});
    navigator.setSize(980, 39);
    for (auto _ : state)
        navigator.setPages(total / 2, total);
}
BENCHMARK(BM_NavigatorRebuild)->Arg(10)->Arg(20)->Arg(3000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace
