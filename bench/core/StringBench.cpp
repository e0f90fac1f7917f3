// String creation, comparison and concatenation: Ostrum::String against juce::String and
// std::string in the same run. Compare each Ostrum figure with its juce and std neighbours.
#include "framework/core/String.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <string>

namespace
{
// A parameter name (short), a preset path with non-ASCII letters (long).
const char* const shortText = "Delay Time L";
const char* const longText = "Documents/Korvane/Rigvale Sola/User Presets/Cr\xC3\xA8me Br\xC3\xBBl\xC3\xA9"
                             "e/Lead.rvup";

const char* textFor(const benchmark::State& state) { return state.range(0) == 0 ? shortText : longText; }

void setLabel(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "short" : "long"); }

// ---- creation from UTF-8 ------------------------------------------------------------------------

void CreateOstrum(benchmark::State& state)
{
    const char* text = textFor(state);
    for (auto _ : state)
    {
        Ostrum::String s = Ostrum::String::fromUTF8(text);
        benchmark::DoNotOptimize(s);
    }
    setLabel(state);
}

void CreateJuce(benchmark::State& state)
{
    const char* text = textFor(state);
    for (auto _ : state)
    {
        juce::String s = juce::String::fromUTF8(text);
        benchmark::DoNotOptimize(s);
    }
    setLabel(state);
}

void CreateStd(benchmark::State& state)
{
    const char* text = textFor(state);
    for (auto _ : state)
    {
        std::string s(text);
        benchmark::DoNotOptimize(s);
    }
    setLabel(state);
}

// ---- copy (sharing) -----------------------------------------------------------------------------

void CopyOstrum(benchmark::State& state)
{
    const Ostrum::String source = Ostrum::String::fromUTF8(textFor(state));
    for (auto _ : state)
    {
        Ostrum::String s = source;
        benchmark::DoNotOptimize(s);
    }
    setLabel(state);
}

void CopyJuce(benchmark::State& state)
{
    const juce::String source = juce::String::fromUTF8(textFor(state));
    for (auto _ : state)
    {
        juce::String s = source;
        benchmark::DoNotOptimize(s);
    }
    setLabel(state);
}

void CopyStd(benchmark::State& state)
{
    const std::string source = textFor(state);
    for (auto _ : state)
    {
        std::string s = source;
        benchmark::DoNotOptimize(s);
    }
    setLabel(state);
}

// ---- equality of two equal texts held separately ------------------------------------------------

void EqualsOstrum(benchmark::State& state)
{
    const Ostrum::String a = Ostrum::String::fromUTF8(textFor(state));
    const Ostrum::String b = Ostrum::String::fromUTF8(textFor(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
    setLabel(state);
}

void EqualsJuce(benchmark::State& state)
{
    const juce::String a = juce::String::fromUTF8(textFor(state));
    const juce::String b = juce::String::fromUTF8(textFor(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
    setLabel(state);
}

void EqualsStd(benchmark::State& state)
{
    const std::string a = textFor(state);
    const std::string b = textFor(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
    setLabel(state);
}

// ---- case-insensitive equality (std::string has none) -------------------------------------------

void EqualsIgnoreCaseOstrum(benchmark::State& state)
{
    const Ostrum::String a = Ostrum::String::fromUTF8(textFor(state));
    const Ostrum::String b = Ostrum::String::fromUTF8(juce::String::fromUTF8(textFor(state)).toUpperCase().toRawUTF8());
    for (auto _ : state)
        benchmark::DoNotOptimize(a.equalsIgnoreCase(b));
    setLabel(state);
}

void EqualsIgnoreCaseJuce(benchmark::State& state)
{
    const juce::String a = juce::String::fromUTF8(textFor(state));
    const juce::String b = a.toUpperCase();
    for (auto _ : state)
        benchmark::DoNotOptimize(a.equalsIgnoreCase(b));
    setLabel(state);
}

// ---- concatenation ------------------------------------------------------------------------------

void ConcatenateOstrum(benchmark::State& state)
{
    const Ostrum::String a = Ostrum::String::fromUTF8(textFor(state));
    const Ostrum::String b = Ostrum::String::fromUTF8(textFor(state));
    for (auto _ : state)
    {
        Ostrum::String s = a + b;
        benchmark::DoNotOptimize(s);
    }
    setLabel(state);
}

void ConcatenateJuce(benchmark::State& state)
{
    const juce::String a = juce::String::fromUTF8(textFor(state));
    const juce::String b = juce::String::fromUTF8(textFor(state));
    for (auto _ : state)
    {
        juce::String s = a + b;
        benchmark::DoNotOptimize(s);
    }
    setLabel(state);
}

void ConcatenateStd(benchmark::State& state)
{
    const std::string a = textFor(state);
    const std::string b = textFor(state);
    for (auto _ : state)
    {
        std::string s = a + b;
        benchmark::DoNotOptimize(s);
    }
    setLabel(state);
}
} // namespace

BENCHMARK(CreateOstrum)->Arg(0)->Arg(1);
BENCHMARK(CreateJuce)->Arg(0)->Arg(1);
BENCHMARK(CreateStd)->Arg(0)->Arg(1);
BENCHMARK(CopyOstrum)->Arg(0)->Arg(1);
BENCHMARK(CopyJuce)->Arg(0)->Arg(1);
BENCHMARK(CopyStd)->Arg(0)->Arg(1);
BENCHMARK(EqualsOstrum)->Arg(0)->Arg(1);
BENCHMARK(EqualsJuce)->Arg(0)->Arg(1);
BENCHMARK(EqualsStd)->Arg(0)->Arg(1);
BENCHMARK(EqualsIgnoreCaseOstrum)->Arg(0)->Arg(1);
BENCHMARK(EqualsIgnoreCaseJuce)->Arg(0)->Arg(1);
BENCHMARK(ConcatenateOstrum)->Arg(0)->Arg(1);
BENCHMARK(ConcatenateJuce)->Arg(0)->Arg(1);
BENCHMARK(ConcatenateStd)->Arg(0)->Arg(1);
