// The capture wizard window for the screenshot tool, on the harness's wizard bench: the step
// indicator, the page and the footer as the editor shows them.

#include "tools/screenshots/Previews.h"

#include "Source/ui/capture/juce_ext/NeuralMimeonComponent.h"
#include "tests/ui/harness/CaptureWizardBench.h"

namespace Screenshots
{
namespace
{
// The bench outlives the wizard that uses it.
class WizardBoard : public juce::Component
{
public:
    explicit WizardBoard(bool editing)
    {
        setSize(NeuralMimeonComponent::designWidth, NeuralMimeonComponent::designHeight);
        wizard = std::make_unique<NeuralMimeonComponent>(bench);
        wizard->setBounds(getLocalBounds());
        addAndMakeVisible(*wizard);
        if (editing)
        {
            bench.storeTrace();
            wizard->editSavedTrace(bench.cleansIndex(), bench.leadIndex());
            wizard->goToPage(1);
        }
        else
        {
            bench.bench.importRecording("good.wav");
            bench.bench.setMetadata("TraceType", "Amp");
            wizard->goToPage(1);
        }
        wizard->refreshView();
    }
    ~WizardBoard() override
    {
        if (wizard->isCurrentlyModal())
            wizard->exitModalState(0);
        wizard.reset();
    }

private:
    UiHarness::CaptureWizardBench bench;
    std::unique_ptr<NeuralMimeonComponent> wizard;
};
} // namespace

std::unique_ptr<juce::Component> captureWizard(bool editing) { return std::make_unique<WizardBoard>(editing); }

} // namespace Screenshots
