/*
 * Runs each audio block through the units in place: input gain and meters, tuner and gates, then
 * either the preview player or the effects chain, and last the output gain, meters and guard.
 * process settles the mode once per block from the routing and the channel count, and runChain and
 * outputStage follow it. Its result says whether the guard tripped, which leaves the reset to the
 * caller. Meter envelopes go out through atomics at the end of each processed block and on reset.
 * The configuration calls walk the table of units and treat the preview player separately, after
 * the meters.
 */
#include "Source/processor/SignalPath.h"

#include "framework/dsp/BufferUtilities.h"

#include <cmath>
#include <cstring>

using namespace Ostrum;

namespace
{
// A unit that is not there passes its input through, as a switched-off unit does.
void mono(const RigvaleUnit& unit, float* x, int n) noexcept
{
    // Input and output are the same buffer, so leaving out the call is already a pass-through.
    if (unit.processing != nullptr)
        unit.processing->processMono(x, x, n);
}

void monoToStereo(const RigvaleUnit& unit, float* left, float* right, int n) noexcept
{
    // Until this step the right buffer does not hold the chain's signal, so a missing unit has to
    // copy left into it; merely skipping the call would let the old content through.
    if (unit.processing != nullptr)
        unit.processing->processMonoToStereo(left, left, right, n);
    else
        std::memcpy(right, left, static_cast<size_t>(n) * sizeof(float));
}

void stereo(const RigvaleUnit& unit, float* left, float* right, int n) noexcept
{
    if (unit.processing != nullptr)
        unit.processing->processStereo(left, right, left, right, n);
}

// The modulation effects always run as a pair of mono units.
void pair(const RigvaleUnit& leftUnit, const RigvaleUnit& rightUnit, float* left, float* right, int n) noexcept
{
    mono(leftUnit, left, n);
    mono(rightUnit, right, n);
}

constexpr float lowestTempo = 2.0f;
constexpr float highestTempo = 960.0f;
} // namespace

RigvaleSignalPath::RigvaleSignalPath(const Units& u) : units(u)
{
    for (auto* meter : { &inputMeterLeft, &inputMeterRight, &outputMeterLeft, &outputMeterRight })
        meter->setTime(meterTimeMs);
    setOutputRampRate(44100.0f);
}

void RigvaleSignalPath::setOutputRampRate(float rate)
{
    // Rounds down to whole samples: a 10 ms ramp at 44100 Hz would be 441. The count is kept
    // because applyOutputGain sets it again on the first block after a reset.
    outputRampSamples = static_cast<int>(std::floor(rate * outputRampMs / 1000.0f));
    outputRamp.setRampLength(outputRampSamples);
}

// Calls f on the units that are present, in table order. The preview player is recognised by its
// place in the table, not by its pointer, and callers must handle it themselves.
template <typename F>
void RigvaleSignalPath::forEachUnit(F&& f)
{
    // The preview player (the last place) is configured after the meters.
    for (const auto& role : RigvaleUnits::roles)
        if (AudioProcessor* unit = (units.*role.member).processing; unit != nullptr && role.member != &RigvaleUnits::previewPlayer)
            f(*unit);
}

void RigvaleSignalPath::setSampleRate(float rate)
{
    forEachUnit([rate](AudioProcessor& unit) { unit.setSampleRate(rate); });
    for (auto* meter : { &inputMeterLeft, &inputMeterRight, &outputMeterLeft, &outputMeterRight })
        meter->setSampleRate(rate);
    setOutputRampRate(rate);
    if (units.previewPlayer.processing != nullptr)
        units.previewPlayer.processing->setSampleRate(rate);
}

void RigvaleSignalPath::setBlockSize(int n)
{
    forEachUnit([n](AudioProcessor& unit) { unit.setBlockSize(n); });
    if (units.previewPlayer.processing != nullptr)
        units.previewPlayer.processing->setBlockSize(n);
}

void RigvaleSignalPath::reset()
{
    inputPeakHolder.clear();
    forEachUnit([](AudioProcessor& unit) { unit.reset(); });
    for (auto* meter : { &inputMeterLeft, &inputMeterRight, &outputMeterLeft, &outputMeterRight })
        meter->reset();
    if (units.previewPlayer.processing != nullptr)
        units.previewPlayer.processing->reset();
    // Makes the next block's applyOutputGain set the ramp length again, after it has set the
    // target.
    outputRampPrimed = false;
    // Published here too, so that readers see the reset levels even if no block follows.
    publishMeters();
}

