#include "Source/neural/Zephal.h"

namespace Ostrum
{

namespace
{

String text(const char* utf8) { return String::fromUTF8(utf8); }

} // namespace

void Zephal::declareParameters(ProgrammableComponent& unit)
{
    unit.declareParameter(0, text("Status"), 1.0f, ParameterRange());
    unit.declareParameter(1, text("X"), 0.5f, ParameterRange(-1.0f, 1.0f));
    unit.declareParameter(2, text("Y"), 0.5f, ParameterRange(-1.0f, 1.0f));
    unit.declareParameter(3, text("Z"), 0.0f, ParameterRange());
    unit.declareParameter(4, text("Resonance"), 0.0f, ParameterRange());
    unit.declareParameter(5, text("HPF"), 0.0f, ParameterRange(10.0f, 400.0f));
    unit.declareParameter(6, text("LPF"), 1.0f, ParameterRange(6000.0f, 22050.0f));
    unit.declareParameter(7, text("Delay"), 0.0f, ParameterRange(0.0f, 20.0f, slowStartCurve));
    unit.declareParameter(8, text("Phase"), 0.0f, ParameterRange());
    unit.declareParameter(9, text("Level"), 0.5f, ParameterRange(-18.0f, 18.0f));
}

// ---- Core ------------------------------------------------------------------------------------

Zephal::Core::Core(const RadialIR3DCabinetProcessor::IRHandler& grid, float rate)
    : Unit(text("Zephal Core"), parameterCount, 1, 1, rate), radialProcessor(grid, rate, 400.0f, 0.0f, 0.0f)
{
    declareParameters(*this);
    applyAllParameters();
    applySettingsNow();
}

Zephal::Core::~Core() = default;

void Zephal::Core::parameterChanged(int index, float value)
{
    const float real = getParameterInfo(index).mapThroughResponseCurve(value);
    switch (index)
    {
        case 0: setStatusFromSwitch(value); break;
        case 1: write(&ZephalSettings::x, real); break;
        case 2: write(&ZephalSettings::y, real); break;
        case 3: write(&ZephalSettings::z, value); break;
        case 4: write(&ZephalSettings::resonance, value); break;
        case 5: write(&ZephalSettings::highPassHz, real); break;
        case 6: write(&ZephalSettings::lowPassHz, real); break;
        case 7: write(&ZephalSettings::delayMs, real); break;
        case 8: write(&ZephalSettings::phaseInverted, value >= 0.5f); break;
        case 9: write(&ZephalSettings::levelGain, CabinetStageSettings::decibelsToGain(real)); break;
        default: break;
    }
}

void Zephal::Core::applySettings(const ZephalSettings& s) noexcept
{
    const bool first = !appliedOnce;
    s.applyTo(radialProcessor.getCabinet(), applied, first);

    // The position: one blend for whatever moved together.
    const bool moved = first || s.x != applied.x || s.y != applied.y;
    const bool zMoved = first || s.z != applied.z;
    if (zMoved)
        radialProcessor.setZValue(s.z);
    if (moved)
        radialProcessor.setMicPosition(s.x, s.y);
    else if (zMoved)
        radialProcessor.updateGridPosition();
    applied = s;
    appliedOnce = true;
}

// ---- Zephal ----------------------------------------------------------------------------------

Zephal::Zephal(const RadialIR3DCabinetProcessor::IRHandler& grid, float rate)
    : Unit(text("Zephal"), parameterCount, 1, 1, rate), crossfader(new Core(grid, rate), new Core(grid, rate), fadeMs)
{
    declareParameters(*this);
    // The crossfader has applied every default to both voices; from now on the position is
    // crossfaded.
    for (int index : { 1, 2, 3 })
        crossfader.findParameterChange(index);
}

Zephal::~Zephal() = default;

void Zephal::parameterChanged(int index, float value) { crossfader.setParameter(index, value); }

} // namespace Ostrum
