#pragma once

// The tank of the space reverb: the hall (GriesingerHallReverb.h) with longer modulated chains,
// a 40 Hz high-pass at the entry of each half and a shimmer: each half's damped mix also goes
// through a pitch shifter (an octave up; an octave and a fifth on the left in the second shimmer
// mode) whose output, scaled by the shimmer factor, enters the tank with it, so that the tail
// climbs in pitch with every pass.
//
// Ids 0 to 15 are the hall's; 16 shimmer factor, 17 shimmer window (ms: the left window, the
// right one 0.9 of it), 18 shimmer mode, 19 output nodes, 20 dry, 21 wet.

#include "Source/effects/GriesingerHallReverb.h"
#include "Source/effects/ShimmerPitchShifter.h"

namespace Ostrum
{

template <typename T>
class OstrumSpaceReverbV1 : public GriesingerHallReverb<T>
{
public:
    using Hall = GriesingerHallReverb<T>;

    enum ParameterId
    {
        shimmerFactorParameter = 16,
        shimmerWindowParameter = 17,
        shimmerModeParameter = 18,
        outputNodesParameter = 19,
        dryParameter = 20,
        wetParameter = 21,
        parameterCount = 22
    };

    /** The regeneration is held where 0.5 r times the bound of a half's gain, shimmer path
        included, stays at this: the halves' all-passes lose nothing with every decay at 1, and a
        regeneration from 2 would make the tank ring louder without end. The shimmer path counts
        at its full factor: with a short window the shifters pass low frequencies unshifted, and
        the damping takes nothing from them.

        Every all-pass loop inside the halves is held at this gain too (mostAllPassLoopGain): a
        diffusion or decay diffusion of 1 just below it, and a definition only where the lossy
        nested all-passes would gain enough to carry the loops around them (from about Decay1
        upwards), so that no setting rings without end even without regeneration. */
    static constexpr double mostLoopGain = 0.98;

    /** The longest shimmer window the shifters are sized for (ms); longer ones are held to it. */
    static constexpr double maxShimmerWindowMs = 2000.0;

    OstrumSpaceReverbV1(const NestedReverbSettings& settings, float rate = 44100.0f);

    void tick(T a, T b) noexcept
    {
        this->tickWith(a, b, [this](int side, T* d, int n) noexcept { enter(side, d, n); });
    }
    /** n ticks: outL[i], outR[i] the outputs after tick (a[i], b[i]). */
    void process(const T* a, const T* b, T* outL, T* outR, int n) noexcept
    {
        this->processWith(a, b, outL, outR, n, [this](int side, T* d, int n) noexcept { enter(side, d, n); });
    }

    /** See ParameterId; never allocates. */
    void setParameter(int id, double x) noexcept;

    void setSampleRate(float rate);
    void reset() noexcept;

    const ShimmerPitchShifter& getShifter(int side) const noexcept { return shifters[side]; }
    const OnePoleHighPassFilter& getHighPass(int side) const noexcept { return highPass[side]; }
    T getShimmerFactor() const noexcept { return shimFactor; }
    /** The regeneration as set, before the hold of mostLoopGain. */
    double getAskedRegeneration() const noexcept { return askedRegeneration; }

private:
    /** What enters a half's first all-pass in place of its damped mix d[0..n): d high-passed, and
        shifted up times the shimmer factor. */
    void enter(int side, T* d, int n) noexcept
    {
        T shifted[enginePieceLength];
        shifters[side].processPiece(d, shifted, n);
        OnePoleHighPassFilter h = highPass[side];
        for (int i = 0; i < n; ++i)
            d[i] = shimFactor * shifted[i] + static_cast<T>(h.processSample(d[i]));
        highPass[side] = h;
    }

    void setWindow(int side, double samples) noexcept;
    void holdDefinition() noexcept;
    void holdRegeneration() noexcept;

    OnePoleHighPassFilter highPass[2];
    ShimmerPitchShifter shifters[2];
    T shimFactor = static_cast<T>(0.15f);
    double askedRegeneration = 0.344;
    double askedDefinition = 0.0;
    bool definitionAsked = false; // until then the chains keep the coefficients they were built with
};

extern template class OstrumSpaceReverbV1<double>;

} // namespace Ostrum
