/*
 * Measures a cabinet chain with a unit impulse and plays the measured responses through plain
 * convolvers. consolidate fills three stores and installs them in four sets; the process routines
 * then pick up a set's convolver, run it and scale its output. Playing does not touch the chain,
 * so a change to its settings is heard only after the next consolidate. The pan is part of the
 * responses in sets 2 and 3, while the gains come with each call.
 */
#include "framework/dsp/IRCabinetConsolidation.h"

#include "framework/dsp/BufferUtilities.h"

#include <algorithm>
#include <cstring>

namespace Ostrum
{

namespace
{

bool hasSignal(const float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (x[i] != 0.0f)
            return true;
    return false;
}

void copyFloats(float* to, const float* from, int n) noexcept
{
    // A negative n would turn into a huge size_t, so it is refused here.
    if (n > 0 && to != from)
        std::memmove(to, from, static_cast<std::size_t>(n) * sizeof(float));
}

} // namespace

IRCabinetConsolidation::IRCabinetConsolidation()
{
    // A fade between two delay times would otherwise be recorded in the measurement.
    for (int c = 0; c < 2; ++c)
        chain.getChannel(c).getDelayCrossfader().setCrossfadeEnabled(false);
    for (auto& store : stores)
        store.allocate(renderLength);
}

void IRCabinetConsolidation::install(ConvolverExchange& set, const float* response)
{
    if (hasSignal(response, renderLength))
    {
        set.publish(response, renderLength, blockSize, trimThreshold);
    }
    else
    {
        // Publishing zeros replaces the response the set held before; skipping the call would let
        // that one play on.
        const float silence[64] = {};
        set.publish(silence, 64, 64, 0.0f);
    }
}

void IRCabinetConsolidation::consolidate()
{
    // 1.
    chain.setBlockSize(renderLength);
    chain.reset();
    for (auto& store : stores)
        store.clear();
    AlignedBuffer<float> impulse(renderLength), left(renderLength), right(renderLength);
    impulse[0] = 1.0f;

    // 2. The mono measurement.
    chain.processMono(impulse.data(), stores[0].data(), renderLength);
    install(sets[0], stores[0].data());
    // Same response, but a separate set: each convolver keeps the history of its own input, and
    // processStereoPlain feeds the two different signals.
    install(sets[1], stores[0].data());

    // 3. The stereo measurements, through each channel processor.
    chain.reset();
    if (chain.getEffectiveStatus() == UnitStatus::On)
    {
        chain.getChannel(0).processMono(impulse.data(), left.data(), renderLength);
        chain.getChannel(1).processMono(impulse.data(), right.data(), renderLength);
    }
    else
    {
        // A chain that is switched off (or bypassed) measures as its own stereo entry plays:
        // silence (or the impulse itself).
        chain.processDual(impulse.data(), impulse.data(), left.data(), right.data(), renderLength);
    }
    // Each output takes the sum of both channels. With p = 0.25, l = 0.8 and r = 0.4, left gets
    // 0.9 and right 0.3. With p = 0 store 2 is all zeros, so install puts silence in set 3.
    const float p = chain.getPan();
    for (int i = 0; i < renderLength; ++i)
    {
        const float l = left[i];
        const float r = right[i];
        stores[1][i] = (1.0f - p) * l + (1.0f - p) * r;
        stores[2][i] = p * l + p * r;
    }
    install(sets[2], stores[1].data());
    install(sets[3], stores[2].data());
    // 4. The published convolvers start with an empty history.
}

void IRCabinetConsolidation::setBlockSize(int n)
{
    if (n <= 0)
        return;
    for (auto& copy : inputCopies)
        copy.ensure(static_cast<std::size_t>(n));
    if (n == blockSize)
        return;
    for (auto& set : sets)
        set.republish(n, trimThreshold);
    // install reads this, so the next consolidate builds for the new size.
    blockSize = n;
}

void IRCabinetConsolidation::processMono(const float* in, float* out, int n, float unitGain) noexcept
{
    ConvolverExchange::Convolver& c = sets[0].acquire();
    c.process(in, out, n);
    multiplyInPlace(unitGain, out, n);
}

void IRCabinetConsolidation::processMonoToStereo(const float* in, float* outL, float* outR, int n, float unitGain) noexcept
{
    runStereo(sets[0], sets[1], in, in, outL, outR, n, unitGain, unitGain);
}

void IRCabinetConsolidation::processStereoPanned(const float* inL, const float* inR, float* outL, float* outR, int n, float leftGain,
                                                 float rightGain) noexcept
{
    runStereo(sets[2], sets[3], inL, inR, outL, outR, n, leftGain, rightGain);
}

void IRCabinetConsolidation::processStereoPlain(const float* inL, const float* inR, float* outL, float* outR, int n,
                                                float unitGain) noexcept
{
    runStereo(sets[0], sets[1], inL, inR, outL, outR, n, unitGain, unitGain);
}

void IRCabinetConsolidation::runStereo(ConvolverExchange& leftSet, ConvolverExchange& rightSet, const float* inL, const float* inR,
                                       float* outL, float* outR, int n, float leftGain, float rightGain) noexcept
{
    // Picked up once per call, so that a response published meanwhile cannot change the sound
    // between two pieces.
    ConvolverExchange::Convolver& left = leftSet.acquire();
    ConvolverExchange::Convolver& right = rightSet.acquire();
    float* copyL = inputCopies[0].data();
    float* copyR = inputCopies[1].data();
    const int piece = std::max(1, static_cast<int>(inputCopies[0].size()));
    // With copies of 512 samples, n = 1200 runs as 512, 512 and 176. The lower bound of 1 on piece
    // keeps the loop advancing even with empty copies.
    for (int k = 0; k < n; k += piece)
    {
        const int m = std::min(piece, n - k);
        // Both inputs are kept aside: either output may be an input.
        copyFloats(copyL, inL + k, m);
        copyFloats(copyR, inR + k, m);
        left.process(copyL, outL + k, m);
        right.process(copyR, outR + k, m);
    }
    multiplyInPlace(leftGain, outL, n);
    multiplyInPlace(rightGain, outR, n);
}

} // namespace Ostrum
