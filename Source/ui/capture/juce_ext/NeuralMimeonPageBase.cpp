/*
 * Gives the wizard's pages their shared tools: placing children in design coordinates, reading and
 * writing text metadata of the current trace, and raising message boxes. Positions are given in
 * design units and multiplied by one scale taken from the page's width, so a page has to place its
 * children again after its size changes. The boxes do not block, so code that depends on an answer
 * belongs in the callback.
 */
#include "Source/ui/capture/juce_ext/NeuralMimeonPageBase.h"

#include "Source/ui/platform/juce_ext/DesktopServices.h"

#include "framework/core/juce_ext/JuceString.h"

NeuralMimeonPageBase::NeuralMimeonPageBase(Ostrum::juce_ext::AudioApplication& processor, NeuralTraceManager& manager, int mode)
    : AudioApplicationEditor(processor, "NeuralMimeonPageBase"), wizardMode(mode), traceManager(manager)
{
    setDesignSize(designWidth, designHeight);
}

NeuralMimeonPageBase::~NeuralMimeonPageBase() = default;

double NeuralMimeonPageBase::scale() const { return getWidth() / static_cast<double>(designWidth); }

void NeuralMimeonPageBase::placeCentred(juce::Component& child, int width, int height, int x, int y)
{
    // The size is set before the centre, because setCentrePosition works from the current size. On
    // a page 1470 wide the scale is 1.5, so a 400 by 30 child at (490, 20) becomes 600 by 45,
    // centred on (735, 30).
    const double s = scale();
    child.setSize(juce::roundToInt(width * s), juce::roundToInt(height * s));
    moveCentre(child, x, y);
}

void NeuralMimeonPageBase::moveCentre(juce::Component& child, int x, int y)
{
    const double s = scale();
    child.setCentrePosition(juce::roundToInt(x * s), juce::roundToInt(y * s));
}

juce::String NeuralMimeonPageBase::metadataText(Ostrum::TraceVocabulary::TraceKey key) const
{
    return Ostrum::juce_ext::toJuceString(traceManager.currentTrace.metadataValue(Ostrum::TraceVocabulary::traceKey(key)).toString());
}

void NeuralMimeonPageBase::writeMetadata(Ostrum::TraceVocabulary::TraceKey key, const juce::String& value)
{
    traceManager.setTraceMetadata(Ostrum::TraceVocabulary::traceKey(key),
                                  Ostrum::Variant::fromString(Ostrum::String::fromUTF8(value.toRawUTF8())));
}

void NeuralMimeonPageBase::showError(const juce::String& message)
{
    DesktopServices::get().showMessageBox(juce::MessageBoxOptions()
                                              .withTitle(juce::translate("Error"))
                                              .withMessage(juce::translate(message))
                                              .withButton(juce::translate("OK"))
                                              .withAssociatedComponent(getTopLevelComponent()),
                                          nullptr);
}

void NeuralMimeonPageBase::confirm(const juce::String& message, std::function<void(bool ok)> answer)
{
    DesktopServices::get().showMessageBox(
        juce::MessageBoxOptions()
            .withTitle(juce::translate("Warning"))
            .withMessage(juce::translate(message))
            .withButton(juce::translate("OK"))
            .withButton(juce::translate("Cancel"))
            .withAssociatedComponent(getTopLevelComponent()),
        [self = juce::Component::SafePointer<NeuralMimeonPageBase>(this), answer = std::move(answer)](int result) {
            // Result 1 is the first button, "OK"; every other result counts as a refusal. When the
            // page is gone the answer is dropped, since the callback may well refer to it.
            if (self != nullptr)
                answer(result == 1);
        });
}
