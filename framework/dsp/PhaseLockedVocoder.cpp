#include "framework/dsp/PhaseLockedVocoder.h"

#include "framework/dsp/BufferUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// magnitude[k] = sqrt(power[k]); inverse[k] = 1 / magnitude[k], or 0 where the magnitude is 0.
void magnitudesOf(const double* power, double* magnitude, double* inverse, int n) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    const __m128d one = _mm_set1_pd(1.0);
    for (; k + 2 <= n; k += 2)
    {
        const __m128d m = _mm_sqrt_pd(_mm_loadu_pd(power + k));
        _mm_storeu_pd(magnitude + k, m);
        const __m128d positive = _mm_cmpgt_pd(m, zero);
        _mm_storeu_pd(inverse + k, _mm_and_pd(positive, _mm_div_pd(one, _mm_or_pd(m, _mm_andnot_pd(positive, one)))));
    }
#endif
    for (; k < n; ++k)
    {
        magnitude[k] = std::sqrt(power[k]);
        inverse[k] = magnitude[k] > 0.0 ? 1.0 / magnitude[k] : 0.0;
    }
}

/** The bin after the valley of power over [a, end): the k with the smallest p[k] + p[k + 1]
    (the first of equals), plus one. a < end. */
template <typename T>
int valleyEnd(const T* p, int a, int end) noexcept
{
    int best = a;
    T smallest = p[a] + p[a + 1];
    for (int k = a + 1; k < end; ++k)
    {
        const T sum = p[k] + p[k + 1];
        if (sum < smallest)
        {
            smallest = sum;
            best = k;
        }
    }
    return best + 1;
}

} // namespace

template <typename T>
PhaseLockedVocoder<T>::PhaseLockedVocoder(int frameSize, int hop, int zeroPaddingFactor, float sampleRate)
    : FrequencySpectrumProcessor<T>(frameSize, hop, zeroPaddingFactor, sampleRate)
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
    for (int i = 0; i <= E - 2; ++i)
    {
        const int a = i == 0 ? 1 : (edge[i - 1] + edge[i] + 1) / 2;
        const int end = i == E - 2 ? bins - 2 : (edge[i] + edge[i + 1]) / 2;
        if (a >= end)
        {
            boundaries[i] = edge[i];
            continue;
        }
        boundaries[i] = valleyEnd(p, a, end);
    }

    std::fill(climbEnds.getData(), climbEnds.getData() + bins, -1);
    for (int i = 0; i < E; ++i)
    {
        const int s = regionStart(i);
        const int e = i == E - 1 ? bins - 1 : boundaries[i];
        int k;
        if (s < e)
        {
            k = s;
            for (int j = s + 1; j < e; ++j)
                if (p[j] > p[k])
                    k = j;
        }
        else
        {
            k = std::clamp((s + e) / 2, 0, bins - 1);
        }
        peaks[i] = climb(k, bins);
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
        boundaries[i] = valleyEnd(p, a, end);
    }
    regionCount = kept;
    return kept;
}

// A region whose climbed peak lies outside it, in a neighbouring run of regions that ends at the
// region that holds the peak, is merged into that region (which then spans the run).
template <typename T>
void PhaseLockedVocoder<T>::mergeRegions(int regions, int bins) noexcept
{
    auto contains = [&](int i, int k) { return k >= regionStart(i) && k < regionEnd(i, regions, bins); };
    auto isEmpty = [&](int i) { return regionStart(i) >= regionEnd(i, regions, bins); };

    // Forward: runs after an owner whose peaks are the owner's.
    for (int i = 0; i < regions;)
    {
        if (isEmpty(i) || !contains(i, peaks[i]))
        {
            ++i;
            continue;
        }
        int j = i + 1;
        int last = i;
        while (j < regions && (isEmpty(j) || (peaks[j] == peaks[i] && !contains(j, peaks[j]))))
        {
            if (!isEmpty(j))
                last = j;
            ++j;
        }
        if (last > i)
        {
            const int end = regionEnd(last, regions, bins);
            for (int b = i; b < last; ++b)
                boundaries[b] = end;
        }
        i = last + 1;
    }

    // Backward: runs before an owner whose peaks are the owner's.
    for (int i = regions - 1; i >= 0;)
    {
        if (isEmpty(i) || !contains(i, peaks[i]))
        {
            --i;
            continue;
        }
        int j = i - 1;
        int first = i;
        while (j >= 0 && (isEmpty(j) || (peaks[j] == peaks[i] && !contains(j, peaks[j]))))
        {
            if (!isEmpty(j))
                first = j;
            --j;
        }
        if (first < i)
        {
            const int start = regionStart(first);
            for (int b = first; b < i; ++b)
                boundaries[b] = start;
        }
        i = first - 1;
    }
}

