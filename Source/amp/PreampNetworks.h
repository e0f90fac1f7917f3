#pragma once

// The interstage networks of the eleven preamplifier models, one class per place in a chain:
// <Model>Filter<n> is the n-th network of that model. Input networks sit at the model's input,
// coupling and load networks between its stages, and the pot networks carry the gain control
// (and the second control of the bass model). Each network that follows a tube stage was
// designed for that stage's output resistance as its source; WizardFilter2, which the short path
// of its model drives from a lower source, takes the source resistance as an argument.

#include "Source/amp/PreampNetwork.h"

namespace Ostrum
{

class BassmanFilter1 : public FixedPreampNetwork<2>
{
public:
    explicit BassmanFilter1(float rate);
};

class BassmanFilter2 : public PotPreampNetwork<3, 1>
{
public:
    explicit BassmanFilter2(float rate);
};

class Evh5153Filter1 : public FixedPreampNetwork<4>
{
public:
    explicit Evh5153Filter1(float rate);
};

class Evh5153Filter2 : public PotPreampNetwork<5, 1>
{
public:
    explicit Evh5153Filter2(float rate);
};

class Evh5153Filter3 : public FixedPreampNetwork<3>
{
public:
    explicit Evh5153Filter3(float rate);
};

class Evh5153Filter4 : public FixedPreampNetwork<4>
{
public:
    explicit Evh5153Filter4(float rate);
};

class Evh5153Filter5 : public FixedPreampNetwork<2>
{
public:
    explicit Evh5153Filter5(float rate);
};

class WizardFilter1 : public FixedPreampNetwork<2>
{
public:
    explicit WizardFilter1(float rate);
};

class WizardFilter2 : public PotPreampNetwork<4, 1>
{
public:
    WizardFilter2(float rate, double sourceResistance);
};

class WizardFilter3 : public FixedPreampNetwork<3>
{
public:
    explicit WizardFilter3(float rate);
};

class Ac30Filter1 : public FixedPreampNetwork<2>
{
public:
    explicit Ac30Filter1(float rate);
};

class Ac30Filter2 : public PotPreampNetwork<4, 1>
{
public:
    explicit Ac30Filter2(float rate);
};

class UberFilter1 : public FixedPreampNetwork<3>
{
public:
    explicit UberFilter1(float rate);
};

class UberFilter2 : public PotPreampNetwork<5, 1>
{
public:
    explicit UberFilter2(float rate);
};

class UberFilter3 : public FixedPreampNetwork<4>
{
public:
    explicit UberFilter3(float rate);
};

class UberFilter4 : public FixedPreampNetwork<3>
{
public:
    explicit UberFilter4(float rate);
};

class Pv5150Filter1 : public FixedPreampNetwork<4>
{
public:
    explicit Pv5150Filter1(float rate);
};

class Pv5150Filter2 : public PotPreampNetwork<5, 1>
{
public:
    explicit Pv5150Filter2(float rate);
};

class Pv5150Filter3 : public FixedPreampNetwork<3>
{
public:
    explicit Pv5150Filter3(float rate);
};

class Pv5150Filter4 : public FixedPreampNetwork<4>
{
public:
    explicit Pv5150Filter4(float rate);
};

class Pv5150Filter5 : public FixedPreampNetwork<2>
{
public:
    explicit Pv5150Filter5(float rate);
};

class Pv5150Filter6 : public FixedPreampNetwork<3>
{
public:
    explicit Pv5150Filter6(float rate);
};

class TCrownFilter1 : public FixedPreampNetwork<2>
{
public:
    explicit TCrownFilter1(float rate);
};

class TCrownFilter2 : public PotPreampNetwork<5, 2>
{
public:
    explicit TCrownFilter2(float rate);
};

class TCrownFilter3 : public FixedPreampNetwork<3>
{
public:
    explicit TCrownFilter3(float rate);
};

class TCrownFilter4 : public FixedPreampNetwork<4>
{
public:
    explicit TCrownFilter4(float rate);
};

class Vh4Filter1 : public FixedPreampNetwork<2>
{
public:
    explicit Vh4Filter1(float rate);
};

class Vh4Filter2 : public PotPreampNetwork<3, 1>
{
public:
    explicit Vh4Filter2(float rate);
};

class Vh4Filter3 : public FixedPreampNetwork<3>
{
public:
    explicit Vh4Filter3(float rate);
};

class SvtFilter1 : public FixedPreampNetwork<2>
{
public:
    explicit SvtFilter1(float rate);
};

class SvtFilter2 : public PotPreampNetwork<5, 1>
{
public:
    explicit SvtFilter2(float rate);
};

class SvtFilter3 : public PotPreampNetwork<4, 2>
{
public:
    explicit SvtFilter3(float rate);
};

class VantorFilter1 : public FixedPreampNetwork<2>
{
public:
    explicit VantorFilter1(float rate);
};

class VantorFilter2 : public PotPreampNetwork<5, 3>
{
public:
    explicit VantorFilter2(float rate);
};

class VantorFilter3 : public FixedPreampNetwork<5>
{
public:
    explicit VantorFilter3(float rate);
};

class VantorFilter4 : public FixedPreampNetwork<4>
{
public:
    explicit VantorFilter4(float rate);
};

class VantorFilter5 : public ConstantParametricPreampNetwork<3, 3>
{
public:
    explicit VantorFilter5(float rate);
};

} // namespace Ostrum
