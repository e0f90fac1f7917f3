#pragma once

// A picture with a title in a rounded panel above the capture wizard, with everything behind it
// dimmed, until the user closes it (its button or Escape). The dimmer is not a child of the
// overlay: while the overlay shows, it covers the host component the caller names.

#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <memory>

class NeuralMimeonGraphicComponent : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    /** Black at half opacity over its whole area; clicks on it go nowhere. */
    class BackgroundDimmer : public juce::Component
    {
    public:
        void paint(juce::Graphics& g) override;
    };

    NeuralMimeonGraphicComponent(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name);
    ~NeuralMimeonGraphicComponent() override;

    /** Shows the picture and title; host (may be null) is the component the dimmer covers. A
        second call while showing only replaces the picture and title. */
    void show(const juce::Image& picture, const juce::String& title, juce::Component* host);

    void paint(juce::Graphics& g) override;
    void layoutComponents() override;
    void visibilityUpdated() override;
    void buttonClicked(juce::Button* button) override;

    BackgroundDimmer& getDimmer() noexcept { return dimmer; }
    juce::DrawableButton& getCloseButton() noexcept { return closeButton; }
    AutoResizableLabel& getTitleLabel() noexcept { return *titleLabel; }
    const juce::Image& getImage() const noexcept { return image; }

    /** Where the picture is drawn inside a page of the given size. */
    juce::Rectangle<float> pictureArea() const;

private:
    BackgroundDimmer dimmer;
    juce::DrawableButton closeButton{ "buttonClose", juce::DrawableButton::ImageFitted };
    std::unique_ptr<AutoResizableLabel> titleLabel;
    juce::Image image;
    juce::Component* host = nullptr;
};
