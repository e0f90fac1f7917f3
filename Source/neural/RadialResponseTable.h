#pragma once

#include "framework/core/Uncopyable.h"

#include <memory>
#include <vector>

namespace Ostrum
{

/*
    The responses of a radial cabinet's grid as its processor plays them: at the unit's rate and,
    for a set with a filter response, already filtered.

    A blended response is a weighted sum of grid responses, and both the filtering (the first
    `length` samples of the convolution with the filter) and the rate conversion are linear, so
    filtering and converting every grid response once and blending the results gives the same
    response as blending first and then filtering and converting. Doing it once, when the rate or
    the grid changes, leaves a microphone move nothing to do but the blend: no converter, no
    allocation, which is what lets the move happen on the audio thread.

    Conversion of one response: n = trunc(length * unitRate / setRate) + 1 samples from the
    one-shot resampler, multiplied by setRate / unitRate so that the level of the response does
    not grow with the rate. At equal rates without a filter the table points at the grid's own
    samples.

    Built on a configuration or setting thread (it allocates and resamples); read by the audio
    thread; immutable once built.
*/
class RadialResponseTable : public Uncopyable
{
public:
    /** entryCount table entries (a response may appear at several entries: it is converted
        once), each of at least length samples. filter, when not null, holds length samples. */
    static std::unique_ptr<const RadialResponseTable> build(const float* const* entries, int entryCount, int length, float setRate,
                                                            float unitRate, const float* filter);

    /** The table of build for responses that last as long as the process (compiled-in data),
        made once per process for each set of entries, length, rates and filter and shared by
        every cabinet that plays them: every instance and channel of the built-in cabinet would
        otherwise convert the same responses again. Any configuration thread; a second thread
        asking for a table under way waits for it. */
    static std::shared_ptr<const RadialResponseTable> shared(const float* const* entries, int entryCount, int length, float setRate,
                                                             float unitRate, const float* filter);

    /** Samples of every converted response. */
    int getLength() const noexcept { return length; }
    float getUnitRate() const noexcept { return unitRate; }
    const float* entry(int index) const noexcept { return table[static_cast<std::size_t>(index)]; }
    int getEntryCount() const noexcept { return static_cast<int>(table.size()); }

    /** Samples a response of setLength at setRate has at unitRate: trunc(length * ratio) + 1,
        or setLength at equal rates. */
    static int convertedLength(int setLength, float setRate, float unitRate) noexcept;

private:
    RadialResponseTable() = default;

    int length = 0;
    float unitRate = 0.0f;
    std::vector<const float*> table;
    std::vector<std::vector<float>> storage;
};

} // namespace Ostrum
