// The stomp rack's eleven pedal faces, built on the stand-in processor and refreshed from its
// parameters as the rack refreshes them: knobs at varied positions, every other pedal on, the
// octaver once in each shift mode, and the first read-out of each face shown as a drag shows it.

#include "tools/screenshots/Previews.h"

#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/StompPedalFaces.h"
#include "tools/artwork/Style.h"

namespace Screenshots
{
namespace
{
class StompPedalBoard : public juce::Component
{
public:
    static constexpr int cellWidth = 200, cellHeight = 330, columns = 4;

    explicit StompPedalBoard(bool isDark) : theme(Artwork::Theme::of(isDark))
    {
        // The read-outs take their colours from the product's look when they are built.
        RigvaleLookAndFeel::getInstance().setTheme(isDark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName);
        for (const StompPedal pedal : UiHarness::stompPedals())
        {
            add(pedal);
            if (pedal == StompPedal::octaver)
                add(pedal); // once in each shift mode
        }

        int seed = 3;
        for (size_t k = 0; k < pedals.size(); ++k)
        {
            PedalView& pedal = *pedals[k];
            const PedalDescription& d = pedal.getDescription();
            processor.setHostParameterValueNotifyingHost(d.statusParameter, k % 2 == 0 ? 1.0f : 0.0f);
            for (const PedalControlSpec& spec : d.controls)
                processor.setHostParameterValueNotifyingHost(spec.parameter, static_cast<float>((seed++ * 37 + 11) % 100) / 100.0f);
        }
        // The second octaver in semitone mode (the two share the stand-in's parameters, so the
        // first one is refreshed before the mode changes).
        const int semitoneMode = UiHarness::FakeRigProcessor::indexOf("Octaver Semitone Mode");
        for (size_t k = 0; k < pedals.size(); ++k)
        {
            if (k == 8 || k == 9)
                processor.setHostParameterValueNotifyingHost(semitoneMode, k == 9 ? 1.0f : 0.0f);
            pedals[k]->refreshView();
            showFirstReadOut(*pedals[k]);
        }
        const int rows = (static_cast<int>(pedals.size()) + columns - 1) / columns;
        setSize(columns * cellWidth, rows * cellHeight);
    }

    void paint(juce::Graphics& g) override { g.fillAll(theme.canvas); }

    void resized() override
    {
        for (size_t k = 0; k < pedals.size(); ++k)
        {
            const auto cell = juce::Rectangle<int>(cellWidth, cellHeight)
                                  .withPosition(static_cast<int>(k % columns) * cellWidth, static_cast<int>(k / columns) * cellHeight);
            pedals[k]->setCentrePosition(cell.getCentre());
        }
    }

private:
    void add(StompPedal pedal)
    {
        pedals.push_back(UiHarness::makeStompPedalFace(pedal, processor));
        addAndMakeVisible(*pedals.back());
    }

    /** The first read-out that a visible control has, shown as while its control is dragged. */
    static void showFirstReadOut(PedalView& pedal)
    {
        for (int i = 0; i < pedal.getControlCount(); ++i)
            if (auto* label = pedal.getValueLabel(i); label != nullptr && pedal.getControl(i).isVisible())
            {
                label->sliderValueChanged(pedal.getSlider(i));
                label->setVisible(true);
                return;
            }
    }

    const Artwork::Theme& theme;
    UiHarness::FakeRigProcessor processor;
    std::vector<std::unique_ptr<PedalView>> pedals;
};
} // namespace

std::unique_ptr<juce::Component> stompPedalBoard(bool dark) { return std::make_unique<StompPedalBoard>(dark); }

} // namespace Screenshots
