// The generated cabinets sound like guitar cabinets: the spectral ranges that close-miked
// guitar-cabinet responses fall in (a centroid of 2.3 to 3.2 kHz, a band within 20 dB of the
// peak from 50 .. 110 Hz up to 5.8 .. 7.3 kHz), darker towards the cone's edge and off axis,
// quieter and later with distance. The measures are those of tools/cabinets/measures.py.

#include "Source/neural/BuiltInCabinetGrid.h"
#include "Source/neural/RadialIR4DCabinetProcessor.h"
#include "Source/neural/RigvaleCabinetV2.h"

#include "framework/dsp/FFTProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace Grid = Ostrum::BuiltInCabinet;

namespace
{

constexpr int analysisSize = 16384;

struct Spectrum
{
    std::vector<double> frequency;
    std::vector<double> magnitude;
};

Spectrum spectrumOf(const float* ir, int n, double rate)
{
    std::vector<double> padded(analysisSize, 0.0);
    for (int i = 0; i < std::min(n, analysisSize); ++i)
        padded[static_cast<std::size_t>(i)] = ir[i];
    Ostrum::OouraFFTProcessor fft;
    fft.setSize(analysisSize);
    std::vector<double> re(analysisSize / 2 + 1), im(analysisSize / 2 + 1);
    fft.forwardSplit(padded.data(), re.data(), im.data());
    Spectrum s;
    for (int k = 0; k <= analysisSize / 2; ++k)
    {
        s.frequency.push_back(k * rate / analysisSize);
        s.magnitude.push_back(std::hypot(re[static_cast<std::size_t>(k)], im[static_cast<std::size_t>(k)]));
    }
    return s;
}

double centroid(const float* ir, int n, double rate)
{
    const Spectrum s = spectrumOf(ir, n, rate);
    double weighted = 0.0, total = 0.0;
    for (std::size_t k = 1; k < s.frequency.size(); ++k)
    {
        weighted += s.frequency[k] * s.magnitude[k];
        total += s.magnitude[k];
    }
    return weighted / total;
}

/** The lowest and highest frequency of the band within 20 dB of the third-octave-smoothed peak. */
std::pair<double, double> band(const float* ir, int n, double rate)
{
    const Spectrum s = spectrumOf(ir, n, rate);
    const std::size_t bins = s.frequency.size();
    std::vector<double> cumulative(bins + 1, 0.0);
    for (std::size_t k = 0; k < bins; ++k)
        cumulative[k + 1] = cumulative[k] + s.magnitude[k] * s.magnitude[k];
    const double df = s.frequency[1];
    std::vector<double> db(bins, -400.0);
    for (std::size_t i = 1; i < bins; ++i)
    {
        auto lo = static_cast<std::size_t>(std::max(1.0, std::ceil(s.frequency[i] / std::pow(2.0, 1.0 / 6.0) / df)));
        auto hi = std::min(bins - 1, static_cast<std::size_t>(std::floor(s.frequency[i] * std::pow(2.0, 1.0 / 6.0) / df)));
        if (hi < lo)
            lo = hi = i;
        const double mean = (cumulative[hi + 1] - cumulative[lo]) / static_cast<double>(hi - lo + 1);
        db[i] = 10.0 * std::log10(std::max(mean, 1e-30));
    }
    std::size_t peak = 0;
    for (std::size_t i = 1; i < bins; ++i)
        if (s.frequency[i] >= 30.0 && s.frequency[i] <= 16000.0 && (peak == 0 || db[i] > db[peak]))
            peak = i;
    const double limit = db[peak] - 20.0;
    std::size_t lo = peak, hi = peak;
    while (lo > 1 && db[lo] >= limit)
        --lo;
    while (hi < bins - 1 && db[hi] >= limit)
        ++hi;
    return { s.frequency[lo], s.frequency[hi] };
}

double norm(const float* ir, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double>(ir[i]) * ir[i];
    return std::sqrt(sum);
}

/** The lag of b against a at the peak of their cross-correlation, between samples. */
double lagOf(const float* a, const float* b, int n)
{
    auto correlation = [&](int lag) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            if (i + lag >= 0 && i + lag < n)
                sum += static_cast<double>(a[i]) * b[i + lag];
        return sum;
    };
    int best = 0;
    for (int lag = -64; lag <= 64; ++lag)
        if (correlation(lag) > correlation(best))
            best = lag;
    const double l = correlation(best - 1), c = correlation(best), r = correlation(best + 1);
    return best + 0.5 * (l - r) / (l - 2.0 * c + r);
}

void expectGuitarCabinetRanges(const float* ir, int n, double rate, const std::string& what)
{
    const double c = centroid(ir, n, rate);
    const auto [low, high] = band(ir, n, rate);
    EXPECT_GE(c, 2300.0) << what;
    EXPECT_LE(c, 3200.0) << what;
    EXPECT_GE(low, 50.0) << what;
    EXPECT_LE(low, 110.0) << what;
    EXPECT_GE(high, 5800.0) << what;
    EXPECT_LE(high, 7300.0) << what;
}

} // namespace