template <typename T>
void PhaseLockedVocoder<T>::processSpectrum(Spectrum& input, Spectrum& output, int bins)
{
    const int B = std::min(bins, phasorCount);
    T* inRe = input.real.getData();
    T* inIm = input.imaginary.getData();
    T* outRe = output.real.getData();
    T* outIm = output.imaginary.getData();
    T* p = power;

    // 1. Conjugate; power of every bin.
    for (int k = 0; k < B; ++k)
    {
        inIm[k] = -inIm[k];
        p[k] = inRe[k] * inRe[k] + inIm[k] * inIm[k];
    }

    // 2. Regions.
    const int regions = regionMode == 1 ? findBandRegions(B) : findPeakRegions(B);
    if (regionMode == 1 && mergeRegionsEnabled)
        mergeRegions(regions, B);

    // 3. Peak positions by a parabola through the dB values (each at least -100 dB). The
    //    parabola's vertex does not depend on the logarithm's base, so natural logarithms with
    //    the same floor serve. Empty (merged) regions are never synthesised and need none.
    constexpr T floorLevel = T(-23.025850929940457); // -100 dB as a natural logarithm of power
    auto level = [floorLevel](T x) { return std::max(floorLevel, std::log(x)); };
    for (int i = 0; i < regions; ++i)
    {
        if (regionStart(i) >= regionEnd(i, regions, B))
            continue;
        const int k = peaks[i];
        const T yL = level(p[k - 1]), y0 = level(p[k]), yR = level(p[k + 1]);
        const T position = static_cast<T>(k) + T(0.5) * (yL - yR) / (yL - T(2) * y0 + yR);
        peakPositions[i] = std::isfinite(position) ? position : static_cast<T>(k);
    }

    // Magnitudes of every bin (and their reciprocals) once per frame, so that moving a bin
    // costs no square root or division of its own.
    T* mag = magnitudes;
    T* inverse = inverseMagnitudes.getData();
    magnitudesOf(p, mag, inverse, B);

    // 4. Synthesis: every region moved by its peak's shift, phases locked to its peak's phasor.
    std::fill(outRe, outRe + B, T(0));
    std::fill(outIm, outIm + B, T(0));
    const T ratio = static_cast<T>(pitchRatio.load(std::memory_order_relaxed));
    const T step = static_cast<T>(phaseStep);
    T* zRe = phasorsReal.getData();
    T* zIm = phasorsImaginary.getData();
    for (int i = 0; i < regions; ++i)
    {
        const int s = regionStart(i);
        const int e = regionEnd(i, regions, B);
        const T h = peakPositions[i];
        const T t = h * ratio;
        if (s >= e || !(t > T(0)))
            continue;

        // a. Shift and rotation.
        const T shift = t - h;
        const T angle = step * (h - t);
        rotationReal = std::cos(angle);
        rotationImaginary = std::sin(angle);

        // b. The region's phasor.
        const int peak = peaks[i];
        T ZRe = zRe[peak] * rotationReal - zIm[peak] * rotationImaginary;
        T ZIm = zRe[peak] * rotationImaginary + zIm[peak] * rotationReal;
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

        // c. Every bin to its target, at the magnitude of its source position.
        const T offset = shift + T(0.5);
        for (int j = s; j < e; ++j)
        {
            const T target = std::floor(static_cast<T>(j) + offset);
            if (!(target >= T(0) && target < static_cast<T>(B)))
                continue;
            const int m = static_cast<int>(target);
            const T source = target - shift;
            const T q = std::floor(source);
            const int qi = static_cast<int>(q);
            const T amplitude = mag[qi] + (mag[qi + 1] - mag[qi]) * (source - q);
            const T scale = amplitude * inverse[j];
            outRe[m] += (inRe[j] * unitRe - inIm[j] * unitIm) * scale;
            outIm[m] += (inRe[j] * unitIm + inIm[j] * unitRe) * scale;
        }

        // d. The region's bins carry its phasor into the next frame.
        for (int k = s; k < e; ++k)
        {
            zRe[k] = ZRe;
            zIm[k] = ZIm;
        }
    }

    // 5., 6.
    frameCounter = (frameCounter + 1) % 20;
    for (int k = 0; k < B; ++k)
        outIm[k] = -outIm[k];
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
    if (blockSize > fresh->getInputCopy().getAllocatedSize())
        fresh->getInputCopy().setSize(blockSize);
    fresh->pitchRatio.store(ratio_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    cells[back] = std::move(fresh);
    const std::uint32_t previous = middle.exchange(back | freshFlag, std::memory_order_acq_rel);
    back = previous & indexMask;
}

} // namespace Ostrum
