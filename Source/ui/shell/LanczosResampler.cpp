/*
 * Resizes 8-bit interleaved images of one to four channels with a three-lobe Lanczos filter,
 * applied first down the columns and then along the rows. resize() settles strides and scales,
 * prepares the filter banks, then the position tables that point into them, and runs the vertical
 * pass into a float buffer that the horizontal pass turns into bytes. Banks, tables and buffers
 * are kept between calls, so repeating a geometry costs little more than the filtering. This
 * shared state also means one object cannot serve two calls at the same time.
 */
#include "Source/ui/shell/LanczosResampler.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
constexpr double lobes = 3.0;
constexpr int columnGroup = 16; // source columns gathered together: 64 bytes of a 4-channel row

/** The c sums of a kernel (each weight stored c times) against interleaved samples. Fixed c so
    the lanes of a pixel are filtered together and the compiler can widen the loop. */
template <int C>
void filterPixel(const float* kernel, const float* samples, int taps, float* sums)
{
    float acc[C] = {};
    for (int t = 0; t < taps * C; t += C)
        for (int ch = 0; ch < C; ++ch)
            acc[ch] += kernel[t + ch] * samples[t + ch];
    for (int ch = 0; ch < C; ++ch)
        sums[ch] = acc[ch];
}

void filterPixel(int channels, const float* kernel, const float* samples, int taps, float* sums)
{
    // Turns the run-time channel count into a compile-time one. The default case stands for four
    // channels, since resize() turns away counts outside 1 to 4.
    switch (channels)
    {
        case 1: filterPixel<1>(kernel, samples, taps, sums); break;
        case 2: filterPixel<2>(kernel, samples, taps, sums); break;
        case 3: filterPixel<3>(kernel, samples, taps, sums); break;
        default: filterPixel<4>(kernel, samples, taps, sums); break;
    }
}

std::uint8_t toByte(float v)
{
    // The kernel has negative lobes, so sums near sharp edges can leave the byte range: -3.2
    // becomes 0 and 260.4 becomes 255. Exact halves go to the even neighbour, 2.5 to 2.
    const long r = std::lrint(v); // rounds to nearest: the caller set the rounding mode
    return static_cast<std::uint8_t>(std::clamp(r, 0L, 255L));
}

/** Sets round-to-nearest for the conversions of one call and puts the caller's mode back. */
class RoundToNearest
{
public:
    RoundToNearest() : saved(std::fegetround()) { std::fesetround(FE_TONEAREST); }
    ~RoundToNearest() { std::fesetround(saved); }
    // A copy would put the saved mode back a second time, at the wrong moment.
    RoundToNearest(const RoundToNearest&) = delete;
    RoundToNearest& operator=(const RoundToNearest&) = delete;

private:
    int saved;
};
} // namespace

void LanczosResampler::FilterBank::prepare(double lobeCount, double scale, int channelCount)
{
    if (!kernels.empty() && lobeCount == a && scale == k && channelCount == channels)
        return;
    a = lobeCount;
    k = scale;
    channels = channelCount;
    // When shrinking, the kernel is stretched by the scale so that it averages all the source
    // pixels an output pixel covers; when enlarging it keeps its natural width. A scale of 2 with
    // 3 lobes gives a frequency of 0.5, a half length of 6 and 12 taps.
    frequency = k <= 1.0 ? 1.0 : 1.0 / k;
    half = static_cast<int>(std::ceil(a / frequency));
    // Rounds the float count up to a multiple of four: 6 taps of 3 channels need 18 floats and
    // take 20.
    stored = (2 * half * channels + 3) / 4 * 4;
    // One slot more than there are phases, because a fraction just below 1 can round up to phases
    // itself.
    kernels.assign(phases + 1, nullptr);
    pages.clear();
    used = 0;
    // Clearing the pages frees the kernels that position tables point to; the new number tells
    // those tables to fetch theirs again.
    ++generation;
}

