#include "Source/neural/Zephal4.h"

namespace Ostrum
{

namespace
{

String text(const char* utf8) { return String::fromUTF8(utf8); }

// The parameter index of peak p's frequency; its gain and Q follow.
constexpr int peakFrequencyIndex(int p) noexcept { return 7 + 3 * p; }

// Frequency, gain and Q of each peak in the record, in parameter order.
using PeakField = float Zephal4Settings::*;
constexpr PeakField peakFields[3][3] = {
    { &Zephal4Settings::peak1Frequency, &Zephal4Settings::peak1Gain, &Zephal4Settings::peak1Q },
    { &Zephal4Settings::peak2Frequency, &Zephal4Settings::peak2Gain, &Zephal4Settings::peak2Q },
    { &Zephal4Settings::peak3Frequency, &Zephal4Settings::peak3Gain, &Zephal4Settings::peak3Q },
};

} // namespace

void Zephal4::declareParameters(ProgrammableComponent& unit)
{
    unit.declareParameter(0, text("Status"), 1.0f, ParameterRange());
    unit.declareParameter(1, text("X"), 0.5f, ParameterRange(-1.0f, 1.0f));
    unit.declareParameter(2, text("Y"), 0.5f, ParameterRange(-1.0f, 1.0f));
    unit.declareParameter(3, text("Z"), 0.0f, ParameterRange());
    unit.declareParameter(4, text("W"), 0.0f, ParameterRange());
    unit.declareParameter(5, text("Resonance"), 0.0f, ParameterRange());
    unit.declareParameter(6, text("HPF"), 0.0f, ParameterRange(10.0f, 400.0f));
    const float peakLow[3] = { 40.0f, 1000.0f, 4000.0f };
    const float peakHigh[3] = { 4000.0f, 10000.0f, 22000.0f };
    for (int p = 0; p < 3; ++p)
    {
        const String peak = text("Peak ") + String::fromInt(p + 1);
        unit.declareParameter(peakFrequencyIndex(p), peak + text(" Freq"), 0.5f, ParameterRange(peakLow[p], peakHigh[p]));
        unit.declareParameter(peakFrequencyIndex(p) + 1, peak + text(" Gain"), 0.5f, ParameterRange(-18.0f, 18.0f));
        unit.declareParameter(peakFrequencyIndex(p) + 2, peak + text(" Q"), 0.045f, ParameterRange(0.1f, 20.0f));
    }
    unit.declareParameter(16, text("LPF"), 1.0f, ParameterRange(6000.0f, 22050.0f));
    unit.declareParameter(17, text("Delay"), 0.0f, ParameterRange(0.0f, 20.0f, slowStartCurve));
    unit.declareParameter(18, text("Phase"), 0.0f, ParameterRange());
    unit.declareParameter(19, text("Level"), 0.5f, ParameterRange(-18.0f, 18.0f));
    unit.declareParameter(20, text("Panning"), 0.5f, ParameterRange());
    unit.declareParameter(21, text("Late Reflections"), 0.0f, ParameterRange());
}

// ---- Core ------------------------------------------------------------------------------------

Zephal4::Core::Core(const RadialIR4DCabinetProcessor::IRHandler& set, float rate)
    : Unit(text("Zephal4 Core"), parameterCount, 1, 2, rate), radialProcessor(set, rate, 400.0f, 0.0f, 0.0f)
{
    for (VicanekFilter<double>& peak : peaks)
        initDefaultPeak(peak, rate);
    declareParameters(*this);
    applyAllParameters();
    applySettingsNow();
}

Zephal4::Core::~Core() = default;

void Zephal4::Core::parameterChanged(int index, float value)
{
    const float real = getParameterInfo(index).mapThroughResponseCurve(value);
    if (index >= peakFrequencyIndex(0) && index < peakFrequencyIndex(3))
    {
        const int p = (index - peakFrequencyIndex(0)) / 3;
        const int k = (index - peakFrequencyIndex(0)) % 3;
        write(peakFields[p][k], k == 1 ? CabinetStageSettings::decibelsToGain(real) : real);
        return;
    }
    switch (index)
    {
        case 0: setStatusFromSwitch(value); break;
        case 1: write(&Zephal4Settings::x, real); break;
        case 2: write(&Zephal4Settings::y, real); break;
        case 3: write(&Zephal4Settings::z, value); break;
        case 4: write(&Zephal4Settings::w, value); break;
        case 5: write(&Zephal4Settings::resonance, value); break;
        case 6: write(&Zephal4Settings::highPassHz, real); break;
        case 16: write(&Zephal4Settings::lowPassHz, real); break;
        case 17: write(&Zephal4Settings::delayMs, real); break;
        case 18: write(&Zephal4Settings::phaseInverted, value >= 0.5f); break;
        case 19: write(&Zephal4Settings::levelGain, CabinetStageSettings::decibelsToGain(real)); break;
        case 20: write(&Zephal4Settings::panning, value); break;
        // "Late Reflections": the cabinet has none to add (both of its stages leave the signal
        // as it is).
        default: break;
    }
}

void Zephal4::Core::applySettings(const Zephal4Settings& s) noexcept
{
    const bool first = !appliedOnce;
    s.applyTo(radialProcessor.getCabinet(), applied, first);
    for (int p = 0; p < 3; ++p)
    {
        const auto [frequency, gain, q] = peakFields[p];
        if (first || s.*frequency != applied.*frequency || s.*gain != applied.*gain || s.*q != applied.*q)
        {
            peaks[p].frequency = s.*frequency;
            peaks[p].gain = s.*gain;
            peaks[p].Q = s.*q;
            peaks[p].updateCoefficients();
        }
    }
    panning = s.panning;

    // The position: one blend for whatever moved together (the grid's delay and level follow it).
    const bool moved = first || s.x != applied.x || s.y != applied.y;
    const bool depthMoved = first || s.z != applied.z || s.w != applied.w;
    radialProcessor.setZValue(s.z);
    radialProcessor.setWValue(s.w);
    if (moved)
        radialProcessor.setMicPosition(s.x, s.y);
    else if (depthMoved)
        radialProcessor.updateGridPosition();
    applied = s;
    appliedOnce = true;
}

void Zephal4::Core::monoKernel(const float* in, float* out, int n) noexcept
{
    radialProcessor.processMono(in, out, n);
    // The peak stage: the three sections in series. The late-reflection stage leaves the
    // signal as it is.
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<float>(processVicanekFilterCascade(peaks, 3, static_cast<double>(out[i])));
}

void Zephal4::Core::monoToStereoKernel(const float* in, float* outL, float* outR, int n) noexcept
{
    monoKernel(in, outL, n);
    const float right = panning;
    const float left = 1.0f - panning;
    for (int i = 0; i < n; ++i)
    {
        outR[i] = right * outL[i];
        outL[i] *= left;
    }
}

void Zephal4::Core::clearState() noexcept
{
    for (VicanekFilter<double>& peak : peaks)
        peak.reset();
}

void Zephal4::Core::rateChanged(float, float newRate) { setVicanekFiltersSampleRate(peaks, 3, newRate); }

// ---- Zephal4 ---------------------------------------------------------------------------------

Zephal4::Zephal4(const RadialIR4DCabinetProcessor::IRHandler& set, float rate)
    : Unit(text("Zephal4"), parameterCount, 1, 2, rate)
    , voices{ new Core(set, rate), new Core(set, rate) }
    , crossfader(voices[0], voices[1], fadeMs)
{
    declareParameters(*this);
    // The crossfader has applied every default to both voices; from now on the position is
    // crossfaded.
    for (int index : { 1, 2, 3, 4 })
        crossfader.findParameterChange(index);
}

Zephal4::~Zephal4() = default;

void Zephal4::parameterChanged(int index, float value) { crossfader.setParameter(index, value); }

void Zephal4::setParameterInfo(int index, const ParameterRange& range)
{
    Unit::setParameterInfo(index, range);
    crossfader.setParameterInfo(index, range);
}

bool Zephal4::setIRHandler(const RadialIR4DCabinetProcessor::IRHandler& set)
{
    if (!set.isUsable())
        return false;
    for (Core* voice : voices)
        voice->getRadialProcessor().offerIRHandler(set);
    return true;
}

} // namespace Ostrum
