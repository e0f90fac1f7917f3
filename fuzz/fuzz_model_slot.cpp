// Model files from outside, through the model slot the way a trace's model text reaches it: the
// text is read with its size and nesting limits and either refused, which changes nothing (no
// engine is published, the slot keeps what it had), or installed as one new engine with models.
// Either way the slot then plays blocks (through its rate converters when the document's rate is
// not the host's 48000 Hz); anything read or written out of bounds, any undefined conversion of a
// number and any leak shows up under the sanitizers. The seeds are the reference model files and
// a small valid model at 44100 Hz; the dictionary holds deep nesting and the numbers that once
// got through (NaN, 1e39, -1e30, huge counts).
#include "Source/neural/NamModelSlot.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The slot prints every refusal; thousands of lines a second would slow the run down.
    std::cout.setstate(std::ios::failbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ostrum::NamModelSlot slot;
    slot.setHostSampleRate(48000.0);
    slot.setMaximumBlockSize(64);
    const Ostrum::NamModelSlot::Description before = slot.describe();

    slot.loadModelText(std::string(reinterpret_cast<const char*>(data), size));
    const Ostrum::NamModelSlot::Description after = slot.describe();
    check(after.generation == before.generation || (after.generation == before.generation + 1 && after.hasModel));
    check(after.hasModel || after.modelRate == before.modelRate);

    std::vector<double> left(100), right(100);
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = 0.5 * std::sin(0.05 * static_cast<double>(i));
    slot.processStereo(left.data(), right.data(), left.data(), right.data(), 100);
    slot.processMono(left.data(), left.data(), 17);
    return 0;
}