const float* LanczosResampler::FilterBank::kernel(int phase)
{
    const auto slot = static_cast<std::size_t>(phase);
    // Kernels are made on first use, so phases that no position needs cost nothing. A page keeps
    // its address when others are added, so pointers handed out hold until prepare() clears the
    // pages.
    if (kernels[slot] == nullptr)
    {
        if (used % kernelsPerPage == 0)
            pages.push_back(std::make_unique<float[]>(static_cast<std::size_t>(kernelsPerPage) * static_cast<std::size_t>(stored)));
        float* out = pages.back().get() + static_cast<std::size_t>(used % kernelsPerPage) * static_cast<std::size_t>(stored);
        makeKernel(phase, out);
        kernels[slot] = out;
        ++used;
    }
    return kernels[slot];
}

void LanczosResampler::FilterBank::makeKernel(int phase, float* out) const
{
    // The taps sit at t = x - h, x - h + 1, ... from the sampling position. Both sines advance
    // by a fixed step per tap, so they follow sin(y + d) = 2 cos(d) sin(y) - sin(y - d).
    const double x = 1.0 - phase / static_cast<double>(phases);
    const double radius = a / frequency;
    const double pf = std::numbers::pi * frequency;
    const int taps = 2 * half;
    // With half = 3, phase 0 has x = 1 and taps from t = -2 to 3, so the third tap lies on the
    // sample itself. The last phase has x = 0 and taps from -3 to 2, which puts the fourth there.
    const double t0 = x - half;
    const double d1 = pf, d2 = pf / a;
    const double c1 = 2.0 * std::cos(d1), c2 = 2.0 * std::cos(d2);
    double s1 = std::sin(pf * t0), s1Before = std::sin(pf * t0 - d1);
    double s2 = std::sin(pf * t0 / a), s2Before = std::sin(pf * t0 / a - d2);
    const bool onSample = std::abs(x) < 0x1p-42 || std::abs(x - 1.0) < 0x1p-42;

    std::vector<double> weights(static_cast<std::size_t>(taps));
    double sum = 0.0;
    for (int m = 0; m < taps; ++m)
    {
        const double t = t0 + m;
        double w = 0.0;
        if (onSample && std::abs(t) < 0.5)
            w = pf * pf / a; // the limit of the quotient at t = 0
        else if (std::abs(t) <= radius)
            w = s1 * s2 / (t * t);
        weights[static_cast<std::size_t>(m)] = w;
        // The quotient leaves out the constant factors; dividing by this sum cancels them and
        // makes the weights add up to 1, so a flat area keeps its value.
        sum += w;
        const double s1Next = c1 * s1 - s1Before, s2Next = c2 * s2 - s2Before;
        s1Before = s1;
        s1 = s1Next;
        s2Before = s2;
        s2 = s2Next;
    }
    float* o = out;
    for (double w : weights)
        for (int ch = 0; ch < channels; ++ch)
            *o++ = static_cast<float>(w / sum);
    // Clears the floats that the rounding up to a multiple of four left over.
    std::fill(o, out + stored, 0.0f);
}

void LanczosResampler::PositionTable::prepare(int sourceLength, int outputLength, double shift, FilterBank& bank)
{
    if (sourceLength == source && outputLength == output && shift == offset && &bank == preparedFor
        && bank.preparation() == bankPreparation)
        return;
    source = sourceLength;
    output = outputLength;
    offset = shift;
    preparedFor = &bank;
    bankPreparation = bank.preparation();

    const int h = bank.halfLength();
    const double k = bank.scale();
    const int first = static_cast<int>(std::floor(offset));
    // Padding lets the kernels run past both ends without bounds checks. Enlarging 4 samples to 8
    // has k = 0.5, offset = -0.25 and h = 3: the first position floors to -1, so left = 3 + 1 - 1
    // = 3, and the last, 3.25, gives right = 3 + 3 - 4 + 1 = 3.
    left = first - h < 0 ? h - first - 1 : 0;
    right = std::max(0, h + static_cast<int>(std::floor((output - 1) * k + offset)) - source + 1);
    entries.resize(static_cast<std::size_t>(output));
    for (int i = 0; i < output; ++i)
    {
        const double p = i * k + offset;
        const double whole = std::floor(p);
        const int phase = static_cast<int>(std::lround((p - whole) * FilterBank::phases));
        // The first tap is counted from the start of the padded line, so it is not negative: in
        // the same example the first output starts at 3 - 1 - 3 + 1 = 0.
        entries[static_cast<std::size_t>(i)] = { left + static_cast<int>(whole) - h + 1, bank.kernel(phase) };
    }
}

