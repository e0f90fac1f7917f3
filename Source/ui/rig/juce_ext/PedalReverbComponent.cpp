/*
 * Builds the reverb face from a description and adds one knob that the description does not cover.
 * The base handles the described controls, while this class carries the algorithm knob's value to
 * and from the program's metadata. refreshView moves the knob silently from the stored name, and a
 * user's move goes through sliderValueChanged to algorithmKnobChanged, which stores the name.
 */
#include "Source/ui/rig/juce_ext/PedalReverbComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/processor/HostParameterTable.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/ui/rig/juce_ext/EffectPedalViews.h"

namespace
{
namespace hp = RigvaleHostParameters;

PedalDescription describeReverb()
{
    // Shared by the knobs that read as whole percentages: position 0.25 shows 25.
    const PedalValueText percent = PedalValueText::mapped(0.0f, 100.0f, 0, "%");
    PedalDescription face;
    face.background = "PedalReverb.png";
    face.statusParameter = hp::reverbStatus;
    face.led.centre = { 0, 33 };
    // The toggle comes first, so it is control 0 and the knobs start at 1.
    face.controls = { metalToggle(hp::reverbPosition, { -2, 69 }),
                      pedalKnob(hp::reverbWetLevel, percent, -128, 62),
                      pedalKnob(hp::reverbDryLevel, percent, -65, 62),
                      pedalKnob(hp::reverbPreDelay, PedalValueText::mapped(0.0f, 200.0f, 0, "ms"), 65, 62),
                      pedalKnob(hp::reverbTime, percent, 130, 62),
                      pedalKnob(hp::reverbModDepth, percent, -128, 179),
                      pedalKnob(hp::reverbModRate, PedalValueText::mapped(0.1f, 10.0f, 1, "Hz"), -65, 179),
                      pedalKnob(hp::reverbHpf, PedalValueText::mapped(20.0f, 1000.0f, 0, "Hz"), 65, 179),
                      pedalKnob(hp::reverbLpf, PedalValueText::mapped(1.0f, 22.05f, 1, "KHz"), 130, 179) };
    return face;
}
} // namespace

PedalReverbComponent::PedalReverbComponent(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name)
    : PedalView(processor, name, describeReverb())
{
    algorithmKnob = std::make_unique<FilmStripKnob>(RigvaleResourceLoader::getImage("KnobPedal2StepsV2.png"), 2, false, juce::String());
    // A short drag flips the knob between its two steps.
    algorithmKnob->setMouseDragSensitivity(40);
    addKnob(algorithmKnob.get(), -1);
    // The common face laid itself out before this face could place its own control.
    layoutComponents();
}

PedalReverbComponent::~PedalReverbComponent() = default;

void PedalReverbComponent::refreshView()
{
    PedalView::refreshView();
    const auto& keys = RigvaleProcessorKeys::get();
    const Ostrum::Variant& stored = application.getProgramMetadata(keys.reverbAlgorithm);
    // A stored value that is not a string is treated like no name, which puts the knob at 0.
    const Ostrum::String name = stored.isString() ? stored.getString() : Ostrum::String();
    // The knob is set without notification, so a refresh does not come back through
    // sliderValueChanged and record an undo step.
    if (name.isEmpty() || name == keys.longPlate)
        algorithmKnob->setValue(0.0, juce::dontSendNotification);
    else if (name == keys.hall)
        algorithmKnob->setValue(1.0, juce::dontSendNotification);
}

void PedalReverbComponent::layoutComponents()
{
    PedalView::layoutComponents();
    // The base's first layout runs before algorithmKnob exists, but a virtual call made there
    // stays in the base class, so the pointer is set whenever this line runs.
    if (resizeHelper != nullptr && resizeHelper->getDesignWidth() > 0)
        placeControl(*algorithmKnob, { 1, 121 }, 0.26f);
}

void PedalReverbComponent::sliderValueChanged(juce::Slider* slider)
{
    if (slider == algorithmKnob.get())
        algorithmKnobChanged();
}

void PedalReverbComponent::algorithmKnobChanged()
{
    // Doubling and truncating splits the range at one half: 0.49 gives 0 and 0.5 gives 1. The top
    // value 1.0 gives 2, which the minimum brings back to 1.
    const int index = std::min(static_cast<int>(algorithmKnob->getValue() * 2.0), 1);
    const auto& keys = RigvaleProcessorKeys::get();
    const Ostrum::String& name = index == 1 ? keys.hall : keys.longPlate;
    const Ostrum::Variant& stored = application.getProgramMetadata(keys.reverbAlgorithm);
    // Only a stored string can match. With nothing stored, a move that stays below one half still
    // writes the long plate's name.
    if (stored.isString() && stored.getString() == name)
        return;
    application.setProgramMetadataUndoable(keys.reverbAlgorithm, Ostrum::Variant::fromString(name));
}
