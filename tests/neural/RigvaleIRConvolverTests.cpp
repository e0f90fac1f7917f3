// The compensation convolver: pass-through, responses at the unit's rate and at others, the two
// levellings, rate round trips, the hand-over of two responses in one block, and compensation
// texts that cannot be used.

#include "dsp/AllocationCounter.h"

#include "Source/neural/RigvaleIRConvolver.h"
#include "framework/core/Base64.h"
#include "framework/dsp/BufferUtilities.h"
#include "framework/dsp/ImpulseResponseSpectra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace
{

using Convolver = Ostrum::RigvaleIRConvolver<float>;

// A decaying, coloured response of n samples.
std::vector<float> decayingResponse(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> h(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        h[static_cast<std::size_t>(i)] = dist(rng) * std::exp(-static_cast<float>(i) / (0.1f * static_cast<float>(n)));
    h[0] = 1.0f;
    return h;
}

// The unit's output for a unit impulse (n samples), in blocks of `block`.
std::vector<float> impulseOutput(Convolver& c, int n, int block)
{
    std::vector<float> in(static_cast<std::size_t>(n), 0.0f), out(static_cast<std::size_t>(n));
    in[0] = 1.0f;
    for (int at = 0; at < n; at += block)
        c.processMono(in.data() + at, out.data() + at, std::min(block, n - at));
    return out;
}

double levelAt440(const std::vector<float>& h, double rate)
{
    return Ostrum::thirdOctaveMagnitudeAt(h.data(), static_cast<int>(h.size()), 440.0, rate);
}

std::string spectrumText(const std::vector<float>& floats, int extraBytes = 0)
{
    std::vector<uint8_t> bytes(floats.size() * 4 + static_cast<std::size_t>(extraBytes), 0x55);
    for (std::size_t i = 0; i < floats.size(); ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &floats[i], 4);
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + static_cast<std::size_t>(b)] = static_cast<uint8_t>(bits >> (8 * b));
    }
    char* text = Ostrum::encodeBase64(bytes.data(), static_cast<int64_t>(bytes.size()), Ostrum::base64Alphabet);
    std::string s(text);
    std::free(text);
    return s;
}

std::unique_ptr<Convolver> prepared(float rate, bool ratio, int block = 128)
{
    auto c = std::make_unique<Convolver>(rate, ratio);
    c->setBlockSize(block);
    return c;
}

TEST(RigvaleIRConvolver, PassesTheInputAfterReset)
{
    Convolver c(44100.0f, true);
    c.setBlockSize(128);
    c.setImpulseResponse(decayingResponse(500, 1).data(), 500, 44100.0f);
    c.resetImpulseResponse();
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> in(1000), out(1000);
    for (float& v : in)
        v = dist(rng);
    for (int at = 0; at < 1000; at += 100)
        c.processMono(in.data() + at, out.data() + at, 100);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i], 1e-6f) << i;
}

TEST(RigvaleIRConvolver, AResponseAtTheUnitsRateIsOnlyTrimmed)
{
    for (const int length : { 40, 64, 700 })
    {
        auto c = prepared(48000.0f, true);
        std::vector<float> h = decayingResponse(length, 3);
        for (std::size_t i = h.size() / 2; i < h.size() && length > 64; ++i)
            h[i] = 1e-7f; // a silent tail, dropped
        c->setImpulseResponse(h.data(), length, 48000.0f);
        const std::size_t kept = length > 64 ? h.size() / 2 : h.size();
        EXPECT_EQ(c->getPublishedResponse().size(), kept) << length;
        const std::vector<float> out = impulseOutput(*c, 1024, 128);
        for (std::size_t i = 0; i < kept; ++i)
            ASSERT_NEAR(out[i], h[i], 1e-6f) << length << ", sample " << i;
        EXPECT_EQ(c->getStoredResponse(), h);
        EXPECT_EQ(c->getStoredRate(), 48000.0f);
    }
}

TEST(RigvaleIRConvolver, ConvertedResponsesAreLevelled)
{
    const std::vector<float> h = decayingResponse(2048, 4);
    // Level matching keeps the level of the third octave around 440 Hz.
    auto matched = prepared(48000.0f, true);
    matched->setImpulseResponse(h.data(), 2048, 44100.0f);
    const std::vector<float> a = matched->getPublishedResponse();
    EXPECT_EQ(static_cast<int>(a.size()), static_cast<int>(std::ceil(2048.0f * 48000.0f / 44100.0f)));
    EXPECT_NEAR(levelAt440(a, 48000.0) / levelAt440(h, 44100.0), 1.0, 1e-5);
    // Without it the absolute values sum to 4.
    auto summed = prepared(48000.0f, false);
    summed->setImpulseResponse(h.data(), 2048, 44100.0f);
    const std::vector<float> b = summed->getPublishedResponse();
    EXPECT_NEAR(Ostrum::sumOfAbsoluteValues(b.data(), static_cast<int>(b.size())), 4.0f, 1e-3f);
    // The stored response is the delivered one.
    EXPECT_EQ(summed->getStoredResponse(), h);
    EXPECT_EQ(summed->getStoredRate(), 44100.0f);
}

