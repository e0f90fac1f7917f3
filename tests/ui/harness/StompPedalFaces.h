#pragma once

// The stomp rack's eleven pedal faces by kind, for the tests, benchmarks and pictures that take
// them all: each built on a processor under the component name the rack gives it.

#include "Source/ui/rig/juce_ext/StompPedalViews.h"

#include <memory>
#include <vector>

namespace UiHarness
{

/** Every stomp pedal kind, in the order of the kinds. */
const std::vector<StompPedal>& stompPedals();

/** The rack's component name of a pedal's face ("PedalCompressorView", "PedalOd1Component"...). */
const char* stompPedalName(StompPedal pedal);

/** The face of the pedal, of its own class, on the processor. */
std::unique_ptr<PedalView> makeStompPedalFace(StompPedal pedal, Ostrum::juce_ext::AudioApplication& processor);

} // namespace UiHarness
