#pragma once

// One mono channel of the circuit-modelled amplifier. A block passes, in a fixed order, through
// seven drive and EQ pedals, the pre-equaliser, the selected preamplifier's valve stages, the
// selected tonestack, the preamplifier's output stage, a level trim per preamplifier and
// tonestack, the power amplifier and a final gain; the untouched input can be mixed back in at
// the end ("Direct Dry Level", up to four times the input).
//
// The amp chain runs two cores (left and right) inside a polyphase oversampler at four times the
// host rate (twice at 88.2 and 96 kHz, once at 176.4 and 192 kHz), drives them by parameter index
// (table of parameterChanged) and selects the models with the setters below.
//
// Threads. parameterChanged and the model setters may run on any thread while the audio thread
// processes: they only store (the sub-units' own parameter entries store as well, and the stomps'
// group status is queued by the unit base), and the audio thread takes the core's own record at
// the start of its next block: the amplifier switch, the dry gain and the model selection, with
// the tonestack's circuit variant loaded there, so that no coefficient changes under a running
// filter. Rate, block-size and reset calls are configuration, serialised with processing by the
// owner; after every rate change the core warms its preamplifiers and its power amplifier up on
// 100 ms of silence each (allocating), so that nothing of that runs in the audio callback. A rate
// change before the first block size (while the owner builds the core) defers the warm-up to the
// block size, so a core moved to the host's rate when prepared warms up once, at that rate.

