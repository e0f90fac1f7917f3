#include "framework/dsp/PhaseLockedVocoder.h"

#include "framework/dsp/BufferUtilities.h"
#include "framework/dsp/PhaseLockedVocoderKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace Ostrum
{

namespace
{

constexpr double twoPi = 6.283185307179586476925286766559;

template <typename B>
void copyBlock(B& target, const B& source)
{
    target.copyFrom(source.getData(), source.getSize());
}

} // namespace

template <typename T>
PhaseLockedVocoder<T>::PhaseLockedVocoder(int frameSize, int hop, int zeroPaddingFactor, float sampleRate)
    // The pitch-shifted output needs no more than single precision in its inverse transform.
    : FrequencySpectrumProcessor<T>(frameSize, hop, zeroPaddingFactor, sampleRate,
                                    FrequencySpectrumProcessor<T>::SynthesisPrecision::singlePrecision)
{
    allocateBuffers();
}

template <typename T>
PhaseLockedVocoder<T>::PhaseLockedVocoder() : PhaseLockedVocoder(4096, 1024, 1, 44100.0f)
{
}

template <typename T>
PhaseLockedVocoder<T>& PhaseLockedVocoder<T>::copyFrom(const PhaseLockedVocoder& other)
{
    if (this == &other)
        return *this;
    FrequencySpectrumProcessor<T>::operator=(other);
    pitchRatio.store(other.pitchRatio.load(std::memory_order_relaxed), std::memory_order_relaxed);
    phaseStep = other.phaseStep;
    regionMode = other.regionMode;
    mergeRegionsEnabled = other.mergeRegionsEnabled;
    regionLimit = other.regionLimit;
    regionCount = other.regionCount;
    rotationReal = other.rotationReal;
    rotationImaginary = other.rotationImaginary;
    frameCounter = other.frameCounter;
    phasorCount = other.phasorCount;

    copyBlock(powerStore, other.powerStore);
    power = powerStore.getSize() >= 2 ? powerStore.getData() + 2 : nullptr;
    copyBlock(magnitudeStore, other.magnitudeStore);
    magnitudes = magnitudeStore.getSize() >= 2 ? magnitudeStore.getData() + 2 : nullptr;
    copyBlock(inverseMagnitudes, other.inverseMagnitudes);
    copyBlock(peaks, other.peaks);
    copyBlock(climbEnds, other.climbEnds);
    copyBlock(climbPath, other.climbPath);
    copyBlock(bandEdges, other.bandEdges);
    copyBlock(boundaries, other.boundaries);
    copyBlock(peakPositions, other.peakPositions);
    copyBlock(movedRegions, other.movedRegions);
    copyBlock(regionBounds, other.regionBounds);
    copyBlock(regionPhasorsReal, other.regionPhasorsReal);
    copyBlock(regionPhasorsImaginary, other.regionPhasorsImaginary);
    copyBlock(regionUnitsReal, other.regionUnitsReal);
    copyBlock(regionUnitsImaginary, other.regionUnitsImaginary);
    copyBlock(rotationAngles, other.rotationAngles);
    copyBlock(rotationSines, other.rotationSines);
    copyBlock(rotationCosines, other.rotationCosines);
    copyBlock(phasorsReal, other.phasorsReal);
    copyBlock(phasorsImaginary, other.phasorsImaginary);
    edgeCapacity = other.edgeCapacity;
    positionCapacity = other.positionCapacity;
    return *this;
}

template <typename T>
void PhaseLockedVocoder<T>::allocateBuffers()
{
    const int B = this->bins;
    const int n = std::max(regionLimit, 1);
    powerStore.allocate(static_cast<std::int64_t>(B) + 4);
    power = powerStore.getData() + 2;
    magnitudeStore.allocate(static_cast<std::int64_t>(B) + 4);
    magnitudes = magnitudeStore.getData() + 2;
    inverseMagnitudes.allocate(B);
    peaks.allocate(B);
    climbEnds.allocate(B);
    climbPath.allocate(static_cast<std::int64_t>(B) + 1);
    edgeCapacity = n - 1;
    positionCapacity = n;
    bandEdges.allocate(edgeCapacity);
    boundaries.allocate(edgeCapacity);
    peakPositions.allocate(positionCapacity);
    movedRegions.allocate(positionCapacity);
    regionBounds.allocate(static_cast<std::int64_t>(positionCapacity) + 1);
    for (auto* block : { &regionPhasorsReal, &regionPhasorsImaginary, &regionUnitsReal, &regionUnitsImaginary })
        block->allocate(positionCapacity);
    rotationAngles.allocate(positionCapacity);
    rotationSines.allocate(positionCapacity);
    rotationCosines.allocate(positionCapacity);
    buildBandTable();

    phasorsReal.allocate(B);
    phasorsImaginary.allocate(B);
    phasorCount = B;
    std::fill(phasorsReal.getData(), phasorsReal.getData() + B, T(1));

    phaseStep =
        twoPi * static_cast<double>(this->hopSize) / (static_cast<double>(this->frameSize) * static_cast<double>(this->zeroPadding));
}

template <typename T>
void PhaseLockedVocoder<T>::buildBandTable()
{
    const int B = this->bins;
    const int n = std::max(regionLimit, 1);
    int count = 0;
    int previous = 0;
    for (int e = 1; count < edgeCapacity; ++e)
    {
        const double position = static_cast<double>(B) * std::pow(1100.0, static_cast<double>(e) / n - 1.0);
        int edge = static_cast<int>(std::trunc(position + 0.5));
        if (edge <= previous)
            edge = previous + 1;
        if (edge >= B)
            break;
        bandEdges[count++] = edge;
        previous = edge;
    }
    regionLimit = count;
    regionCount = count;
}

template <typename T>
void PhaseLockedVocoder<T>::reset()
{
    std::fill(phasorsReal.getData(), phasorsReal.getData() + phasorCount, T(1));
    std::fill(phasorsImaginary.getData(), phasorsImaginary.getData() + phasorCount, T(0));
    frameCounter = 0;
}

// From bin k, climbs to a local maximum of the power: stops where the bin is above its left and
// not below its right neighbour, or where both neighbours are equal; otherwise steps towards the
// larger neighbour, never beyond bin 0 or bin bins - 1. Where a climb ends depends only on the
// bin it passes, so every bin on the way is given the same end: a later climb that reaches one
// of them stops there (a monotonic stretch of the spectrum is walked once per frame, not once per
// region).
template <typename T>
int PhaseLockedVocoder<T>::climb(int k, int bins) noexcept
{
    const T* p = power;
    int* end = climbEnds.getData();
    int* path = climbPath.getData();
    int length = 0;
    int result = -1;
    for (int steps = 0; steps <= bins; ++steps)
    {
        if (end[k] >= 0)
        {
            result = end[k];
            break;
        }
        path[length++] = k;
        const T left = p[k - 1], here = p[k], right = p[k + 1];
        if ((here > left && here >= right) || left == right)
        {
            result = k;
            break;
        }
        if (right > left)
        {
            if (k >= bins - 1)
            {
                result = k;
                break;
            }
            ++k;
        }
        else
        {
            if (k <= 0)
            {
                result = k;
                break;
            }
            --k;
        }
    }
    if (result < 0)
        result = k;
    for (int i = 0; i < length; ++i)
        end[path[i]] = result;
    return result;
}

// Regions from the band table: a boundary at the valley between consecutive band edges, then the
// peak of each region climbed from its strongest bin.
template <typename T>
int PhaseLockedVocoder<T>::findBandRegions(int bins) noexcept
{
    const int E = regionLimit;
    const T* p = power;
    const int* edge = bandEdges.getData();
    const VocoderKernels& kernels = vocoderKernels();
    std::fill(climbEnds.getData(), climbEnds.getData() + bins, -1);
    int s = 0;
    for (int i = 0; i < E; ++i)
    {
        // The boundary after region i, at the valley between its band edge and the next.
        int e = bins - 1; // the last region's strongest bin is searched short of the last bin
        if (i <= E - 2)
        {
            const int a = i == 0 ? 1 : (edge[i - 1] + edge[i] + 1) / 2;
            const int end = i == E - 2 ? bins - 2 : (edge[i] + edge[i + 1]) / 2;
            boundaries[i] = a >= end ? edge[i] : end - a < vocoderShortRange ? vocoderValleyEnd(p, a, end) : kernels.valleyEnd(p, a, end);
            e = boundaries[i];
        }
        const int k = s >= e                      ? std::clamp((s + e) / 2, 0, bins - 1)
                      : e - s < vocoderShortRange ? vocoderStrongestBin(p, s, e)
                                                  : kernels.strongest(p, s, e);
        // Most regions' strongest bins are peaks already: the climb would stop where it starts.
        const T left = p[k - 1], here = p[k], right = p[k + 1];
        peaks[i] = (here > left && here >= right) || left == right ? k : climb(k, bins);
        if (i <= E - 2)
            s = boundaries[i];
    }
    return E;
}

// Regions from the detected peaks: every bin above its two left and not below its two right
// neighbours, the strongest regionLimit of them kept, in bin order, with the boundaries at the
// valleys between them.
template <typename T>
int PhaseLockedVocoder<T>::findPeakRegions(int bins) noexcept
{
    const T* p = power;
    int* pk = peaks.getData();
    int count = 0;
    for (int k = 0; k < bins; ++k)
        if (p[k] > p[k - 1] && p[k] > p[k - 2] && p[k] >= p[k + 1] && p[k] >= p[k + 2])
            pk[count++] = k;

    // Strongest first: a Shell sort over Sedgewick's gaps that are smaller than the count.
    static constexpr int gaps[] = { 1,       5,        19,       41,       109,       209,       505,       929,       2161,    3905,
                                    8929,    16001,    36289,    64769,    146305,    260609,    587521,    1045505,   2354689, 4188161,
                                    9427969, 16764929, 37730305, 67084289, 150958081, 268386305, 603906049, 1073643521 };
    int g = 0;
    while (g + 1 < static_cast<int>(sizeof(gaps) / sizeof(gaps[0])) && gaps[g + 1] < count)
        ++g;
    for (; g >= 0; --g)
    {
        const int gap = gaps[g];
        if (gap >= count)
            continue;
        for (int i = gap; i < count; ++i)
        {
            const int v = pk[i];
            int j = i;
            while (j >= gap && p[pk[j - gap]] < p[v])
            {
                pk[j] = pk[j - gap];
                j -= gap;
            }
            pk[j] = v;
        }
    }

    const int kept = std::min(count, std::min(positionCapacity, edgeCapacity + 1));
    if (kept > 1)
        sortIntegers(pk, 0, kept - 1);

    for (int i = 0; i + 1 < kept; ++i)
    {
        const int a = pk[i], end = pk[i + 1];
        if (a >= end)
        {
            boundaries[i] = (a + end) / 2;
            continue;
        }
        // The bin after the valley starts the next region, so each region keeps its own peak.
        boundaries[i] = vocoderKernels().valleyEnd(p, a, end);
    }
    regionCount = kept;
    return kept;
}

// rb[i] and rb[i + 1] from the boundaries: region i spans [rb[i], rb[i + 1]).
template <typename T>
void PhaseLockedVocoder<T>::boundsFromBoundaries(int regions, int bins) noexcept
{
    int* rb = regionBounds.getData();
    rb[0] = 0;
    for (int i = 0; i + 1 < regions; ++i)
        rb[i + 1] = boundaries[i];
    rb[regions] = bins;
}

// A region whose climbed peak lies outside it, in a neighbouring run of regions that ends at the
// region that holds the peak, is merged into that region (which then spans the run).
template <typename T>
void PhaseLockedVocoder<T>::mergeRegions(int regions) noexcept
{
    int* rb = regionBounds.getData();
    const int* pk = peaks.getData();
    auto isEmpty = [rb](int i) { return rb[i] >= rb[i + 1]; };
    auto holdsOwnPeak = [rb, pk](int i) { return pk[i] >= rb[i] && pk[i] < rb[i + 1]; };

    // Forward: runs after an owner whose peaks are the owner's.
    for (int i = 0; i < regions;)
    {
        if (isEmpty(i) || !holdsOwnPeak(i))
        {
            ++i;
            continue;
        }
        int j = i + 1;
        int last = i;
        while (j < regions && (isEmpty(j) || (pk[j] == pk[i] && !holdsOwnPeak(j))))
        {
            if (!isEmpty(j))
                last = j;
            ++j;
        }
        if (last > i)
        {
            const int end = rb[last + 1];
            for (int b = i; b < last; ++b)
                rb[b + 1] = end;
        }
        i = last + 1;
    }

    // Backward: runs before an owner whose peaks are the owner's.
    for (int i = regions - 1; i >= 0;)
    {
        if (isEmpty(i) || !holdsOwnPeak(i))
        {
            --i;
            continue;
        }
        int j = i - 1;
        int first = i;
        while (j >= 0 && (isEmpty(j) || (pk[j] == pk[i] && !holdsOwnPeak(j))))
        {
            if (!isEmpty(j))
                first = j;
            --j;
        }
        if (first < i)
        {
            const int start = rb[first];
            for (int b = first; b < i; ++b)
                rb[b + 1] = start;
        }
        i = first - 1;
    }

    for (int i = 0; i + 1 < regions; ++i)
        boundaries[i] = rb[i + 1];
}

namespace
{
// The first bin of [s, e) whose target floor(j + offset) is not below `lowest` (the targets grow
// with the bin, so the bins that land inside the spectrum form one run).
int firstBinReaching(int s, int e, double offset, double lowest) noexcept
{
    const double guess = std::ceil(lowest - offset) - 1.0;
    int j = !(guess > s) ? s : !(guess < e) ? e : static_cast<int>(guess);
    while (j > s && std::floor(static_cast<double>(j - 1) + offset) >= lowest)
        --j;
    while (j < e && !(std::floor(static_cast<double>(j) + offset) >= lowest))
        ++j;
    return j;
}
} // namespace

template <typename T>
void PhaseLockedVocoder<T>::processSpectrum(Spectrum& input, Spectrum& output, int bins)
{
    const int B = std::min(bins, phasorCount);
    const T* inRe = input.real.getData();
    const T* inIm = input.imaginary.getData();
    T* outRe = output.real.getData();
    T* outIm = output.imaginary.getData();
    T* p = power;
    const VocoderKernels& kernels = vocoderKernels();

    // The phase track runs on the conjugated spectrum; the moves below turn each bin by the
    // conjugate of its region's phasor instead, which gives the same output without conjugating
    // the spectrum on the way in and out.

    // 1. Power of every bin.
    kernels.power(inRe, inIm, p, B);

    // 2. Regions.
    const int regions = regionMode == 1 ? findBandRegions(B) : findPeakRegions(B);
    boundsFromBoundaries(regions, B);
    if (regionMode == 1 && mergeRegionsEnabled)
        mergeRegions(regions);
    const int* rb = regionBounds.getData();

    // 3. Peak positions by a parabola through the dB values (each at least -100 dB). The
    //    parabola's vertex does not depend on the logarithm's base, so natural logarithms with
    //    the same floor serve. Empty (merged) regions are never synthesised and need none. The
    //    regions with a target above 0 are moved, each turned by its shift over one hop.
    constexpr T floorLevel = T(-23.025850929940457); // -100 dB as a natural logarithm of power
    auto level = [floorLevel](T x) { return std::max(floorLevel, std::log(x)); };
    const T ratio = static_cast<T>(pitchRatio.load(std::memory_order_relaxed));
    const T step = static_cast<T>(phaseStep);
    int* moved = movedRegions.getData();
    T* angles = rotationAngles.getData();
    int movedCount = 0;
    for (int i = 0; i < regions; ++i)
    {
        if (rb[i] >= rb[i + 1])
            continue;
        const int k = peaks[i];
        const T yL = level(p[k - 1]), y0 = level(p[k]), yR = level(p[k + 1]);
        const T position = static_cast<T>(k) + T(0.5) * (yL - yR) / (yL - T(2) * y0 + yR);
        const T h = std::isfinite(position) ? position : static_cast<T>(k);
        peakPositions[i] = h;
        const T t = h * ratio;
        if (!(t > T(0)))
            continue;
        moved[movedCount] = i;
        angles[movedCount] = step * (h - t);
        ++movedCount;
    }
    T* sines = rotationSines.getData();
    T* cosines = rotationCosines.getData();
    kernels.sinCos(angles, sines, cosines, movedCount);

    // Magnitudes of every bin (and their reciprocals) once per frame, so that moving a bin
    // costs no square root or division of its own.
    kernels.magnitudes(p, magnitudes, inverseMagnitudes.getData(), B);

    // 4. Synthesis: every region moved by its peak's shift, phases locked to its peak's phasor.
    //    First the phasors of all moved regions (their divisions overlap when they do not wait
    //    for the moves), then the moves.
    T* zRe = phasorsReal.getData();
    T* zIm = phasorsImaginary.getData();
    T* nextRe = regionPhasorsReal.getData();
    T* nextIm = regionPhasorsImaginary.getData();
    T* unitsRe = regionUnitsReal.getData();
    T* unitsIm = regionUnitsImaginary.getData();
    for (int r = 0; r < movedCount; ++r)
    {
        const int i = moved[r];
        const int peak = peaks[i];
        T peakRe = zRe[peak], peakIm = zIm[peak];
        if (peak < rb[i])
        {
            // A peak in a region moved earlier in this frame: that region's new phasor, as a
            // region-by-region pass would read it.
            int low = 0, high = r;
            while (low < high)
            {
                const int middle = (low + high) / 2;
                if (rb[moved[middle]] <= peak)
                    low = middle + 1;
                else
                    high = middle;
            }
            if (low > 0 && peak < rb[moved[low - 1] + 1])
            {
                peakRe = nextRe[low - 1];
                peakIm = nextIm[low - 1];
            }
        }
        const T rotRe = cosines[r], rotIm = sines[r];
        T ZRe = peakRe * rotRe - peakIm * rotIm;
        T ZIm = peakRe * rotIm + peakIm * rotRe;
        // Every moved bin is scaled to its target magnitude, so only Z's direction matters.
        const T zMagnitude = std::sqrt(ZRe * ZRe + ZIm * ZIm);
        T unitRe = T(0), unitIm = T(0);
        if (zMagnitude > T(0))
        {
            unitRe = ZRe / zMagnitude;
            unitIm = ZIm / zMagnitude;
            if (frameCounter == 0)
            {
                ZRe = unitRe;
                ZIm = unitIm;
            }
        }
        unitsRe[r] = unitRe;
        unitsIm[r] = unitIm;
        nextRe[r] = ZRe;
        nextIm[r] = ZIm;
    }
    if (movedCount > 0)
    {
        rotationReal = cosines[movedCount - 1];
        rotationImaginary = sines[movedCount - 1];
    }

    std::fill(outRe, outRe + B, T(0));
    std::fill(outIm, outIm + B, T(0));
    VocoderRegionMove move{ inRe, inIm, magnitudes, inverseMagnitudes.getData(), outRe, outIm, 0, 0, 0.0, 0.0, 0.0, 0.0 };
    for (int r = 0; r < movedCount; ++r)
    {
        const int i = moved[r];
        const int s = rb[i];
        const int e = rb[i + 1];
        const T h = peakPositions[i];
        const T shift = h * ratio - h;

        // Every bin whose target lies inside the spectrum, at the magnitude of its source
        // position.
        move.offset = shift + T(0.5);
        move.shift = shift;
        move.unitRe = unitsRe[r];
        move.unitIm = unitsIm[r];
        const bool allInside = std::floor(static_cast<double>(s) + move.offset) >= 0.0
                               && std::floor(static_cast<double>(e - 1) + move.offset) < static_cast<double>(B);
        move.first = allInside ? s : firstBinReaching(s, e, move.offset, 0.0);
        move.end = allInside ? e : firstBinReaching(move.first, e, move.offset, static_cast<double>(B));
        if (move.end - move.first < 4)
            for (int j = move.first; j < move.end; ++j)
                moveVocoderBin(move, j);
        else
            kernels.moveRegion(move);

        // The region's bins carry its phasor into the next frame.
        std::fill(zRe + s, zRe + e, nextRe[r]);
        std::fill(zIm + s, zIm + e, nextIm[r]);
    }

    // 5.
    frameCounter = (frameCounter + 1) % 20;
}

template class PhaseLockedVocoder<double>;

// ---- PhaseLockedVocoderExchange ------------------------------------------------------------------

PhaseLockedVocoderExchange::PhaseLockedVocoderExchange(int frameSize, int hop, int zeroPaddingFactor, float sampleRate)
{
    for (auto& cell : cells)
        cell = std::make_unique<Vocoder>(frameSize, hop, zeroPaddingFactor, sampleRate);
}

void PhaseLockedVocoderExchange::rebuild(int frameSize, int hop, int zeroPaddingFactor, float sampleRate, int blockSize)
{
    std::lock_guard<std::mutex> lock(setterLock);
    auto fresh = std::make_unique<Vocoder>(frameSize, hop, zeroPaddingFactor, sampleRate);
    fresh->reserveInputCopy(blockSize);
    fresh->pitchRatio.store(ratio_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    cells[back] = std::move(fresh);
    const std::uint32_t previous = middle.exchange(back | freshFlag, std::memory_order_acq_rel);
    back = previous & indexMask;
}

} // namespace Ostrum
