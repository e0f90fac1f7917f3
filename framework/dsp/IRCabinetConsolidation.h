#pragma once

#include "framework/core/AlignedBuffer.h"
#include "framework/dsp/ConvolverExchange.h"
#include "framework/dsp/IRCabinetDualChannelProcessor.h"

#include <memory>

namespace Ostrum
{

/*
    The consolidated mode of the user impulse-response unit: a rendering chain (a dual-channel
    cabinet with the same settings as the playing one, whose delay changes act at once) is
    measured with a unit impulse, and the measured responses are then played by plain
    convolvers, one per output, in place of the whole chain.

    Four consolidated convolver sets: 0 and 1 play the mono measurement (mono, mono to stereo and
    the plain stereo form), 2 and 3 the panned stereo measurements. Each set hands its responses
    to the audio thread as a ConvolverExchange does.

    Threads. consolidate runs on the setting thread (it renders, allocates and builds) while the
    audio thread may play the sets; setBlockSize comes while the unit is not processing; the
    process routines run on the audio thread and allocate nothing.
*/
class IRCabinetConsolidation : public Uncopyable
{
public:
    static constexpr int renderLength = 20000;
    static constexpr float trimThreshold = 1e-6f;

    /** The rendering chain with crossfading switched off in both channels' delay stages; every
        set holds the 64-sample unit impulse; block size 64. */
    IRCabinetConsolidation();

    /** The chain the owner configures like its playing chain. */
    IRCabinetDualChannelProcessor<float, 1>& getChain() noexcept { return chain; }

    /** Measures the chain and installs the responses:
        1. the chain takes block size 20000 and is reset; the stores are cleared;
        2. a 20000-sample unit impulse through the chain's mono path gives M (store 0), installed
           in sets 0 and 1 at the consolidated block size, trimmed at 1e-6;
        3. after a reset, the impulse through channel 0 gives L' and through channel 1 gives R';
           with p the chain's pan (the pan of both channel processors): left = (1 - p) (L' + R')
           and right = p (L' + R') (stores 1 and 2), installed in sets 2 and 3.
        While the chain's own status is not On, both stereo measurements come from its stereo
        entry instead, which applies that status. A measurement without a non-zero sample
        installs 64 zeros (block 64): a silent chain stays silent when consolidated. */
    void consolidate();

    /** When n differs from the consolidated block size, every set is rebuilt from its newest
        response for block size n (trimmed at 1e-6) and the input copies grow to n. */
    void setBlockSize(int n);
    int getBlockSize() const noexcept { return blockSize; }

    /** Store 0: the mono measurement; 1 and 2: the left and right stereo measurements. */
    const float* getStore(int index) const noexcept { return stores[index].data(); }
    ConvolverExchange& getSet(int index) noexcept { return sets[index]; }

    // Process routines of the consolidated mode (audio thread). in and out may be the same.
    void processMono(const float* in, float* out, int n, float unitGain) noexcept;
    void processMonoToStereo(const float* in, float* outL, float* outR, int n, float unitGain) noexcept;
    void processStereoPanned(const float* inL, const float* inR, float* outL, float* outR, int n, float leftGain, float rightGain) noexcept;
    void processStereoPlain(const float* inL, const float* inR, float* outL, float* outR, int n, float unitGain) noexcept;

private:
    void install(ConvolverExchange& set, const float* response);
    void runStereo(ConvolverExchange& leftSet, ConvolverExchange& rightSet, const float* inL, const float* inR, float* outL, float* outR,
                   int n, float leftGain, float rightGain) noexcept;

    IRCabinetDualChannelProcessor<float, 1> chain;
    ConvolverExchange sets[4];
    int blockSize = 64;
    AlignedBuffer<float> stores[3];
    // Copies of the inputs (either output may be an input), 512 samples until a block size.
    AlignedBuffer<float> inputCopies[2] = { AlignedBuffer<float>(512), AlignedBuffer<float>(512) };
};

} // namespace Ostrum