void LanczosResampler::resize(const std::uint8_t* src, int srcWidth, int srcHeight, int srcStride, std::uint8_t* dst, int newWidth,
                              int newHeight, int dstStride, int channels, double kx, double ky, double ox, double oy)
{
    if (newWidth < 1 || newHeight < 1 || channels < 1 || channels > 4)
        return;
    // A stride of 0 means rows packed without gaps.
    if (dstStride == 0)
        dstStride = newWidth * channels;
    if (srcWidth < 1 || srcHeight < 1)
    {
        // An empty source gives zero pixels. Bytes between the end of a row and the stride are
        // left as they are.
        for (int y = 0; y < newHeight; ++y)
            std::memset(dst + static_cast<std::size_t>(y) * static_cast<std::size_t>(dstStride), 0,
                        static_cast<std::size_t>(newWidth * channels));
        return;
    }
    if (srcStride == 0)
        srcStride = srcWidth * channels;

    // The half-pixel term maps the centre of output pixel i to source position i k + (k - 1) / 2.
    const auto axis = [](double& k, double& o, int from, int to) {
        // A scale of 0 asks for the ratio of the lengths. A negative scale is used by its size but
        // without the half-pixel term, so the caller's offset counts as it stands. For 4 to 8
        // pixels, k becomes 0.5 and the offset moves by -0.25.
        if (k == 0.0)
            k = static_cast<double>(from) / to;
        if (k > 0.0)
            o += (k - 1.0) * 0.5;
        else
            k = -k;
    };
    axis(kx, ox, srcWidth, newWidth);
    axis(ky, oy, srcHeight, newHeight);

    // Both banks must be ready before the tables, which read their half length and fetch kernels
    // from them. Equal scales share one bank.
    vertical.prepare(lobes, ky, channels);
    separateHorizontal = kx != ky;
    if (separateHorizontal)
        horizontal.prepare(lobes, kx, channels);
    rows.prepare(srcHeight, newHeight, oy, vertical);
    columns.prepare(srcWidth, newWidth, ox, separateHorizontal ? horizontal : vertical);

    RoundToNearest rounding;
    verticalPass(src, srcWidth, srcHeight, srcStride, newHeight, channels);
    horizontalPass(dst, srcWidth, newWidth, newHeight, dstStride, channels);
}

