/*
 * Maps each stomp pedal kind to its component name and to a new face of its own class. Loops take
 * the kinds from stompPedals() and pass them to the other two functions, and makeStompPedalFace
 * gets its name from stompPedalName, so the two cannot disagree. A new kind needs an entry in the
 * list and a case in both switches.
 */
#include "tests/ui/harness/StompPedalFaces.h"

#include "Source/ui/rig/juce_ext/PedalOctaverComponent.h"

namespace UiHarness
{

const std::vector<StompPedal>& stompPedals()
{
    // Written out by hand: a kind left out here is silently skipped by whatever loops over the
    // list.
    static const std::vector<StompPedal> all{ StompPedal::compressor, StompPedal::od1,    StompPedal::od2, StompPedal::od3,
                                              StompPedal::od4,        StompPedal::od5,    StompPedal::od6, StompPedal::graphicEq,
                                              StompPedal::octaver,    StompPedal::volume, StompPedal::wah };
    return all;
}

const char* stompPedalName(StompPedal pedal)
{
    switch (pedal)
    {
        // The one name that differs from its class, which is PedalCompressorComponent; code that
        // finds the face by name needs the View form.
        case StompPedal::compressor: return "PedalCompressorView";
        case StompPedal::od1: return "PedalOd1Component";
        case StompPedal::od2: return "PedalOd2Component";
        case StompPedal::od3: return "PedalOd3Component";
        case StompPedal::od4: return "PedalOd4Component";
        case StompPedal::od5: return "PedalOd5Component";
        case StompPedal::od6: return "PedalOd6Component";
        case StompPedal::graphicEq: return "PedalGraphicEqComponent";
        case StompPedal::octaver: return "PedalOctaverComponent";
        case StompPedal::volume: return "PedalVolumeComponent";
        case StompPedal::wah: return "PedalWahComponent";
    }
    // Reached only by a value outside the listed kinds. With no default case in the switch, a
    // compiler can warn when a new kind has no case.
    return "";
}

std::unique_ptr<PedalView> makeStompPedalFace(StompPedal pedal, Ostrum::juce_ext::AudioApplication& processor)
{
    const juce::String name = stompPedalName(pedal);
    switch (pedal)
    {
        case StompPedal::compressor: return std::make_unique<PedalCompressorComponent>(processor, name);
        case StompPedal::od1: return std::make_unique<PedalOd1Component>(processor, name);
        case StompPedal::od2: return std::make_unique<PedalOd2Component>(processor, name);
        case StompPedal::od3: return std::make_unique<PedalOd3Component>(processor, name);
        case StompPedal::od4: return std::make_unique<PedalOd4Component>(processor, name);
        case StompPedal::od5: return std::make_unique<PedalOd5Component>(processor, name);
        case StompPedal::od6: return std::make_unique<PedalOd6Component>(processor, name);
        case StompPedal::graphicEq: return std::make_unique<PedalGraphicEqComponent>(processor, name);
        case StompPedal::octaver: return std::make_unique<PedalOctaverComponent>(processor, name);
        case StompPedal::volume: return std::make_unique<PedalVolumeComponent>(processor, name);
        case StompPedal::wah: return std::make_unique<PedalWahComponent>(processor, name);
    }
    // For a value outside the listed kinds the caller gets null here, along with the empty name
    // above.
    return nullptr;
}

} // namespace UiHarness
