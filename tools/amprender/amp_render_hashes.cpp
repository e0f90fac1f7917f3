// rigvale_amp_render_hashes: renders every amplifier model through the channel core and prints one
// line per render: its name and a 64-bit hash of its samples' bits. A change that must leave the
// models' output as it was (a rewrite of their code) is checked by comparing these lines before
// and after it; the hashes belong to one build, compiler and processor.
//
// Each render runs a left and a right core set apart (another gain, treble and signal on the
// right) at 192 kHz over blocks of changing length: alone through processMono, and as a pair
// through processMonoPair. Every preamplifier with every tonestack type at two gains, every valve
// type of the power amplifier at two biases and sags, and the power-amplifier knobs gliding.

#include "Source/amp/RigvaleCore.h"
#include "tools/RenderHash.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Ostrum;
namespace P = RigvaleCoreParameters;

namespace
{

constexpr float coreRate = 192000.0f;
constexpr int preparedBlock = 512;
constexpr int blocks[] = { 512, 1, 64, 333, 7, 512, 200 };

struct Setting
{
    int preamp, tonestackType, tube;
    float gain, bias, sag;
    bool glide;
};

std::vector<double> guitar(std::size_t n, double level, double f)
{
    std::vector<double> x(n);
    std::uint32_t seed = 12345u;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = (double)(i % 9000);
        seed = seed * 1664525u + 1013904223u;
        const double attack = t < 40.0 ? 0.3 * ((double)(seed >> 8) / 8388608.0 - 1.0) : 0.0;
        double v = 0.0;
        for (int k = 1; k <= 4; ++k)
            v += std::sin(6.283185307179586 * f * k * (double)i) / k;
        x[i] = level * std::exp(-t / 3000.0) * (0.6 * v + attack);
    }
    return x;
}

std::unique_ptr<RigvaleCore> makeCore(const Setting& s, int side)
{
    auto core = std::make_unique<RigvaleCore>(44100.0f);
    core->setBlockSize(preparedBlock);
    core->setSampleRate(coreRate);
    for (int stompStatus :
         { P::ds1Status, P::od808Status, P::bbPreampStatus, P::thirtyThreeStatus, P::precisionDriveStatus, P::hm2Status, P::sixBandStatus })
        core->setParameter(stompStatus, 0.0f);
    core->setPreampIndex(s.preamp);
    core->setTonestackType(s.tonestackType);
    core->getPowerAmp(0).setTube(s.tube);
    core->setParameter(P::preampGain, side == 0 ? s.gain : 1.0f - 0.5f * s.gain);
    core->setParameter(P::tonestackTreble, side == 0 ? 0.5f : 0.7f);
    core->setParameter(P::powerAmpBias, s.bias);
    core->setParameter(P::powerAmpSag, s.sag);
    return core;
}

// The setting's render, alone (paired false) or as a pair: both channels' samples in turn.
std::uint64_t render(const Setting& s, bool paired)
{
    std::unique_ptr<RigvaleCore> cores[2] = { makeCore(s, 0), makeCore(s, 1) };
    const std::size_t total = 24000;
    const std::vector<double> in[2] = { guitar(total, 0.5, 0.0021), guitar(total, 0.8, 0.0029) };
    std::vector<double> out[2] = { std::vector<double>(total), std::vector<double>(total) };
    std::size_t at = 0;
    for (int b = 0; at < total; ++b)
    {
        const int n = (int)std::min<std::size_t>((std::size_t)blocks[b % std::size(blocks)], total - at);
        if (s.glide && b == 3)
            for (auto& core : cores)
            {
                core->setParameter(P::powerAmpPresence, 0.9f);
                core->setParameter(P::powerAmpResonance, 0.2f);
            }
        if (!paired
            || !cores[0]->processMonoPair(*cores[1], in[0].data() + at, out[0].data() + at, in[1].data() + at, out[1].data() + at, n))
            for (int c = 0; c < 2; ++c)
                cores[c]->processMono(in[c].data() + at, out[c].data() + at, n);
        at += (std::size_t)n;
    }
    return RenderHash::of(out[1].data(), out[1].size(), RenderHash::of(out[0].data(), out[0].size()));
}

} // namespace

int main()
{
    std::vector<Setting> settings;
    for (int preamp = 0; preamp < RigvaleCore::preampCount; ++preamp)
        for (int type = 0; type < RigvaleCore::tonestackTypeCount; ++type)
            for (float gain : { 0.3f, 0.9f })
                settings.push_back({ preamp, type, (preamp + type) % 5, gain, 0.5f, 0.0f, false });
    for (int tube = 0; tube < 5; ++tube)
        for (float bias : { 0.1f, 0.8f })
            settings.push_back({ 5, 1, tube, 0.8f, bias, bias < 0.5f ? 0.0f : 0.9f, tube % 2 == 0 });
    for (const Setting& s : settings)
        for (bool paired : { false, true })
            std::printf("preamp %d tonestack %d tube %d gain %.1f bias %.1f sag %.1f glide %d %s\t%016llx\n", s.preamp, s.tonestackType,
                        s.tube, (double)s.gain, (double)s.bias, (double)s.sag, (int)s.glide, paired ? "paired" : "alone",
                        (unsigned long long)render(s, paired));
    return 0;
}
