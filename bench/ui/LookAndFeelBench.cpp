// Painting the sample board of every drawing rule (editor-sized, 1200 x 843) at the editor's
// largest scale, 125 %: with the product's look-and-feels in each theme, beside the same board
// painted by the toolkit's own look-and-feel (the reference).
#include "tests/ui/harness/GuiTestEnvironment.h"
#include "tests/ui/harness/LookAndFeelBoard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr float scale = 1.25f;

void paintBoard(benchmark::State& state, UiHarness::LookAndFeelBoard& board)
{
    juce::Image picture(juce::Image::ARGB, juce::roundToInt(static_cast<float>(board.getWidth()) * scale),
                        juce::roundToInt(static_cast<float>(board.getHeight()) * scale), true);
    for (auto _ : state)
    {
        juce::Graphics g(picture);
        g.addTransform(juce::AffineTransform::scale(scale));
        board.paintEntireComponent(g, true);
    }
    state.counters["pixels"] = picture.getWidth() * picture.getHeight();
}

void BM_BoardAt125ProductLookDark(benchmark::State& state)
{
    UiHarness::GuiToolkit toolkit;
    UiHarness::LookAndFeelBoard board(true, UiHarness::BoardLooks::ofProduct(true));
    paintBoard(state, board);
}
BENCHMARK(BM_BoardAt125ProductLookDark)->Unit(benchmark::kMillisecond);

void BM_BoardAt125ProductLookLight(benchmark::State& state)
{
    UiHarness::GuiToolkit toolkit;
    UiHarness::LookAndFeelBoard board(false, UiHarness::BoardLooks::ofProduct(false));
    paintBoard(state, board);
}
BENCHMARK(BM_BoardAt125ProductLookLight)->Unit(benchmark::kMillisecond);

void BM_BoardAt125ToolkitLook(benchmark::State& state)
{
    // The reference: the same widgets, every one drawn by the toolkit's own look.
    UiHarness::GuiToolkit toolkit;
    juce::LookAndFeel_V4 look;
    {
        UiHarness::LookAndFeelBoard board(true, UiHarness::BoardLooks::allOf(look));
        paintBoard(state, board);
    }
}
BENCHMARK(BM_BoardAt125ToolkitLook)->Unit(benchmark::kMillisecond);
} // namespace
