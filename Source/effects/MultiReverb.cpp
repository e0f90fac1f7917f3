#include "Source/effects/MultiReverb.h"

#include <algorithm>
#include <cmath>

namespace Ostrum
{

MultiReverb::MultiReverb(const String& name, float rate)
    : ReverbUnit(name, parameterCount, rate)
    , plates(new DattorroReverb<double>(rate), new DattorroReverb<double>(rate), rate, plateFadeMs)
    , plate(PlateReverbSettings{}, rate)
    , hall(NestedReverbSettings::hall(), rate)
{
    declareParameter(algorithmParameter, String::fromUTF8("Algorithm"), 0.0f, ParameterRange());
    declareParameter(dryLevelParameter, String::fromUTF8("Dry Level"), 1.0f, ParameterRange());
    declareParameter(wetLevelParameter, String::fromUTF8("Wet Level"), 0.5f, ParameterRange());
    declareParameter(preDelayParameter, String::fromUTF8("Pre Delay"), 0.0f, ParameterRange(0.0f, 200.0f));
    declareParameter(timeParameter, String::fromUTF8("Time"), 1.0f, ParameterRange(0.1f, 1.0f));
    declareFrameParameters(hpfFrequencyParameter, lpfFrequencyParameter, modulationRateParameter, modulationDepthParameter,
                           tailSpilloverParameter, "Modulation Rate", "Modulation Depth");

    // Pre-delay and size fade between the long plates, on the curve t / (9 - 8t) that keeps the
    // new plate low until the old one has had most of the fade; the engines only make
    // reverberation, the unit mixes the dry signal itself.
    plates.findParameterChange(DattorroReverb<double>::preDelayParameter);
    plates.findParameterChange(DattorroReverb<double>::sizeParameter);
    plates.setCurveType(1);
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
    using Delay = FilteredPingPongDelayEffect<double>;
    const auto real = [&] { return static_cast<double>(realValue(index, value)); };
    switch (index)
    {
        case statusParameter: switchStatus(value); break;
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
        case modulationDepthParameter: setPreStageParameter(Delay::modulationDepthParameter, value); break;
        case modulationRateParameter: setPreStageParameter(Delay::modulationRateParameter, value); break;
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
    setCutoffs(s.highPassHz, s.lowPassHz);
}

void MultiReverb::clearState() noexcept
{
    plates.getA().reset();
    plates.getB().reset();
    plates.resetPosition();
    plate.reset();
    hall.reset();
    frameClear();
}

void MultiReverb::rateChanged(float, float newRate)
{
    // The fade keeps its time, taken at the plates' own former rate.
    plates.sampleRateChanged(plates.getA().getSampleRate(), newRate);
    plates.getA().setSampleRate(newRate);
    plates.getB().setSampleRate(newRate);
    plate.setSampleRate(newRate);
    hall.setSampleRate(newRate);
    frameRateChanged(newRate);
}

void MultiReverb::blockSizeChanged(int newSize)
{
    plates.setBlockSize(newSize);
    frameBlockSizeChanged(newSize);
}

void MultiReverb::reset()
{
    ReverbUnit::reset();
    // The idle long plate is the heard one's twin while no fade runs: when its lines are zeroed
    // already and the heard one's are not (the unit switched on again from its tail), the two
    // swap roles and the switch-on zeroes nothing at once.
    if (!plates.isFading() && plates.getA().isClearing() && !plates.getB().isClearing())
        plates.swapWhileSteady();
    // The engines the next block reads are zeroed now; the others go on a share per block (an
    // engine zeroes what is left before it is next heard), so that a reset on the audio thread
    // (a switched-on effect that starts from silence) zeroes megabytes of lines only where the
    // next block reads them.
    switch (getWritten(&MultiReverbSettings::algorithm))
    {
        case 0:
            plates.getA().finishClear();
            if (plates.isFading())
                plates.getB().finishClear();
            break;
        case 1: plate.finishClear(); break;
        default: hall.finishClear(); break;
    }
}

void MultiReverb::stepClears(int n) noexcept
{
    const long budget = clearBudget(n);
    plates.getA().stepClear(budget);
    plates.getB().stepClear(budget);
    plate.stepClear(budget);
    hall.stepClear(budget);
}

void MultiReverb::layoutKernel(ChannelMode layout, const double* inL, const double* inR, double* outL, double* outR, int n) noexcept
{
    stepClears(n);
    runFrame(layout, inL, inR, outL, outR, n, false, wetGain, dryGain, [this](Form form, double* l, double* r, int k) noexcept {
        switch (algorithm)
        {
            case 0: runLongPlates(form, l, r, k); break;
            case 1: runTank(plate, form, MonoSides::sumBoth, l, r, k); break;
            default: runTank(hall, form, MonoSides::leftOnly, l, r, k); break;
        }
    });
}

void MultiReverb::runLongPlates(Form form, double* outL, double* outR, int n) noexcept
{
    plates.applyDirectChanges();
    // A change parked while a fade ran starts the next fade once the idle plate, reset at that
    // fade's end, is zeroed (a share per block, 25 to 30 ms), instead of zeroing its 5 MB of lines
    // in the block after the fade: the new plate starts from silence either way, and the slow
    // start of the curve keeps it more than 40 dB down over those first 30 ms.
    if (!plates.getB().isClearing())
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

} // namespace Ostrum