TEST(CabinetVoicing, BuiltInGridSoundsLikeACloseMikedCabinet)
{
    for (int z = 0; z < Grid::zLayerCount; ++z)
        expectGuitarCabinetRanges(Grid::responses[Grid::responseIndex(0, 0, z)], Grid::responseLength, Grid::sampleRate,
                                  "centre, Z " + std::to_string(z));

    for (int z = 0; z < Grid::zLayerCount; ++z)
    {
        double previousCentroid = 1e9, previousNorm = 1e9;
        for (int ring = 0; ring < Grid::ringCount; ++ring)
        {
            double c = 0.0, level = 0.0;
            for (int angle = 0; angle < Grid::angleCount; ++angle)
            {
                const float* r = Grid::responses[Grid::responseIndex(ring, angle, z)];
                c += centroid(r, Grid::responseLength, Grid::sampleRate) / Grid::angleCount;
                level += norm(r, Grid::responseLength) / Grid::angleCount;
                double sum = 0.0;
                for (int i = 0; i < Grid::responseLength; ++i)
                    sum += r[i];
                EXPECT_LT(std::fabs(sum), 0.01) << "no DC, ring " << ring << " angle " << angle;
                EXPECT_GT(norm(r, Grid::responseLength), 0.3);
                EXPECT_LT(norm(r, Grid::responseLength), 1.2);
            }
            EXPECT_LT(c, previousCentroid) << "darker towards the edge: ring " << ring << ", Z " << z;
            EXPECT_LT(level, previousNorm) << "quieter towards the edge: ring " << ring << ", Z " << z;
            previousCentroid = c;
            previousNorm = level;
        }
    }

    // The far layer: quieter, and later by the 8 mm of extra path (1.03 samples).
    const float* near = Grid::responses[Grid::responseIndex(0, 0, 0)];
    const float* far = Grid::responses[Grid::responseIndex(0, 0, 1)];
    EXPECT_LT(norm(far, Grid::responseLength), norm(near, Grid::responseLength));
    EXPECT_NEAR(lagOf(near, far, Grid::responseLength), 0.008 / 343.1 * 44100.0, 0.35);
}

TEST(CabinetVoicing, PackagesSoundLikeCabinetsAndFollowTheMicrophone)
{
    const std::string folder = std::string(RIGVALE_BUILD_DATA_ROOT) + "/Korvane/Rigvale Sola/Resources/Cabinets/";
    for (const char* name : { "4x12 Cali V30 - Dyn 57.rvc", "1x12 Open Back - Dyn 57.rvc" })
    {
        SCOPED_TRACE(name);
        std::ifstream in(folder + name, std::ios::binary);
        ASSERT_TRUE(in.good());
        const std::string archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Ostrum::ZipFile zip;
        zip.openFromMemory(archive.data(), archive.size());
        RigvaleCabinetV2 cabinet(zip);
        ASSERT_TRUE(cabinet.getStatus().ok);
        const auto& set = *cabinet.getIRSet();
        const float rate = set.sampleRate;

        // What the cabinet stage plays at a grid point: the blend at that point (filtered when the
        // package has a filter response), with the level and delay of the rendering values.
        Ostrum::RadialIR4DCabinetProcessor p(set, rate, 400.0f, 0.0f, 0.0f);
        p.getCabinet().setLowPassFrequency(rate * 0.499f);
        auto played = [&](float x, float z, float w) {
            p.setZValue(z);
            p.setWValue(w);
            p.setMicPosition(x, 0.0f);
            std::vector<float> r(p.getHandedResponse(), p.getHandedResponse() + p.getHandedLength());
            return r;
        };
        const auto centre = played(0.0f, 0.0f, 0.0f);
        expectGuitarCabinetRanges(centre.data(), static_cast<int>(centre.size()), rate, "centre");

        double previous = 1e9;
        for (float x : { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f })
        {
            const auto r = played(x, 0.0f, 0.0f);
            const double c = centroid(r.data(), static_cast<int>(r.size()), rate);
            EXPECT_LT(c, previous) << "darker towards the edge, x " << x;
            previous = c;
        }
        // The capsule turns towards -X: off axis at the centre and on the left side.
        for (float x : { 0.0f, -2.0f / 3.0f })
        {
            const auto onAxis = played(x, 0.0f, 0.0f);
            const auto offAxis = played(x, 0.0f, 1.0f);
            EXPECT_LT(centroid(offAxis.data(), static_cast<int>(offAxis.size()), rate),
                      centroid(onAxis.data(), static_cast<int>(onAxis.size()), rate))
                << "darker off axis, x " << x;
        }

        // Distance: the rendering values make the far microphone quieter and later.
        EXPECT_TRUE(set.distanceDelay);
        EXPECT_GT(set.zMax, set.zMin);
        EXPECT_GT(set.zGainSlope, 3.0f);
        p.setBlockSize(4096);
        auto output = [&](float z) {
            played(0.0f, z, 0.0f);
            std::vector<float> silence(8192, 0.0f), x(4096, 0.0f);
            x[0] = 1.0f;
            p.reset();
            p.processMono(silence.data(), silence.data(), 4096);
            p.processMono(x.data(), x.data(), 4096);
            return x;
        };
        const auto nearOut = output(0.0f);
        const auto farOut = output(1.0f);
        EXPECT_LT(20.0 * std::log10(norm(farOut.data(), 4096) / norm(nearOut.data(), 4096)), -3.0);
        EXPECT_NEAR(lagOf(nearOut.data(), farOut.data(), 4096), (set.zMax - set.zMin) / 343.1 * rate, 1.0);
    }
}