bool RigvaleSignalPath::process(float* const* channels, int outputChannels, int n, float outputGain) noexcept
{
    // An empty block returns before the meters, the ramp or any unit is touched.
    if (n <= 0 || outputChannels < 1)
        return false;

    // Read once, so a routing changed by another thread during the block waits for the next one,
    // and the chain and output stage cannot disagree.
    const int routing = routingMode.load(std::memory_order_relaxed);
    // Stereo routing with a single output becomes mono here, as does an unknown routing value. The
    // two-channel modes therefore imply that right is not null.
    const int mode = outputChannels >= 2 && (routing == monoToStereoRouting || routing == stereoRouting) ? routing : monoRouting;
    float* left = channels[0];
    float* right = outputChannels >= 2 ? channels[1] : nullptr;

    // Input: the peak as it arrived, then the gain and the meters.
    inputPeakHolder.process(left, n);
    const float gain = inputGain.load(std::memory_order_relaxed);
    multiplyInPlace(gain, left, n);
    inputMeterLeft.analyse(left, n);
    // Only stereo routing uses the right input. In the other modes its meter is reset, so that the
    // level of an earlier stereo block does not linger.
    if (mode == stereoRouting)
    {
        multiplyInPlace(gain, right, n);
        inputMeterRight.analyse(right, n);
    }
    else
        inputMeterRight.reset();

    // Tuner and gates.
    if (mode == stereoRouting)
    {
        stereo(units.tuner, left, right, n);
        mono(units.noiseGateLeft, left, n);
        mono(units.noiseGateRight, right, n);
    }
    else
    {
        // Mono to stereo is still one channel at this point, so it shares the mono calls.
        mono(units.tuner, left, n);
        mono(units.noiseGateLeft, left, n);
    }

    // The preview player takes the place of the whole chain, but still comes after the tuner and
    // gates.
    if (previewPlayerActive.load(std::memory_order_relaxed))
    {
        if (mode == stereoRouting)
            stereo(units.previewPlayer, left, right, n);
        else
            mono(units.previewPlayer, left, n);
        // In mono to stereo the preview has run on the left channel only, so the output stage is
        // told mono and copies left to right. The test used after runChain would send out the
        // unprocessed right input instead.
        return outputStage(mode == stereoRouting, channels, outputChannels, n, outputGain);
    }

    runChain(mode, left, right, n);
    return outputStage(mode != monoRouting, channels, outputChannels, n, outputGain);
}

void RigvaleSignalPath::runChain(int mode, float* left, float* right, int n) noexcept
{
    // The mono case returns with its whole chain done; the two others leave the switch with both
    // channels filled and share the effects below it.
    switch (mode)
    {
        case monoRouting:
            for (const RigvaleUnit* unit :
                 { &units.preDelayLeft, &units.preReverbLeft, &units.rig, &units.postDelay, &units.postReverb, &units.chorusLeft,
                   &units.flangerLeft, &units.phaserLeft, &units.tremoloLeft, &units.spaceReverb })
                mono(*unit, left, n);
            // The doubler needs two channels: it does not run in mono.
            return;

        case monoToStereoRouting:
            mono(units.preDelayLeft, left, n);
            mono(units.preReverbLeft, left, n);
            mono(units.rig, left, n);
            // The first post effect that is on opens the stereo image. A bypassed delay is
            // skipped, so it takes its queued changes here, or it would never be switched on.
            if (units.postDelay.processing != nullptr)
                units.postDelay.processing->applyQueuedChanges();
            // The status is read after the queued changes are applied, so the choice matches the
            // state the delay is in for this block. A delay that is settling is not bypassed and
            // still opens the image. Both branches fill the right channel.
            if (units.postDelay.processing == nullptr || units.postDelay.processing->getStatus() == UnitStatus::Bypassed)
                monoToStereo(units.postReverb, left, right, n);
            else
            {
                monoToStereo(units.postDelay, left, right, n);
                stereo(units.postReverb, left, right, n);
            }
            break;

        case stereoRouting:
            mono(units.preDelayLeft, left, n);
            mono(units.preDelayRight, right, n);
            mono(units.preReverbLeft, left, n);
            mono(units.preReverbRight, right, n);
            stereo(units.rig, left, right, n);
            stereo(units.postDelay, left, right, n);
            stereo(units.postReverb, left, right, n);
            break;
    }
    pair(units.chorusLeft, units.chorusRight, left, right, n);
    pair(units.flangerLeft, units.flangerRight, left, right, n);
    pair(units.phaserLeft, units.phaserRight, left, right, n);
    pair(units.tremoloLeft, units.tremoloRight, left, right, n);
    stereo(units.spaceReverb, left, right, n);
    stereo(units.doubler, left, right, n);
}

