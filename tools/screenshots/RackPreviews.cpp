// The effects rack for the screenshot tool: its eight faces on the stand-in processor with some
// pedals on and the knobs spread over their travel, as a host shows it and as the standalone
// application shows it (with the tempo controls).

#include "tools/screenshots/Previews.h"

#include "Source/ui/rig/juce_ext/EffectsComponent.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "tests/ui/harness/FakeRigProcessor.h"

namespace Screenshots
{
namespace
{
class RackHolder : public juce::Component
{
public:
    void resized() override
    {
        if (rack != nullptr)
            rack->setBounds(getLocalBounds());
    }

    UiHarness::FakeRigProcessor processor;
    std::unique_ptr<EffectsComponent> rack;
};
} // namespace

std::unique_ptr<juce::Component> effectsRackView(bool dark, bool standalone)
{
    RigvaleLookAndFeel::getInstance().setTheme(dark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName);
    auto holder = std::make_unique<RackHolder>();
    auto& processor = holder->processor;
    // Every knob somewhere else on its travel, the same on every run; then five of the eight on.
    for (int i = 75; i <= 161; ++i)
        if (auto* parameter = processor.getHostParameter(i))
            parameter->setValueNotifyingHost(static_cast<float>((i * 37 + 11) % 100) / 100.0f);
    for (const char* status : { "Delay", "Reverb", "Chorus", "Flanger", "Phaser", "Tremolo", "Zuzederuv", "Doubler" })
        processor.automate(juce::String(status) + " Status",
                           juce::StringArray{ "Flanger", "Tremolo", "Doubler" }.contains(status) ? 0.0f : 1.0f);
    processor.automate("Delay BPM Sync", 0.0f);
    processor.setProgramMetadata(Ostrum::String::fromUTF8("TempoBpm"), Ostrum::Variant::fromDouble(96.5));
    processor.setProgramMetadata(Ostrum::String::fromUTF8("ReverbAlgorithm"), Ostrum::Variant::fromUTF8("Hall"));

    holder->rack = std::make_unique<EffectsComponent>(processor, "EffectsView", standalone);
    holder->addAndMakeVisible(*holder->rack);
    holder->setSize(EffectsComponent::designWidth, EffectsComponent::designHeight);
    // Off screen the faces have no ticks of their own: refresh them as the rack's tick would.
    for (PedalView* face : holder->rack->getFaces())
        face->refreshView();
    holder->rack->refreshView();
    return holder;
}

} // namespace Screenshots
