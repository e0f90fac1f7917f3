#pragma once

// The eleven preamplifier models under the indices the amplifier channel holds them by:
// 0 BassmanPreamp, 1 and 2 the two channels of WizardPreamp, 3 Evh5153Preamp, 4 Ac30Preamp,
// 5 UberPreamp, 6 Pv5150Preamp, 7 TCrownPreamp, 8 Vh4Preamp, 9 SvtPreamp, 10 VantorPreamp.

#include "Source/amp/RigvalePreampModel.h"

#include <memory>

namespace Ostrum
{

constexpr int rigvalePreampModelCount = 11;

// The model of an index, built at the rate; null for an index outside 0 .. 10. Allocates, so it
// belongs to construction, never to the audio thread.
std::unique_ptr<RigvalePreampModel> makeRigvalePreampModel(int index, float rate);

} // namespace Ostrum
