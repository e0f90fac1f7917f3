/*
 * Lays a titled picture over the wizard and darkens the rest of a host component while it shows. A
 * call to show stores the picture and the host and turns the overlay visible; visibilityUpdated
 * then attaches the dimmer to that host, or detaches it once the close button or Escape has hidden
 * the overlay. The host is a borrowed pointer that has to outlive its use here, because the
 * destructor also detaches the dimmer from it.
 */
#include "Source/ui/capture/juce_ext/NeuralMimeonGraphicComponent.h"

#include "Source/ui/capture/juce_ext/CapturePageStyle.h"

void NeuralMimeonGraphicComponent::BackgroundDimmer::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0x80000000)); }

NeuralMimeonGraphicComponent::NeuralMimeonGraphicComponent(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name)
    : AudioApplicationEditor(processor, name), titleLabel(CaptureStyle::makeLabel("", "", true, 24.0f, 30.0f))
{
    const auto icon = CaptureStyle::recolouredIcon("IconReset.svg", CaptureStyle::text);
    closeButton.setImages(icon.get());
    closeButton.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    closeButton.setSize(24, 24);
    addButton(&closeButton, -1);
    titleLabel->setSize(400, 30);
    addAndMakeVisible(*titleLabel);
    setOpaque(false);
    setVisible(false);
    setDesignSize(980, 517);
    layoutComponents();
}

NeuralMimeonGraphicComponent::~NeuralMimeonGraphicComponent()
{
    if (host != nullptr)
        host->removeChildComponent(&dimmer);
}

void NeuralMimeonGraphicComponent::show(const juce::Image& picture, const juce::String& title, juce::Component* newHost)
{
    image = picture;
    titleLabel->setText(title, juce::dontSendNotification);
    // Set before setVisible, because visibilityUpdated reads host to decide where the dimmer goes
    // and does nothing when it is null.
    host = newHost;
    setVisible(true);
    repaint();
}

void NeuralMimeonGraphicComponent::visibilityUpdated()
{
    if (host == nullptr)
        return;
    if (isVisible())
    {
        dimmer.setVisible(true);
        host->addChildComponent(dimmer);
        dimmer.toFront(false);
        dimmer.setSize(host->getWidth(), host->getHeight());
        dimmer.setCentrePosition(host->getLocalBounds().getCentre());
        // Raised after the dimmer, so that a parent lying beside the dimmer in the host ends up
        // above it instead of being darkened and blocked.
        if (auto* parent = getParentComponent())
            parent->toFront(true);
    }
    else
        host->removeChildComponent(&dimmer);
}

void NeuralMimeonGraphicComponent::buttonClicked(juce::Button* button)
{
    if (button == &closeButton)
        setVisible(false);
}

juce::Rectangle<float> NeuralMimeonGraphicComponent::pictureArea() const
{
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    return { 0.12f * w, 0.1f * h, 0.76f * w, 0.8f * h };
}

void NeuralMimeonGraphicComponent::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    g.setColour(CaptureStyle::panel);
    g.fillRoundedRectangle(0.1f * w, 0.0f, 0.8f * w, h, CaptureStyle::panelCorner);
    if (image.isValid())
        g.drawImage(image, pictureArea(), juce::RectanglePlacement::centred);
}

void NeuralMimeonGraphicComponent::layoutComponents()
{
    // Only the width sets the scale: at a width of 490 it is 0.5, so the title becomes 200 by 15,
    // centred on (245, 10).
    const double s = getWidth() / 980.0;
    titleLabel->setSize(juce::roundToInt(400 * s), juce::roundToInt(30 * s));
    titleLabel->setCentrePosition(juce::roundToInt(490 * s), juce::roundToInt(20 * s));
    closeButton.setBounds(juce::roundToInt(851 * s), juce::roundToInt(8 * s), juce::roundToInt(24 * s), juce::roundToInt(24 * s));
}