void LanczosResampler::verticalPass(const std::uint8_t* src, int srcWidth, int srcHeight, int srcStride, int newHeight, int channels)
{
    const std::size_t c = static_cast<std::size_t>(channels);
    const std::size_t line = static_cast<std::size_t>(columns.leftPadding() + srcWidth + columns.rightPadding()) * c;
    const std::size_t needed = line * static_cast<std::size_t>(newHeight);
    // The buffer grows but does not shrink, and it is not cleared: the vertical pass writes the
    // image columns and the horizontal pass fills the padding.
    if (needed > intermediateSize)
    {
        intermediate.reset(new float[needed]);
        intermediateSize = needed;
    }

    // Batches of output lines sized so one batch's data stays around 5.5 MB, at least 16 lines.
    const double s = static_cast<double>(srcWidth) * channels;
    const double batchLines = newHeight * 5'500'000.0 / (4.0 * static_cast<double>(line) * newHeight + s * srcHeight + 1.0);
    const int batch = std::max(16, static_cast<int>(batchLines));

    // Columns are gathered a group at a time: one read of a source row then fills whole cache
    // lines, and each output line's results are written side by side. Every sum is still the
    // dot product of one column with one kernel, so the result is that of column-by-column work.
    const int top = rows.leftPadding(), bottom = rows.rightPadding();
    const std::size_t padded = static_cast<std::size_t>(top + srcHeight + bottom) * c;
    work.resize(padded * static_cast<std::size_t>(columnGroup));
    const int taps = verticalBank().taps();
    const std::size_t place = static_cast<std::size_t>(columns.leftPadding()) * c;
    for (int first = 0; first < newHeight; first += batch)
    {
        const int last = std::min(newHeight, first + batch);
        // The work buffer holds a single group, so the source columns are gathered again for each
        // batch.
        for (int x0 = 0; x0 < srcWidth; x0 += columnGroup)
        {
            const int group = std::min(columnGroup, srcWidth - x0);
            for (int y = -top; y < srcHeight + bottom; ++y)
            {
                // Clamping the row repeats the top and bottom rows into the padding.
                const std::uint8_t* from = src
                                           + static_cast<std::size_t>(std::clamp(y, 0, srcHeight - 1)) * static_cast<std::size_t>(srcStride)
                                           + static_cast<std::size_t>(x0) * c;
                float* to = work.data() + static_cast<std::size_t>(y + top) * c;
                // Neighbouring pixels of the row go to separate columns, padded floats apart, so
                // each column lies in one unbroken run for the filter.
                for (int g = 0; g < group; ++g, to += padded)
                    for (std::size_t ch = 0; ch < c; ++ch)
                        to[ch] = *from++;
            }
            for (int y = first; y < last; ++y)
            {
                float* out = intermediate.get() + static_cast<std::size_t>(y) * line + place + static_cast<std::size_t>(x0) * c;
                const float* kernel = rows.kernel(y);
                const float* column = work.data() + static_cast<std::size_t>(rows.firstTap(y)) * c;
                for (int g = 0; g < group; ++g, column += padded, out += c)
                    filterPixel(channels, kernel, column, taps, out);
            }
        }
    }
}

void LanczosResampler::horizontalPass(std::uint8_t* dst, int srcWidth, int newWidth, int newHeight, int dstStride, int channels)
{
    const std::size_t c = static_cast<std::size_t>(channels);
    const int leftPad = columns.leftPadding(), rightPad = columns.rightPadding();
    const std::size_t line = static_cast<std::size_t>(leftPad + srcWidth + rightPad) * c;
    const int taps = horizontalBank().taps();
    float sums[4];
    for (int y = 0; y < newHeight; ++y)
    {
        float* samples = intermediate.get() + static_cast<std::size_t>(y) * line;
        const float* firstPixel = samples + static_cast<std::size_t>(leftPad) * c;
        const float* lastPixel = samples + static_cast<std::size_t>(leftPad + srcWidth - 1) * c;
        // The padding repeats the edge pixels. It can be filled only now, since it copies results
        // of the vertical pass.
        for (int i = 0; i < leftPad; ++i)
            std::copy(firstPixel, firstPixel + c, samples + static_cast<std::size_t>(i) * c);
        for (int i = 0; i < rightPad; ++i)
            std::copy(lastPixel, lastPixel + c, samples + static_cast<std::size_t>(leftPad + srcWidth + i) * c);

        std::uint8_t* out = dst + static_cast<std::size_t>(y) * static_cast<std::size_t>(dstStride);
        for (int x = 0; x < newWidth; ++x)
        {
            // Rounding to bytes waits until here, so values the vertical pass left below 0 or
            // above 255 still count in the horizontal sums.
            filterPixel(channels, columns.kernel(x), samples + static_cast<std::size_t>(columns.firstTap(x)) * c, taps, sums);
            for (std::size_t ch = 0; ch < c; ++ch)
                *out++ = toByte(sums[ch]);
        }
    }
}
