#pragma once

// The tone circuits of four pedals and preamplifiers, as knob-driven analog filters: each turns
// its control positions into pot resistances, evaluates its transfer function's coefficient
// polynomials in them and designs the digital filter by the bilinear transform. The neural trace
// player follows a captured pedal with the matching one so that its knobs act as the device's.
//
// Every position is 0.5 at construction. The owner runs them inside a
// FilterParameterChangeSmoother, which redesigns while a knob glides.

#include "framework/dsp/ParametricIIRFilter.h"

namespace Ostrum
{

// A level divider in front of a first-order treble shelf. 0 tone (S-curve taper, unclamped),
// 1 level (linear, clamped).
class EarthQuakerDevicesPlumerToneLevelFilter : public ParametricIIRFilter<double, 1, 2, TDFII, 0>
{
public:
    enum Parameter
    {
        toneParameter = 0,
        levelParameter = 1
    };

    explicit EarthQuakerDevicesPlumerToneLevelFilter(float rate);
    void updateCoefficients() override;
};

// An inverting first-order shelf (gain -1 at DC). 0 tone (linear, unclamped).
class KlonCentaurToneFilter : public ParametricIIRFilter<double, 1, 1, TDFII, 0>
{
public:
    enum Parameter
    {
        toneParameter = 0
    };

    explicit KlonCentaurToneFilter(float rate);
    void updateCoefficients() override;
};

// A volume divider in front of a fourth-order bass and treble network; volume 0 is silence.
// 0 bass, 1 treble, 2 volume (two-segment tapers, unclamped).
class TCIntegratedPreampCompleteCircuitFilter : public ParametricIIRFilter<double, 4, 3, TDFII, 0>
{
public:
    enum Parameter
    {
        bassParameter = 0,
        trebleParameter = 1,
        volumeParameter = 2
    };

    explicit TCIntegratedPreampCompleteCircuitFilter(float rate);
    void updateCoefficients() override;
};

// An inverting fourth-order bass and treble network. 0 bass (two-segment taper), 1 treble (linear);
// series resistors of 1 ohm and 10 kohm keep every segment above 0.
class Tech21BassDriverDIEqFilter : public ParametricIIRFilter<double, 4, 2, TDFII, 0>
{
public:
    enum Parameter
    {
        bassParameter = 0,
        trebleParameter = 1
    };

    explicit Tech21BassDriverDIEqFilter(float rate);
    void updateCoefficients() override;
};

} // namespace Ostrum
