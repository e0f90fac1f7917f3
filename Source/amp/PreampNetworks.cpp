#include "Source/amp/PreampNetworks.h"

#include "Source/amp/generated/PreampNetworkData.h"

namespace Ostrum
{

BassmanFilter1::BassmanFilter1(float rate) : FixedPreampNetwork(rate, PreampNetworkData::bassmanFilter1) {}

BassmanFilter2::BassmanFilter2(float rate) : PotPreampNetwork(rate, PreampNetworkData::bassmanFilter2) {}

Evh5153Filter1::Evh5153Filter1(float rate) : FixedPreampNetwork(rate, PreampNetworkData::evh5153Filter1) {}

Evh5153Filter2::Evh5153Filter2(float rate) : PotPreampNetwork(rate, PreampNetworkData::evh5153Filter2) {}

Evh5153Filter3::Evh5153Filter3(float rate) : FixedPreampNetwork(rate, PreampNetworkData::evh5153Filter3) {}

Evh5153Filter4::Evh5153Filter4(float rate) : FixedPreampNetwork(rate, PreampNetworkData::evh5153Filter4) {}

Evh5153Filter5::Evh5153Filter5(float rate) : FixedPreampNetwork(rate, PreampNetworkData::evh5153Filter5) {}

WizardFilter1::WizardFilter1(float rate) : FixedPreampNetwork(rate, PreampNetworkData::wizardFilter1) {}

WizardFilter2::WizardFilter2(float rate, double sourceResistance)
    : PotPreampNetwork(rate, PreampNetworkData::wizardFilter2, sourceResistance)
{
}

WizardFilter3::WizardFilter3(float rate) : FixedPreampNetwork(rate, PreampNetworkData::wizardFilter3) {}

Ac30Filter1::Ac30Filter1(float rate) : FixedPreampNetwork(rate, PreampNetworkData::ac30Filter1) {}

Ac30Filter2::Ac30Filter2(float rate) : PotPreampNetwork(rate, PreampNetworkData::ac30Filter2) {}

UberFilter1::UberFilter1(float rate) : FixedPreampNetwork(rate, PreampNetworkData::uberFilter1) {}

UberFilter2::UberFilter2(float rate) : PotPreampNetwork(rate, PreampNetworkData::uberFilter2) {}

UberFilter3::UberFilter3(float rate) : FixedPreampNetwork(rate, PreampNetworkData::uberFilter3) {}

UberFilter4::UberFilter4(float rate) : FixedPreampNetwork(rate, PreampNetworkData::uberFilter4) {}

Pv5150Filter1::Pv5150Filter1(float rate) : FixedPreampNetwork(rate, PreampNetworkData::pv5150Filter1) {}

Pv5150Filter2::Pv5150Filter2(float rate) : PotPreampNetwork(rate, PreampNetworkData::pv5150Filter2) {}

Pv5150Filter3::Pv5150Filter3(float rate) : FixedPreampNetwork(rate, PreampNetworkData::pv5150Filter3) {}

Pv5150Filter4::Pv5150Filter4(float rate) : FixedPreampNetwork(rate, PreampNetworkData::pv5150Filter4) {}

Pv5150Filter5::Pv5150Filter5(float rate) : FixedPreampNetwork(rate, PreampNetworkData::pv5150Filter5) {}

Pv5150Filter6::Pv5150Filter6(float rate) : FixedPreampNetwork(rate, PreampNetworkData::pv5150Filter6) {}

TCrownFilter1::TCrownFilter1(float rate) : FixedPreampNetwork(rate, PreampNetworkData::tCrownFilter1) {}

TCrownFilter2::TCrownFilter2(float rate) : PotPreampNetwork(rate, PreampNetworkData::tCrownFilter2) {}

TCrownFilter3::TCrownFilter3(float rate) : FixedPreampNetwork(rate, PreampNetworkData::tCrownFilter3) {}

TCrownFilter4::TCrownFilter4(float rate) : FixedPreampNetwork(rate, PreampNetworkData::tCrownFilter4) {}

Vh4Filter1::Vh4Filter1(float rate) : FixedPreampNetwork(rate, PreampNetworkData::vh4Filter1) {}

Vh4Filter2::Vh4Filter2(float rate) : PotPreampNetwork(rate, PreampNetworkData::vh4Filter2) {}

Vh4Filter3::Vh4Filter3(float rate) : FixedPreampNetwork(rate, PreampNetworkData::vh4Filter3) {}

SvtFilter1::SvtFilter1(float rate) : FixedPreampNetwork(rate, PreampNetworkData::svtFilter1) {}

SvtFilter2::SvtFilter2(float rate) : PotPreampNetwork(rate, PreampNetworkData::svtFilter2) {}

SvtFilter3::SvtFilter3(float rate) : PotPreampNetwork(rate, PreampNetworkData::svtFilter3) {}

VantorFilter1::VantorFilter1(float rate) : FixedPreampNetwork(rate, PreampNetworkData::vantorFilter1) {}

VantorFilter2::VantorFilter2(float rate) : PotPreampNetwork(rate, PreampNetworkData::vantorFilter2) {}

VantorFilter3::VantorFilter3(float rate) : FixedPreampNetwork(rate, PreampNetworkData::vantorFilter3) {}

VantorFilter4::VantorFilter4(float rate) : FixedPreampNetwork(rate, PreampNetworkData::vantorFilter4) {}

VantorFilter5::VantorFilter5(float rate) : ConstantParametricPreampNetwork(rate, PreampNetworkData::vantorFilter5) {}

} // namespace Ostrum