TEST(RigvaleIRConvolver, RateChangesDeriveFromTheDeliveredResponse)
{
    // 44.1 -> 48 -> 44.1 kHz ends with exactly what a direct conversion gives.
    const std::vector<float> h = decayingResponse(3000, 5);
    for (const bool ratio : { true, false })
    {
        auto roundTrip = prepared(44100.0f, ratio);
        roundTrip->setImpulseResponse(h.data(), 3000, 96000.0f);
        roundTrip->setSampleRate(48000.0f);
        // As long as the response at the new rate, less the end of its tail the trim takes away.
        const std::size_t length = static_cast<std::size_t>(std::ceil(3000.0f * 48000.0f / 96000.0f));
        EXPECT_LE(roundTrip->getPublishedResponse().size(), length);
        EXPECT_GT(roundTrip->getPublishedResponse().size(), length * 9 / 10);
        roundTrip->setSampleRate(44100.0f);
        auto direct = prepared(44100.0f, ratio);
        direct->setImpulseResponse(h.data(), 3000, 96000.0f);
        EXPECT_EQ(roundTrip->getPublishedResponse(), direct->getPublishedResponse()) << ratio;
        EXPECT_EQ(roundTrip->getStoredRate(), 96000.0f);
    }
    // The unit impulse stays a unit impulse (levelled to a sum of 4 it would be a gain of 4).
    auto neutral = prepared(44100.0f, false);
    neutral->resetImpulseResponse();
    neutral->setSampleRate(48000.0f);
    const std::vector<float> out = impulseOutput(*neutral, 256, 64);
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);
    EXPECT_NEAR(Ostrum::sumOfAbsoluteValues(out.data(), 256), 1.0f, 1e-4f);
}

TEST(RigvaleIRConvolver, TwoPublishesInOneBlockLeaveTheSecond)
{
    auto c = prepared(48000.0f, true, 64);
    const std::vector<float> first = decayingResponse(200, 6), second = decayingResponse(100, 7);
    std::vector<float> in(64, 0.0f), out(64);
    c->processMono(in.data(), out.data(), 64); // the audio thread runs its block
    c->setImpulseResponse(first.data(), 200, 48000.0f);
    c->setImpulseResponse(second.data(), 100, 48000.0f);
    const std::vector<float> response = impulseOutput(*c, 256, 64);
    for (std::size_t i = 0; i < second.size(); ++i)
        ASSERT_NEAR(response[i], second[i], 1e-6f) << i;
    for (std::size_t i = second.size(); i < response.size(); ++i)
        ASSERT_NEAR(response[i], 0.0f, 1e-6f) << i;
}

TEST(RigvaleIRConvolver, CompensationTextsThatCannotBeUsedLoadTheUnitImpulse)
{
    const std::vector<float> h = decayingResponse(300, 8);
    std::vector<float> good = { 44100.0f };
    good.insert(good.end(), h.begin(), h.end());
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        { "empty", "" },
        { "not base64", "%%%%" },
        { "one float", spectrumText({ 44100.0f }) },
        { "rate 0", spectrumText({ 0.0f, 0.5f, 0.25f }) },
        { "negative rate", spectrumText({ -48000.0f, 0.5f }) },
        { "rate not a number", spectrumText({ nan, 0.5f }) },
        { "rate above 384 kHz", spectrumText({ 1e6f, 0.5f }) },
        { "silent response", spectrumText({ 48000.0f, 0.0f, 0.0f, 0.0f }) },
        { "sample not a number", spectrumText({ 48000.0f, 1.0f, nan }) },
    };
    for (const Case& k : cases)
    {
        auto c = prepared(48000.0f, true);
        c->setCompensationSpectrum(Ostrum::String::fromUTF8(spectrumText(good).c_str()));
        c->setCompensationSpectrum(Ostrum::String::fromUTF8(k.text.c_str()));
        const std::vector<float> response = c->getPublishedResponse();
        ASSERT_EQ(response.size(), 64u) << k.name;
        EXPECT_EQ(response[0], 1.0f) << k.name;
        EXPECT_EQ(Ostrum::sumOfAbsoluteValues(response.data(), 64), 1.0f) << k.name;
    }

    // A usable text loads its response; bytes after the last whole float are ignored.
    Ostrum::CompensationSpectrum decoded;
    ASSERT_TRUE(Ostrum::CompensationSpectrum::decode(Ostrum::String::fromUTF8(spectrumText(good, 3).c_str()), decoded));
    EXPECT_EQ(decoded.rate, 44100.0f);
    EXPECT_EQ(decoded.samples, h);
    auto c = prepared(44100.0f, true);
    c->setCompensationSpectrum(Ostrum::String::fromUTF8(spectrumText(good, 2).c_str()));
    EXPECT_EQ(c->getStoredResponse(), h);
}

TEST(RigvaleIRConvolver, ProcessingAllocatesNothing)
{
    auto c = prepared(44100.0f, true, 256);
    const std::vector<float> h = decayingResponse(4000, 9);
    c->setImpulseResponse(h.data(), 4000, 48000.0f);
    std::vector<float> x(256, 0.25f);
    c->processMono(x.data(), x.data(), 256);
    if (!AllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted in this build";
    AllocationCounter::Scope scope;
    for (int i = 0; i < 20; ++i)
        c->processMono(x.data(), x.data(), i % 2 == 0 ? 256 : 100);
    EXPECT_EQ(scope.count(), 0);
}

} // namespace