bool RigvaleSignalPath::outputStage(bool stereoOutput, float* const* channels, int outputChannels, int n, float outputGain) noexcept
{
    float* left = channels[0];
    bool tripped = false;
    applyOutputGain(outputGain, left, stereoOutput ? channels[1] : nullptr, n);
    // Metered after the gain but before the guard, so the meters see the samples as the chain left
    // them.
    outputMeterLeft.analyse(left, n);
    if (stereoOutput)
    {
        float* right = channels[1];
        outputMeterRight.analyse(right, n);
        // Both channels are guarded before the owner resets once.
        const bool leftTripped = sanitiseBuffer(left, n);
        // Kept as a separate call: joining both with || in one expression would skip the right
        // channel whenever the left one trips.
        const bool rightTripped = sanitiseBuffer(right, n);
        tripped = leftTripped || rightTripped;
    }
    else
    {
        outputMeterRight.setEnvelope(outputMeterLeft.getEnvelope());
        // Guarded before the copy below, so the right output receives the guarded samples.
        tripped = sanitiseBuffer(left, n);
        if (outputChannels == 2)
            std::memcpy(channels[1], left, static_cast<size_t>(n) * sizeof(float));
    }
    publishMeters();
    return tripped;
}

void RigvaleSignalPath::applyOutputGain(float gain, float* left, float* right, int n) noexcept
{
    outputRamp.setTargetValue(gain);
    if (!outputRampPrimed)
    {
        outputRamp.setRampLength(outputRampSamples);
        outputRampPrimed = true;
    }
    // With the ramp at rest one gain holds for the whole block, which spares the loop over single
    // samples.
    if (!outputRamp.isSmoothing())
    {
        const float steady = outputRamp.getTargetValue();
        multiplyInPlace(steady, left, n);
        if (right != nullptr)
            multiplyInPlace(steady, right, n);
        return;
    }
    // Both channels take the same gain at each sample.
    for (int i = 0; i < n; ++i)
    {
        // Each call moves the ramp on by one step, so it is taken once per sample and not once per
        // channel; otherwise the ramp would run twice as fast in stereo.
        const float g = outputRamp.getNextValue();
        left[i] *= g;
        if (right != nullptr)
            right[i] *= g;
    }
}

void RigvaleSignalPath::publishMeters() noexcept
{
    // The four levels are independent stores, so a reader may briefly pair a new left level with
    // the previous right one.
    inputLevels[0].store(inputMeterLeft.getEnvelope(), std::memory_order_relaxed);
    inputLevels[1].store(inputMeterRight.getEnvelope(), std::memory_order_relaxed);
    outputLevels[0].store(outputMeterLeft.getEnvelope(), std::memory_order_relaxed);
    outputLevels[1].store(outputMeterRight.getEnvelope(), std::memory_order_relaxed);
}

void RigvaleSignalPath::setDelayTempo(double bpm) noexcept
{
    // A refused tempo leaves the delays at their last one. The limits themselves are accepted: 960
    // passes, 1.5 does not. NaN needs the finite test, since both comparisons are false for it.
    if (!std::isfinite(bpm) || bpm < lowestTempo || bpm > highestTempo)
        return;
    // Pre and post delays all take the tempo, whichever placement is in use.
    for (AudioProcessor* delay : { units.preDelayLeft.processing, units.preDelayRight.processing, units.postDelay.processing })
        if (delay != nullptr)
            delay->setTempo(static_cast<float>(bpm));
}

void RigvaleSignalPath::startUnitFadeOut(bool previewUnit)
{
    AudioProcessor* unit = previewUnit ? units.previewPlayer.processing : units.rig.processing;
    // Only a unit that is fully on starts a fade, so a repeated call while it is settling does not
    // begin another.
    if (unit == nullptr || unit->getStatus() != UnitStatus::On)
        return;
    // Rounded up to whole samples: 5 ms at 44100 Hz would be 220.5 and gives 221. Length and
    // target are stored before Settling is requested, because they describe that settling.
    unit->settleLength.store(static_cast<int>(std::ceil(unit->getSampleRate() * fadeOutMs / 1000.0f)), std::memory_order_relaxed);
    unit->targetStatus.store(UnitStatus::On, std::memory_order_relaxed);
    unit->setStatus(UnitStatus::Settling);
}
