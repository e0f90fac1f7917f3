#pragma once

// The parameter entry of the hall reverb engines (the multi reverb's hall and the space reverb's
// tank, Source/effects): which of an engine's gains and coefficients each parameter index sets.
// The owners call it with unit-local values (milliseconds, gains, coefficients); nothing is
// clamped except the output-node set, which always names one of the two tap sets.
//
// An engine hands the switch what it sets, through these members:
//   HallReverbValues& values();                 the plain values its processing reads
//   void setPreDelayMs(double ms);              both pre-delay lines
//   inputFilter(side), dampingFilter(side)      side 0 left, 1 right: setA/setB, a/b
//   tankAllPass(i)                              i 0..3: left first, left second, right first,
//                                               right second (h and setA)
//   chainAllPass(chain, entry)                  the all-pass part of entry `entry` (0 the
//                                               outermost) of chain 0..3 (h and setA)
//   chainComb(chain), chainOscillator(chain)    the feed-forward comb (entry 3) and the
//                                               oscillator of the modulated entry (2) of chains 2, 3

#include <cmath>

namespace Ostrum
{

/** The values of a hall engine that its processing reads directly. */
struct HallReverbValues
{
    double earlyReflections = 0.0;
    double regeneration = 0.344;
    double modulationFactor = 1.0;
    double modulationSpeed = 0.1;
    int outputNodes = 0;
    double dry = 0.0;
    double wet = 1.0;
};

/** The ids of the switch. */
enum HallReverbParameter
{
    hallPreDelay = 0,
    hallEarlyReflections = 1,
    hallBandwidth = 2,
    hallRegeneration = 3,
    hallDecay1 = 4,
    hallDecay2 = 5,
    hallDecay3 = 6,
    hallDecayDiffusion = 7,
    hallDamping = 8,
    hallDiffusion1 = 9,
    hallDiffusion2 = 10,
    hallDefinition = 11,
    hallChorus1 = 12,
    hallChorus2 = 13,
    hallModulationFactor = 14,
    hallModulationSpeed = 15,
    hallOutputNodes = 16,
    hallDry = 17,
    hallWet = 18,
    hallParameterCount = 19
};

/** The output-node set of a value x: trunc(2x), 0 below 0.5 and 1 from there (held to 0..1). */
inline int outputNodeSet(double x) noexcept
{
    const double nodes = std::trunc(2.0 * x);
    return nodes >= 1.0 ? 1 : 0;
}

/** Sets what index names to x; other indices change nothing. Decay 2 (5) sets the delayed-path
    gain of the first tank all-passes and diffusion 2 (10) their coefficient, so the two never
    undo one another. */
template <typename Hall>
void setHallReverbParameter(Hall& hall, int index, double x) noexcept
{
    HallReverbValues& v = hall.values();
    switch (index)
    {
        case hallPreDelay: hall.setPreDelayMs(x); break;
        case hallEarlyReflections: v.earlyReflections = x; break;
        case hallBandwidth:
            for (int side = 0; side < 2; ++side)
            {
                hall.inputFilter(side).setB(x);
                hall.inputFilter(side).setA(1.0 - x);
            }
            break;
        case hallRegeneration: v.regeneration = x; break;
        case hallDecay1:
            for (int c = 0; c < 2; ++c)
                hall.chainAllPass(c, 1).h = x;
            for (int c = 2; c < 4; ++c)
                hall.chainAllPass(c, 1).h = hall.chainAllPass(c, 2).h = x;
            break;
        case hallDecay2:
            for (int c = 0; c < 4; ++c)
                hall.chainAllPass(c, 0).h = x;
            hall.tankAllPass(0).h = hall.tankAllPass(2).h = x;
            break;
        case hallDecay3: hall.tankAllPass(1).h = hall.tankAllPass(3).h = x; break;
        case hallDecayDiffusion:
            for (int c = 2; c < 4; ++c)
                hall.chainAllPass(c, 0).setA(-x);
            break;
        case hallDamping:
            for (int side = 0; side < 2; ++side)
            {
                hall.dampingFilter(side).a = 1.0 - x;
                hall.dampingFilter(side).b = x;
            }
            break;
        case hallDiffusion1:
            hall.tankAllPass(1).setA(-x);
            hall.tankAllPass(3).setA(-x);
            break;
        case hallDiffusion2:
            hall.tankAllPass(0).setA(-x);
            hall.tankAllPass(2).setA(-x);
            break;
        case hallDefinition:
            for (int c = 0; c < 2; ++c)
                hall.chainAllPass(c, 1).setA(-x);
            for (int c = 2; c < 4; ++c)
            {
                hall.chainAllPass(c, 1).setA(-x);
                hall.chainAllPass(c, 2).setA(-x);
            }
            break;
        case hallChorus1:
        case hallChorus2:
        {
            auto& comb = hall.chainComb(index == hallChorus1 ? 2 : 3);
            comb.setA(x);
            comb.setB(1.0 - x);
            break;
        }
        case hallModulationFactor:
            for (int c = 2; c < 4; ++c)
                hall.chainOscillator(c).depth = static_cast<double>(static_cast<float>(x));
            v.modulationFactor = x;
            break;
        case hallModulationSpeed:
            // A speed of 0 or below stops the oscillators where they are.
            for (int c = 2; c < 4; ++c)
                hall.chainOscillator(c).setFrequency(static_cast<double>(static_cast<float>(x)));
            v.modulationSpeed = x;
            break;
        case hallOutputNodes: v.outputNodes = outputNodeSet(x); break;
        case hallDry: v.dry = x; break;
        case hallWet: v.wet = x; break;
        default: break;
    }
}

} // namespace Ostrum
