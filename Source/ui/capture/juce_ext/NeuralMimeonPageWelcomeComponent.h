#pragma once

// The first page of the capture wizard: the greeting and the choice of the trace type, which
// decides how the capture is later played. The type lives in the current trace's metadata and is
// re-read each time the page shows; the page explains each type and shows its routing diagram.

#include "Source/ui/capture/juce_ext/NeuralMimeonGraphicComponent.h"
#include "Source/ui/capture/juce_ext/NeuralMimeonPageBase.h"

#include <array>
#include <functional>
#include <memory>

class NeuralMimeonPageWelcomeComponent : public NeuralMimeonPageBase
{
public:
    static constexpr int typeCount = 5;

    /** One trace type, in list order. */
    struct TraceTypeInfo
    {
        const char* value; ///< the "TraceType" metadata value
        const char* buttonName;
        const char* icon;
        const char* label;
        const char* diagramTitle;
        const char* diagramImage;
        int x; ///< the button's design centre (the Amp type in the middle)
    };
    static const std::array<TraceTypeInfo, typeCount>& traceTypes();

    NeuralMimeonPageWelcomeComponent(Ostrum::juce_ext::AudioApplication& processor, NeuralTraceManager& traceManager, int mode);
    ~NeuralMimeonPageWelcomeComponent() override;

    void paint(juce::Graphics& g) override;
    void layoutComponents() override;
    void visibilityUpdated() override;
    bool canProceed() override;
    void resetPage() override {}
    void buttonClicked(juce::Button* button) override;

    /** Starts the match job with its progress title (set by the wizard). */
    std::function<void(const juce::String&)> onRunMatchJob;

    juce::DrawableButton& getTypeButton(int i) { return *typeButtons[static_cast<size_t>(i)]; }
    AutoResizableLabel& getTypeLabel(int i) { return *typeLabels[static_cast<size_t>(i)]; }
    juce::TextEditor& getDescription() noexcept { return descriptionEditor; }
    juce::TextButton& getHardwareSetupButton() noexcept { return hardwareSetupButton; }
    NeuralMimeonGraphicComponent& getRoutingDiagram() noexcept { return *routingDiagram; }
    AutoResizableLabel& getWelcomeText() noexcept { return *welcomeTextLabel; }
    AutoResizableLabel& getNoteLabel() noexcept { return *noteLabel; }

private:
    int typeOfTrace() const;
    void colourTypeLabels(int selected);
    void updateDescription();
    void showRoutingDiagram();

    std::unique_ptr<AutoResizableLabel> titleLabel, welcomeTextLabel, selectTypeLabel;
    std::array<std::unique_ptr<juce::DrawableButton>, typeCount> typeButtons;
    std::array<std::unique_ptr<AutoResizableLabel>, typeCount> typeLabels;
    juce::TextEditor descriptionEditor;
    juce::TextButton hardwareSetupButton;
    std::unique_ptr<NeuralMimeonGraphicComponent> routingDiagram;
    std::unique_ptr<AutoResizableLabel> noteLabel;
    // The type whose button was last turned on: clicking the button that is already on must not
    // write the generic tonestack over a chosen one.
    int selectedType = -1;
};
