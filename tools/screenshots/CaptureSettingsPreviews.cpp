// The capture wizard's settings page for the screenshot tool: a trace with its cabinet (the
// eight amplifier knobs, a branded tone stack, the microphone moved off centre, a value label
// showing), an amplifier trace whose tone stack has no middle control, and a stomp trace (five
// knobs).

#include "tools/screenshots/CaptureBoard.h"
#include "tools/screenshots/Previews.h"

#include "Source/ui/capture/juce_ext/NeuralMimeonPageSettingsComponent.h"

namespace Screenshots
{

std::unique_ptr<juce::Component> captureSettingsPage(bool dark, const juce::String& which)
{
    auto board = std::make_unique<CaptureBoard>(dark);
    NeuralTraceManager& manager = *board->bench.manager;
    const auto put = [&board](const char* key, const char* value) { board->bench.setMetadata(key, value); };
    // Amplifier knobs, cabinet knobs and the microphone, as a user might leave them.
    const float values[15] = { 0.7f, 0.55f, 0.6f, 0.35f, 0.65f, 0.4f, 0.5f, 0.45f, 0.36f, 0.3f, 0.4f, 0.25f, 0.3f, 0.2f, 0.8f };
    for (int i = 0; i < 15; ++i)
        manager.currentTrace.setValue(i, values[i]);
    if (which == "stomp")
    {
        put("TraceType", "Stomp");
        put("TonestackModel", "TonestackModelGenericStomp");
    }
    else if (which == "amp")
    {
        put("TraceType", "Amp");
        put("TonestackModel", "TonestackModelOrangeRockerverbClean");
    }
    else
    {
        put("TraceType", "Stomp + Amp + Cab");
        put("TonestackModel", "TonestackModelJCM800");
    }
    auto page = std::make_unique<NeuralMimeonPageSettingsComponent>(board->bench.processor, manager,
                                                                    NeuralMimeonPageSettingsComponent::PreviewMetadata{}, 0);
    auto* settings = page.get();
    board->place(std::move(page));
    // The value label shows itself while its knob is dragged.
    if (which == "cabinet")
        settings->getValueLabel(NeuralMimeonPageSettingsComponent::gainKnob)
            .sliderDragStarted(&settings->getKnob(NeuralMimeonPageSettingsComponent::gainKnob));
    return board;
}

} // namespace Screenshots
