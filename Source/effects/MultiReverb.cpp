#include "Source/effects/MultiReverb.h"

#include "Source/effects/AddWithGain.h"
#include "framework/dsp/BufferUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ostrum
{

namespace
{

constexpr float sectionQ = 0.70710677f;
constexpr int initialBlock = 512;

void copyBlock(double* to, const double* from, int n) noexcept
{
    if (to != from && n > 0)
        std::memcpy(to, from, static_cast<std::size_t>(n) * sizeof(double));
}

} // namespace

void makeReverbPreStage(FilteredPingPongDelayEffect<double>& delay)
{
    using Delay = FilteredPingPongDelayEffect<double>;
    delay.setTempoSyncAvailable(false);
    delay.setParameterInfo(Delay::delayTimeParameter, ParameterRange(1.0f, 2.0f));
    delay.setParameter(Delay::dryLevelParameter, 0.0f);
    delay.setParameter(Delay::wetLevelParameter, 1.0f);
    delay.setParameter(Delay::bpmSyncParameter, 0.0f);
    delay.setParameter(Delay::delayTimeParameter, 0.0f);
    delay.setParameter(Delay::feedbackParameter, 0.0f);
    delay.setModulationRangeMs(0.2f);
}

MultiReverb::MultiReverb(const String& name, float rate)
    : EffectUnit(name, parameterCount, rate, 2)
    , plates(std::make_unique<DattorroReverb<double>>(44100.0f).release(), std::make_unique<DattorroReverb<double>>(44100.0f).release(),
             44100.0f, plateFadeMs)
    , plate(PlateReverbSettings{}, 44100.0f)
    , hall(NestedReverbSettings::hall(), 44100.0f)
    , preStages{ FilteredPingPongDelayEffect<double>(String::fromUTF8("Filtered Ping Pong Delay"), 0.01f, 1000.0f, 44100.0f),
                 FilteredPingPongDelayEffect<double>(String::fromUTF8("Filtered Ping Pong Delay"), 0.01f, 1000.0f, 44100.0f) }
    , dryCopies{ AlignedBuffer<double>(initialBlock), AlignedBuffer<double>(initialBlock) }
{
    for (auto& section : sections)
        init(section, VicanekFilter<double>::lowPass, 1000.0f, sectionQ, rate);
    settleLength.store(ceilToDelaySamples(std::ceil(static_cast<double>(rate) * tailMs / 1000.0)), std::memory_order_relaxed);
    targetStatus.store(UnitStatus::Bypassed, std::memory_order_relaxed);
    for (auto& stage : preStages)
        makeReverbPreStage(stage);

    const ParameterCurve slowStart(slowStartCurve, 9.0f, 0.0f);
    declareParameter(algorithmParameter, String::fromUTF8("Algorithm"), 0.0f, ParameterRange());
    declareParameter(dryLevelParameter, String::fromUTF8("Dry Level"), 1.0f, ParameterRange());
    declareParameter(wetLevelParameter, String::fromUTF8("Wet Level"), 0.5f, ParameterRange());
    declareParameter(preDelayParameter, String::fromUTF8("Pre Delay"), 0.0f, ParameterRange(0.0f, 200.0f));
    declareParameter(timeParameter, String::fromUTF8("Time"), 1.0f, ParameterRange(0.1f, 1.0f));
    declareParameter(hpfFrequencyParameter, String::fromUTF8("HPF Frequency"), 0.0f, ParameterRange(20.0f, 1000.0f, slowStart));
    declareParameter(lpfFrequencyParameter, String::fromUTF8("LPF Frequency"), 1.0f, ParameterRange(4000.0f, 22050.0f, slowStart));
    declareParameter(modulationRateParameter, String::fromUTF8("Modulation Rate"), 0.0f, ParameterRange(0.1f, 10.0f));
    declareParameter(modulationDepthParameter, String::fromUTF8("Modulation Depth"), 0.0f, ParameterRange());
    declareParameter(tailSpilloverParameter, String::fromUTF8("Tail Spillover"), 0.0f, ParameterRange());

    for (int c = 0; c < 2; ++c)
    {
        sections[c].type = VicanekFilter<double>::highPass;
        sections[c].frequency = getParameterRealValue(hpfFrequencyParameter);
        sections[2 + c].type = VicanekFilter<double>::lowPass;
        sections[2 + c].frequency = getParameterRealValue(lpfFrequencyParameter);
    }
    for (auto& section : sections)
        section.updateCoefficients();

    // Pre-delay and size fade between the long plates; the plates only make reverberation, the
    // unit mixes the dry signal itself.
    plates.findParameterChange(DattorroReverb<double>::preDelayParameter);
    plates.findParameterChange(DattorroReverb<double>::sizeParameter);
    for (DattorroReverb<double>* p : { &plates.getA(), &plates.getB() })
    {
        p->setParameter(DattorroReverb<double>::dryParameter, 0.0);
        p->setParameter(DattorroReverb<double>::wetParameter, 1.0);
    }
    plate.setParameter(PlateReverb<double>::dryParameter, 0.0);
    plate.setParameter(PlateReverb<double>::wetParameter, 1.0);
    hall.setParameter(hallDry, 0.0);
    hall.setParameter(hallWet, 2.0);

    // The first values reach both plates at once: a freshly built unit has nothing to fade from.
    plates.setCrossfadeEnabled(false);
    applyAllParameters();
    plates.setCrossfadeEnabled(true);
    plates.applyDirectChanges();
    applySettingsNow();
}

int MultiReverb::algorithmOf(float value) noexcept
{
    const float engine = std::trunc(3.0f * value);
    return engine >= 2.0f ? 2 : (engine >= 1.0f ? 1 : 0);
}

void MultiReverb::parameterChanged(int index, float value)
{
    const auto real = [&] { return static_cast<double>(realValue(index, value)); };
    switch (index)
    {
        case statusParameter:
            if (value >= 0.5f)
                setStatus(UnitStatus::On);
            else if (getWritten(&MultiReverbSettings::tailSpillover))
                setStatus(UnitStatus::TailSpillOver);
            else
                setStatus(UnitStatus::Bypassed);
            break;
        case algorithmParameter: write(&MultiReverbSettings::algorithm, algorithmOf(value)); break;
        case dryLevelParameter: write(&MultiReverbSettings::dryGain, value); break;
        case wetLevelParameter: write(&MultiReverbSettings::wetGain, value); break;
        case preDelayParameter:
            plates.setParameter(DattorroReverb<double>::preDelayParameter, static_cast<float>(real()));
            write(&MultiReverbSettings::preDelayMs, real());
            break;
        case timeParameter:
            plates.setParameter(DattorroReverb<double>::sizeParameter, static_cast<float>(real()));
            writeTogether([&](auto& w) {
                w.set(&MultiReverbSettings::time, real());
                w.set(&MultiReverbSettings::timeNormalised, static_cast<double>(value));
            });
            break;
        case modulationDepthParameter:
        case modulationRateParameter:
        {
            using Delay = FilteredPingPongDelayEffect<double>;
            const int target = index == modulationDepthParameter ? Delay::modulationDepthParameter : Delay::modulationRateParameter;
            for (auto& stage : preStages)
                stage.setParameter(target, value);
            break;
        }
        case hpfFrequencyParameter: write(&MultiReverbSettings::highPassHz, static_cast<float>(real())); break;
        case lpfFrequencyParameter: write(&MultiReverbSettings::lowPassHz, static_cast<float>(real())); break;
        case tailSpilloverParameter: write(&MultiReverbSettings::tailSpillover, value >= 0.5f); break;
        default: break;
    }
}

void MultiReverb::applySettings(const MultiReverbSettings& s) noexcept
{
    algorithm = s.algorithm;
    dryGain = s.dryGain;
    wetGain = s.wetGain;
    plate.setParameter(PlateReverb<double>::preDelayParameter, s.preDelayMs);
    plate.setParameter(PlateReverb<double>::sizeParameter, s.time);
    hall.setParameter(hallPreDelay, s.preDelayMs);
    hall.setParameter(hallRegeneration, std::min(maxHallRegeneration, 1.0 + 2.4 * s.timeNormalised));
    for (int c = 0; c < 2; ++c)
    {
        for (auto [section, hz] : { std::pair{ &sections[c], s.highPassHz }, std::pair{ &sections[2 + c], s.lowPassHz } })
            if (section->frequency != hz)
            {
                section->frequency = hz;
                section->updateCoefficients();
            }
    }
}

void MultiReverb::onGroupStatusChanging(UnitStatus newGroupStatus, bool immediate)
{
    if (newGroupStatus != UnitStatus::Bypassed)
        return;
    if (getWritten(&MultiReverbSettings::tailSpillover) && !immediate)
    {
        if (getStatus() != UnitStatus::TailSpillOver)
            setStatus(UnitStatus::TailSpillOver);
    }
    else
        reset();
}

void MultiReverb::onStatusChanged(UnitStatus newStatus)
{
    // Off, whether at once or at the end of the tail, leaves nothing behind for the next time on.
    if (newStatus == UnitStatus::Bypassed)
        requestClearState();
}

void MultiReverb::clearState() noexcept
{
    plates.getA().reset();
    plates.getB().reset();
    plates.resetPosition();
    plate.reset();
    hall.reset();
    for (auto& section : sections)
        section.reset();
    for (auto& copy : dryCopies)
        copy.clear();
}

void MultiReverb::rateChanged(float, float newRate)
{
    // The fade keeps its time at the plates' own former rate.
    plates.sampleRateChanged(plates.getA().getSampleRate(), newRate);
    plates.getA().setSampleRate(newRate);
    plates.getB().setSampleRate(newRate);
    plate.setSampleRate(newRate);
    hall.setSampleRate(newRate);
    setVicanekFiltersSampleRate(sections, 4, newRate);
}

void MultiReverb::blockSizeChanged(int newSize)
{
    plates.setBlockSize(newSize);
    for (auto& copy : dryCopies)
        copy.ensure(static_cast<std::size_t>(std::max(newSize, 0)));
}

void MultiReverb::layoutKernel(ChannelMode layout, const double* inL, const double* inR, double* outL, double* outR, int n) noexcept
{
    // A block longer than the dry copies (a host beyond its announced size) runs in pieces.
    const int most = static_cast<int>(dryCopies[0].size());
    if (n > most)
    {
        for (int done = 0; done < n; done += most)
        {
            const int k = std::min(most, n - done);
            layoutKernel(layout, inL + done, inR != nullptr ? inR + done : nullptr, outL + done, outR != nullptr ? outR + done : nullptr,
                         k);
        }
        return;
    }
    const bool twoIn = hasTwoInputs(layout) && inR != nullptr;
    const bool twoOut = hasTwoOutputs(layout) && outR != nullptr;
    const Form form = !twoOut ? Form::mono : (twoIn ? Form::stereo : Form::monoToStereo);

    // The dry path is the unit's input itself; the pre-stages feed only the engine.
    copyBlock(dryCopies[0].data(), inL, n);
    if (twoIn)
        copyBlock(dryCopies[1].data(), inR, n);
    preStages[0].processMono(inL, outL, n);
    if (twoIn)
        preStages[1].processMono(inR, outR, n);
    else if (twoOut)
        copyBlock(outR, outL, n);

    switch (algorithm)
    {
        case 0: runLongPlates(form, outL, outR, n); break;
        case 1: runEngine(plate, form, outL, outR, n); break;
        default: runEngine(hall, form, outL, outR, n); break;
    }

    for (int c = 0; c < (twoOut ? 2 : 1); ++c)
    {
        double* out = c == 0 ? outL : outR;
        sections[c].process(out, out, n);
        sections[2 + c].process(out, out, n);
        multiplyInPlace(wetGain, out, n);
        addWithGain(dryGain, dryCopies[twoIn ? c : 0].data(), out, n);
    }
}

void MultiReverb::runLongPlates(Form form, double* outL, double* outR, int n) noexcept
{
    plates.applyDirectChanges();
    plates.takeChanges();
    const auto run = [form](DattorroReverb<double>& engine, const double* inL, const double* inR, double* const* outs, int k) noexcept {
        switch (form)
        {
            case Form::mono: engine.processMono(inL, outs[0], k); break;
            case Form::monoToStereo: engine.processMonoToStereo(inL, outs[0], outs[1], k); break;
            case Form::stereo: engine.processStereo(inL, inR, outs[0], outs[1], k); break;
        }
    };
    const int channels = form == Form::mono ? 1 : 2;
    int done = 0;
    while (done < n)
    {
        double* outs[2] = { outL + done, outR != nullptr ? outR + done : nullptr };
        if (!plates.isFading())
        {
            run(plates.getA(), outs[0], outs[1], outs, n - done);
            return;
        }
        const int k = std::min(n - done, plates.getWorkSize());
        // Both plates hear the pre-stage output: B runs first, from the block before A overwrites it.
        plates.processFadeChannels(outs, channels, k, [&](DattorroReverb<double>& engine, double* const* into) {
            run(engine, outs[0], form == Form::stereo ? outs[1] : outs[0], into, k);
        });
        done += k;
    }
}

template <typename Engine>
void MultiReverb::runEngine(Engine& engine, Form form, double* outL, double* outR, int n) noexcept
{
    // The published plate sums both of its sides into a mono output, the hall takes its left.
    constexpr bool sumsSides = std::is_same_v<Engine, PlateReverb<double>>;
    const double er = engine.getEarlyReflectionLevel();
    const double wet = engine.getWet();
    const double dry = engine.getDry();
    for (int i = 0; i < n; ++i)
    {
        const double xL = outL[i];
        if (form == Form::mono)
        {
            const double eL = engine.reflectLeft(xL);
            const double eR = sumsSides ? engine.reflectRight(xL) : 0.0;
            engine.tick(xL, 0.0);
            const double right = sumsSides ? engine.outputRight() + eR * er : 0.0;
            outL[i] = (engine.outputLeft() + eL * er + right) * wet + xL * dry;
            continue;
        }
        const double xR = form == Form::stereo ? outR[i] : xL;
        const double eL = engine.reflectLeft(xL);
        const double eR = engine.reflectRight(xR);
        engine.tick(xL, xR);
        outL[i] = (engine.outputLeft() + eL * er) * wet + xL * dry;
        outR[i] = (engine.outputRight() + eR * er) * wet + xR * dry;
    }
}

} // namespace Ostrum