#include "Source/amp/CircuitTonestacks.h"
#include "Source/amp/DefaultPoweramp.h"
#include "Source/amp/RigvaleCoreParameters.h"
#include "Source/amp/RigvaleEq.h"
#include "Source/amp/RigvalePreampModel.h"
#include "framework/application/units/ParameterBinder.h"
#include "framework/application/units/Unit.h"
#include "framework/core/OwnedPointersArray.h"
#include "framework/core/TemporaryBufferHolder.h"
#include "framework/dsp/PairedMonoProcessor.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Ostrum
{

struct RigvaleCoreSettings
{
    double dryGain = 0.0;
    bool amplifierOn = true;
    std::int32_t preampIndex = 5;
    std::int32_t tonestackType = 0;
    std::int32_t powerAmpIndex = 0;
};

// The models a core builds: the preamplifier of an index and the power amplifier, each at a rate
// (the rig's own, or stand-ins that a test observes).
struct RigvaleCoreModels
{
    std::unique_ptr<RigvalePreampModel> (*preamp)(int index, float rate);
    std::unique_ptr<RigvalePowerampModel> (*powerAmp)(float rate);
};

class RigvaleCore : public Unit<double, RigvaleCore, RigvaleCoreSettings>, public PairedMonoProcessor
{
public:
    static constexpr int parameterCount = RigvaleCoreParameters::count;
    static constexpr int directDryLevelParameter = RigvaleCoreParameters::directDryLevel;

    // The stomps in processing order.
    enum Stomp
    {
        od808Stomp = 0,
        bbPreampStomp,
        ds1Stomp,
        thirtyThreeStomp,
        precisionDriveStomp,
        hm2Stomp,
        sixBandStomp,
        stompCount
    };

    static constexpr int preampCount = 11;
    static constexpr int svtPreamp = 9;

    enum TonestackSlot
    {
        fmvSlot = 0,
        pvSlot = 1,
        baxandallSlot = 2,
        tonestackSlotCount
    };

    // The tonestack types (the columns of the level trim table): 0 "FenderBassman", 1 "JCM800",
    // 2 "VoxAC30", 3 "BognerUberschall", 4 "EVH5150III", 5 "Peavey5150", 6 "MesaTripleCrown",
    // 7 "DiezelVH4", 8 "AmpegSVT".
    static constexpr int tonestackTypeCount = 9;
    static constexpr int powerAmpCount = 1;

    using TonestackSmoother = FilterParameterChangeSmoother<double, RigvaleTonestackFilter>;

    // The eleven preamplifier models of the rig and its push-pull power amplifier.
    static RigvaleCoreModels standardModels() noexcept;

    // Everything built at the rate, the parameters not applied (the owner's first full application
    // of its own parameters sets them).
    explicit RigvaleCore(float rate, const RigvaleCoreModels& models = standardModels());
    ~RigvaleCore() override;

    // Any thread. Each index (RigvaleCoreParameters) goes to the part its row names: the group
    // status of all stomps, one stomp's parameter, the pre-equaliser, the amplifier path, the gain
    // of every preamplifier, a knob of all three tonestacks (the middle also the SVT
    // preamplifier's), the power amplifier, the dry level; the three section switches of the
    // preamplifier, tonestack and power amplifier and the status do nothing.
    void parameterChanged(int index, float value) override;

    // Any thread; the audio thread takes the choice at its next block. Values outside the tables
    // (preamplifier 0 .. 10, tonestack type 0 .. 8, power amplifier 0) are ignored.
    void setPreampIndex(int index);
    void setTonestackType(int type);
    void setPowerAmpIndex(int index);

    // Audio thread: this core's block and its twin's (right, the other channel's core) in one
    // pass, with exactly the result of processMono on each. Each core takes its own record and
    // runs its stomps and dry mix as processMono does; the pre-equalisers run as a pair when both
    // are On (else each as processMono runs it); the amplifier paths run as pairs while both
    // cores have the amplifier on with one selection (preamplifier, tonestack slot, trim column,
    // power amplifier), else one after the other.
    // Declines (false, nothing processed) when either core would not run its own processing
    // over the block as one piece: not On, or a block longer than it is prepared for.
    // Only stereo routings reach it (the oversampler pairs its two cores). Callgrind's instruction
    // counts of bench/processor's whole-rig blocks (189 of them), with this pass against each core
    // through processMono: the default program and the high-gain preset "Chug Machine", mono,
    // alike to 0.001 % (the pass never runs); the stereo rig with every unit on 434.8 M against
    // 473.5 M (8.2 % fewer), its time 251 against 274 us a block (minima of four alternating runs).
    bool processMonoPair(PairedMonoProcessor& right, const double* inL, double* outL, const double* inR, double* outR,
                         int n) noexcept override;

    // The selection in use (read on the processing thread, or while the core does not process).
    int getPreampIndex() const noexcept { return preampIndex; }
    int getTonestackSlot() const noexcept { return tonestackSlot; }
    int getGainColumn() const noexcept { return gainColumn; }
    int getPowerAmpIndex() const noexcept { return powerAmpIndex; }
    double getDryGain() const noexcept { return dryGain; }
    bool isAmplifierOn() const noexcept { return ampPath == &RigvaleCore::amplify; }

    // The level trim of a preamplifier and a tonestack type.
    static double gainTableEntry(int preamp, int column) noexcept;

    // The tonestack slot a type selects (0 .. 4, 6, 7 the FMV, 5 the PV, 8 the Baxandall).
    static int tonestackSlotOf(int type) noexcept;

    // Warm-up samples at a rate: 100 ms, rounded up in single precision; 0 for a rate that gives
    // none or more than fit in 32 bits.
    static int warmUpLength(float rate) noexcept;

    ProgrammableSpecializedAudioProcessor<double>& getStomp(int slot) noexcept { return *stomps[slot]; }
    RigvaleEq& getPreEq() noexcept { return preEq; }
    RigvalePreampModel& getPreamp(int index) noexcept { return *preamps[index]; }
    TonestackSmoother& getTonestack(int slot) noexcept { return *tonestacks[slot]; }
    FMVTonestack& getFMVTonestack() noexcept { return *fmv; }
    BaxandallTonestack& getBaxandallTonestack() noexcept { return *baxandall; }
    RigvalePowerampModel& getPowerAmp(int index) noexcept { return *powerAmps[index]; }

    // Tonestack type to circuit variant of the FMV (types 0 .. 4, 6, 7) and of the Baxandall
    // (type 8); type 5, the PV, has none. Each binder also maps back, so a type is only ever looked
    // up in the binder of its own slot.
    const ParameterBinder& getFMVVariantBinder() const noexcept { return fmvVariantBinder; }
    const ParameterBinder& getBaxandallVariantBinder() const noexcept { return baxandallVariantBinder; }

private:
    friend Kit;

    void applySettings(const RigvaleCoreSettings& s) noexcept;
    void monoKernel(const double* in, double* out, int n) noexcept;
    void clearState() noexcept;
    void rateChanged(float oldRate, float newRate);
    void blockSizeChanged(int newSize);

    // The processing of one block of at most the dry buffer's size: the stomps and the
    // pre-equaliser from in to out (keeping the dry copy where it is mixed), the amplifier path,
    // then the dry mix.
    void processSlice(const double* in, double* out, int n) noexcept;
    void processFront(const double* in, double* out, int n) noexcept;
    // The dry copy and the stomps: processFront up to the pre-equaliser, which a pair of cores
    // runs as a pair.
    void processStomps(const double* in, double* out, int n) noexcept;
    void mixDry(double* out, int n) noexcept;

    // The two amplifier paths, in place.
    void amplify(double* buffer, int n) noexcept;
    void passThrough(double* buffer, int n) noexcept;

    // The amplifier path of this core and of right on their own buffers, each element pair in
    // one pass; both have the amplifier on with one selection.
    bool sharesAmplifierWith(const RigvaleCore& right) const noexcept;
    void amplifyPair(RigvaleCore& right, double* left, double* rightBuffer, int n) noexcept;

    // Loads the type's circuit variant into its tonestack and switches slot and trim column.
    void selectTonestack(int type) noexcept;

    void warmUp();

    // f (part) for every stomp, preamplifier, tonestack smoother and power amplifier and the
    // pre-equaliser, in this order.
    template <typename F>
    void forEachPart(F&& f);

    RigvaleEq preEq;
    OwnedPointersArray<ProgrammableSpecializedAudioProcessor<double>> stomps;
    OwnedPointersArray<RigvalePreampModel> preamps;
    OwnedPointersArray<TonestackSmoother> tonestacks;
    OwnedPointersArray<RigvalePowerampModel> powerAmps;

    // The tonestacks the smoothers own, by their own types.
    FMVTonestack* fmv = nullptr;
    BaxandallTonestack* baxandall = nullptr;

    // The selection, applied on the processing thread.
    int preampIndex = 5;
    int tonestackSlot = fmvSlot;
    int powerAmpIndex = 0;
    int gainColumn = 0;

    ParameterBinder fmvVariantBinder;
    ParameterBinder baxandallVariantBinder;

    void (RigvaleCore::*ampPath)(double*, int) noexcept = &RigvaleCore::amplify;
    double dryGain = 0.0;
    TemporaryBufferHolder<double, 1> dryBuffer;

    // A rate change's warm-up owed until the first block size.
    std::atomic<bool> warmUpDue{ false };
};

} // namespace Ostrum
