// The sidebar's program tree as the user presets manager shows it: a library of folders with the
// current preset marked, a modified and an unwritten preset, an open and an empty folder, on the
// sidebar's browser panel.

#include "tools/screenshots/Previews.h"

#include "Source/ui/browsers/juce_ext/ProgramManagerComponent.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/ProgramLibrary.h"

namespace Screenshots
{
namespace
{
Ostrum::String text(const char* s) { return Ostrum::String::fromUTF8(s); }

class PreviewManager : public RigvaleBrowsers::ProgramManagerComponent
{
public:
    PreviewManager(UiHarness::FakeRigProcessor& processor, Ostrum::ProgramBankAggregator& programs)
        : ProgramManagerComponent(processor, &programs, juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName(), "rvup",
                                  "Preset", {})
    {
    }
    // Left empty so that a load request arriving here changes neither the processor nor the states
    // set up for the picture.
    void loadProgram(int, int) override {}
};

class ProgramTreePreview : public juce::Component
{
public:
    // The library's names are picked for awkward cases: "Glass 10" comes before "glass 2" in a
    // plain character comparison but after it in a case-blind numeric one, as do "b10" and "B2",
    // and "Default" names both a folder and presets in two folders.
    explicit ProgramTreePreview(bool dark)
        : darkTheme(dark)
        , library({ { "Clean Dodar", { "Glass 10", "glass 2", "Chime", "Sparkle" } },
                    { "Rock", { "Lead 10", "lead 2", "Crunch Rhythm", "A very long preset name that does not fit the sidebar" } },
                    { "Ambient", { "Swell" } },
                    { "Empty", {} },
                    { "b10", { "Default", "Fuzz" } },
                    { "B2", { "Drive" } },
                    { "Default", { "Default" } } })
    {
        Ostrum::ProgramBankAggregator& aggregator = library.aggregator;
        // The lookups here are used unchecked, so each name must match the library's list above
        // exactly.
        Ostrum::ProgramBank& rock = aggregator.banks[aggregator.indexOfBank(text("Rock"))];
        aggregator.defaultBankIndex = aggregator.indexOfBank(text("Rock"));
        rock.currentIndex = rock.indexOfProgram(text("lead 2"));
        rock.getProgram(rock.currentIndex)->setValue(0, 0.9f); // modified
        rock.getProgram(rock.indexOfProgram(text("Crunch Rhythm")))->unsaved = true;

        manager = std::make_unique<PreviewManager>(processor, library.aggregator);
        manager->updateTheme(dark);
        manager->setVisible(true);
        addAndMakeVisible(*manager);
        setSize(RigvaleBrowsers::ProgramManagerComponent::designWidth, RigvaleBrowsers::ProgramManagerComponent::designHeight);
        // There is no resized() override, so the bounds are set once, after setSize has given this
        // component its area.
        manager->setBounds(getLocalBounds());
        // A program index of -1 addresses the folder's own row.
        manager->getTree().findItem(aggregator.indexOfBank(text("Clean Dodar")), -1)->setOpen(true);
        // The selected row differs from the current preset, "lead 2", so both marks appear in one
        // picture.
        manager->getTree().findItem(aggregator.indexOfBank(text("Rock")), rock.indexOfProgram(text("Lead 10")))->setSelected(true, true);
        manager->refreshView();
        // The tree lays its rows out on its asynchronous update; a picture is taken at once.
        UiHarness::dispatchPendingMessages();
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(darkTheme ? 0xff2f2f2f : 0xffdddcdc)); }

private:
    bool darkTheme;
    UiHarness::ProgramLibrary library;
    UiHarness::FakeRigProcessor processor;
    // Declared last so that it is destroyed first, while the library and processor it was given
    // still exist.
    std::unique_ptr<PreviewManager> manager;
};
} // namespace

std::unique_ptr<juce::Component> programTree(bool dark) { return std::make_unique<ProgramTreePreview>(dark); }

} // namespace Screenshots
