// The editor's controls: painting a 111-frame film-strip knob at 125 % (the frame scaled to the
// knob's size), the first paint of a frame against later paints of the same frame (kept), both
// against scaling the frame on every paint; and an idle refresh of 100 controls (every control
// set to the value it holds), whose repaints are counted (there must be none) beside a refresh
// that moves every control.
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "bench/ui/RefreshBenchKit.h"
#include "tests/ui/harness/ControlBoard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
using Toolkit = juce::ScopedJuceInitialiser_GUI;

/** The footer's knob strip from the build's archive. */
juce::Image footerKnobStrip()
{
    juce::ZipFile zip(juce::File(RIGVALE_RESOURCE_ARCHIVE));
    const int index = zip.getIndexOfFileName("KnobFooterDarkMode.png");
    std::unique_ptr<juce::InputStream> in(index < 0 ? nullptr : zip.createStreamForEntry(index));
    return in == nullptr ? juce::Image() : juce::ImageFileFormat::loadFrom(*in);
}

constexpr int frames = 111;

/** A knob of the strip at 125 % of a frame, and a picture of its size to paint it into. */
struct KnobAt125
{
    KnobAt125() : knob(footerKnobStrip(), frames, false, "Input")
    {
        knob.setSize(juce::roundToInt(knob.getFrameWidth() * 1.25), juce::roundToInt(knob.getFrameHeight() * 1.25));
        picture = juce::Image(juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
    }
    void paint()
    {
        juce::Graphics g(picture);
        knob.paintEntireComponent(g, false);
    }
    FilmStripKnob knob;
    juce::Image picture;
};

void report(benchmark::State& state, const KnobAt125& k)
{
    state.counters["frame_px"] = k.knob.getFrameWidth();
    state.counters["knob_px"] = k.knob.getWidth();
}

void BM_KnobFirstPaintOfAFrame(benchmark::State& state)
{
    Toolkit toolkit;
    KnobAt125 k;
    int frame = 0;
    for (auto _ : state)
    {
        frame = (frame + 37) % frames; // another frame each time: scaled on this paint
        k.knob.setValue((frame + 0.5) / frames, juce::dontSendNotification);
        k.paint();
    }
    report(state, k);
}
BENCHMARK(BM_KnobFirstPaintOfAFrame);

void BM_KnobLaterPaintOfAFrame(benchmark::State& state)
{
    Toolkit toolkit;
    KnobAt125 k;
    k.knob.setValue(0.4, juce::dontSendNotification);
    k.paint();
    for (auto _ : state)
        k.paint();
    report(state, k);
}
BENCHMARK(BM_KnobLaterPaintOfAFrame);

void BM_KnobFrameScaledOnEveryPaint(benchmark::State& state)
{
    // The reference: every paint cuts the frame and scales it to the knob's size.
    Toolkit toolkit;
    KnobAt125 k;
    const juce::Image strip = k.knob.getFilmStrip();
    const juce::Rectangle<int> frame(0, 44 * k.knob.getFrameHeight(), k.knob.getFrameWidth(), k.knob.getFrameHeight());
    for (auto _ : state)
    {
        juce::Graphics g(k.picture);
        g.drawImageAt(strip.getClippedImage(frame).rescaled(k.knob.getWidth(), k.knob.getHeight(), juce::Graphics::mediumResamplingQuality),
                      0, 0);
    }
    report(state, k);
}
BENCHMARK(BM_KnobFrameScaledOnEveryPaint);

void refreshRow(benchmark::State& state, bool idle)
{
    Toolkit toolkit;
    UiHarness::ControlBoard board(100);
    double phase = 0.25;
    timeRefreshes(
        state, board, idle, [&phase] { phase = phase < 0.5 ? 0.75 : 0.25; }, [&] { board.refresh(phase); });
    state.counters["controls"] = board.getControlCount();
}

void BM_IdleRefreshOf100Controls(benchmark::State& state) { refreshRow(state, true); }
BENCHMARK(BM_IdleRefreshOf100Controls);

void BM_MovingRefreshOf100Controls(benchmark::State& state) { refreshRow(state, false); }
BENCHMARK(BM_MovingRefreshOf100Controls);
} // namespace
