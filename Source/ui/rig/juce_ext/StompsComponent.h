#pragma once

// The stomp rack: the main-area view of the rig's fourteen stomp pedal faces on one tall canvas
// of 980 x 1236 design units, in four rows, seen through the main area's scrolling window. It
// places the faces, paints the black around them and hands the editor's tick on to each face;
// it has no controls of its own.

#include "Source/ui/rig/juce_ext/PedalNeuralMimeonComponent.h"
#include "Source/ui/rig/juce_ext/PedalOctaverComponent.h"
#include "Source/ui/rig/juce_ext/StompPedalViews.h"

#include <array>

class StompsComponent : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    static constexpr int designWidth = 980;
    static constexpr int designHeight = 1236;

    /** host serves the capture stomp faces (null: no editor around the rack). */
    StompsComponent(Ostrum::juce_ext::AudioApplication& processor, RigvaleBrowsers::BrowserHost* host, const juce::String& name);
    ~StompsComponent() override;

    void paint(juce::Graphics& g) override;
    void refreshView() override;
    void layoutComponents() override;

    /** The faces in member order (compressor, the three capture stomps, the drives and boost,
        the graphic equaliser, the octaver, the volume pedal and the wah). */
    std::array<PedalView*, 14> faces() noexcept;

    /** The design centre of each face, in member order. */
    static const std::array<juce::Point<int>, 14>& faceCentres();

    PedalNeuralMimeonComponent& captureStomp(int slotIndex) noexcept;

private:
    PedalCompressorComponent compressor;
    PedalNeuralMimeonComponent captureStomp1, captureStomp2, captureStomp3;
    PedalOd1Component od1;
    PedalOd2Component od2;
    PedalOd3Component od3;
    PedalOd4Component boost;
    PedalOd5Component od5;
    PedalOd6Component distortion;
    PedalGraphicEqComponent graphicEq;
    PedalOctaverComponent octaver;
    PedalVolumeComponent volume;
    PedalWahComponent wah;
};
