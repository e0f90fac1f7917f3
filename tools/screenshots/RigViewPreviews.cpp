// The effects rack and the amplifier page for the screenshot tool, on the stand-in processor: the
// rack with some pedals on and the knobs spread over their travel, as a host shows it and as the
// standalone application shows it (with the tempo controls); the amplifier page for the circuit
// amplifier, a capture that holds its cabinet and a capture without one (its tonestack has no
// middle).

#include "tools/screenshots/PreviewAmpServices.h"
#include "tools/screenshots/Previews.h"

#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/TraceVocabulary.h"
#include "Source/ui/rig/juce_ext/AmplifierComponent.h"
#include "Source/ui/rig/juce_ext/EffectsComponent.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "tests/ui/harness/FakeRigProcessor.h"

namespace Screenshots
{
namespace
{
namespace tv = Ostrum::TraceVocabulary;

/** A view together with what it is built on, filling the holder. */
template <class View>
class ViewHolder : public juce::Component
{
public:
    void resized() override
    {
        if (view != nullptr)
            view->setBounds(getLocalBounds());
    }

    UiHarness::FakeRigProcessor processor;
    PreviewServices services;
    std::unique_ptr<View> view;
};

void useTheme(bool dark)
{
    RigvaleLookAndFeel::getInstance().setTheme(dark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName);
}
} // namespace

std::unique_ptr<juce::Component> effectsRackView(bool dark, bool standalone)
{
    useTheme(dark);
    auto holder = std::make_unique<ViewHolder<EffectsComponent>>();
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

    holder->view = std::make_unique<EffectsComponent>(processor, "EffectsView", standalone);
    holder->addAndMakeVisible(*holder->view);
    holder->setSize(EffectsComponent::designWidth, EffectsComponent::designHeight);
    // Off screen the faces have no ticks of their own: refresh them as the rack's tick would.
    for (PedalView* face : holder->view->getFaces())
        face->refreshView();
    holder->view->refreshView();
    return holder;
}

std::unique_ptr<juce::Component> amplifierPageView(bool dark, int face)
{
    useTheme(dark);
    auto holder = std::make_unique<ViewHolder<AmplifierComponent>>();
    auto& processor = holder->processor;
    const auto& keys = RigvaleProcessorKeys::get();
    const char* knobs[] = { "Preamp Gain",        "Preamp Bass",       "Preamp Mids",    "Preamp Treble", "Preamp Volume",
                            "Poweramp Resonance", "Poweramp Presence", "Poweramp Level", "Poweramp Bias", "Poweramp Sag" };
    int seed = 3;
    for (const char* knob : knobs)
        processor.automate(knob, static_cast<float>((seed++ * 37 + 11) % 100) / 100.0f);
    processor.automate("AmpStatus", 1.0f);
    for (const auto& [cabinet, value] : { std::pair{ "Cab Mic X Position", 0.62f }, std::pair{ "Cab Mic Y Position", 0.38f },
                                          std::pair{ "Cab Mic Z Position", 0.3f }, std::pair{ "Cab Mic Angle", 0.35f } })
        processor.automate(cabinet, value);
    if (face != 0)
    {
        processor.setProgramMetadata(keys.ampType, Ostrum::Variant::fromString(keys.neuralAmp));
        processor.setProgramMetadata(keys.ampTrace, Ostrum::Variant::fromUTF8("{\"Name\":\"Crunch Capture 1\"}"));
        holder->services.cabinetless = face == 2;
        // Slot 1 on with an internal cabinet, slot 2 on with an impulse response that is gone.
        processor.automate("CabStatus", 1.0f);
        processor.automate("Cab2Status", 1.0f);
        processor.automate("CabsBalance", 0.35f);
        processor.setProgramMetadata(keys.cabIRModes[0], Ostrum::Variant::fromString(keys.cabIRModeInternal));
        processor.setProgramMetadata(keys.internalCabIRs[0], Ostrum::Variant::fromUTF8("4x12 Modern 57"));
        processor.setProgramMetadata(keys.cabIRModes[1], Ostrum::Variant::fromString(keys.cabIRModeExternal));
        processor.setProgramMetadata(keys.externalCabIRs[1], Ostrum::Variant::fromUTF8("/nowhere/Room.wav"));
        // The cabinetless capture's tonestack has bass and treble only.
        for (const auto& entry : tv::tonestackModelTable())
            if (entry.toneControls == (face == 2 ? 1 : 2))
            {
                holder->services.trace.addMetadata(tv::traceKey(tv::tonestackModelKey), Ostrum::Variant::fromString(entry.key));
                break;
            }
    }
    holder->view = std::make_unique<AmplifierComponent>(processor, holder->services);
    holder->addAndMakeVisible(*holder->view);
    holder->setSize(980, 637);
    holder->view->refreshView();
    // Off screen the cabinet view has no ticks of its own: refresh it as the page's tick would.
    holder->view->getCabinetV1().refreshView();
    holder->view->getCabinetV2().refreshView();
    return holder;
}

} // namespace Screenshots
