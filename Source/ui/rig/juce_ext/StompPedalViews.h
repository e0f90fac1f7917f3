#pragma once

// The eleven plain pedal faces of the stomp rack: the compressor, the six drives and boosts, the
// graphic equaliser, the octaver and the two treadle pedals (volume and wah). Each is a PedalView
// of its own description; the octaver adds its pair of shift knobs (PedalOctaverComponent.h).
//
// The drive faces do not follow the parameter numbering: the first drive face drives the
// parameters named "Od2 ...", the second "Od3 ..." and the third "Od1 ...".

#include "Source/ui/rig/juce_ext/PedalView.h"

enum class StompPedal
{
    compressor,
    od1,
    od2,
    od3,
    od4,
    od5,
    od6,
    graphicEq,
    octaver,
    volume,
    wah
};

/** The face of a stomp pedal as data. */
PedalDescription describeStompPedal(StompPedal pedal);

/** The step of the fifth drive's six-step attack knob, "1" to "6" (the top of the travel is "6"). */
juce::String attackStepText(float position);

/** The step of the octaver's stepped shift knob, "-12" to "0" semitones (the top is "0"). */
juce::String semitoneStepText(float position);

template <StompPedal pedal>
using StompPedalView = DescribedPedalView<pedal, &describeStompPedal>;

using PedalCompressorComponent = StompPedalView<StompPedal::compressor>;
using PedalOd1Component = StompPedalView<StompPedal::od1>;
using PedalOd2Component = StompPedalView<StompPedal::od2>;
using PedalOd3Component = StompPedalView<StompPedal::od3>;
using PedalOd4Component = StompPedalView<StompPedal::od4>;
using PedalOd6Component = StompPedalView<StompPedal::od6>;
using PedalGraphicEqComponent = StompPedalView<StompPedal::graphicEq>;
using PedalVolumeComponent = StompPedalView<StompPedal::volume>;
using PedalWahComponent = StompPedalView<StompPedal::wah>;

/** The fifth drive, whose attack knob steps through six positions. */
class PedalOd5Component : public StompPedalView<StompPedal::od5>
{
public:
    using DescribedPedalView::DescribedPedalView;

    static juce::String attackStepText(float position) { return ::attackStepText(position); }
};
