// The MIDI settings page on both of its tabs, side by side, over a rig with a realistic set of
// bindings: expression and switch controllers in the global scope, preset steps and tap tempo
// on a foot controller, and a preset's own bindings.

#include "tools/screenshots/Previews.h"

#include "Source/ui/shell/juce_ext/MidiSettingsComponent.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "framework/application/MidiLearnHandler.h"
#include "framework/core/JSON.h"
#include "tests/ui/harness/FakeRigProcessor.h"

namespace Screenshots
{
namespace
{
class MidiSettingsBoard : public juce::Component
{
public:
    explicit MidiSettingsBoard(bool dark)
    {
        RigvaleLookAndFeel::getInstance().setTheme(dark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName);
        auto& handler = *processor.getMidiLearnHandler();
        using Ostrum::MidiBinding;
        // The binding carries scope, target, range and tap; the controller's kind and number come
        // only with the message. The handler therefore has to be armed before the message is fed
        // to it. The number is cast to eight bits, so keep it within 0 to 255.
        const auto bind = [&handler](int32_t scope, int32_t target, int32_t kind, int number, float min, float max, bool tap,
                                     const char* data) {
            MidiBinding b;
            b.scope = scope;
            b.target = target;
            b.min = min;
            b.max = max;
            b.tap = tap;
            if (data != nullptr)
                Ostrum::JSON::parse(Ostrum::String::fromUTF8(data), b.data);
            handler.armLearn(b, MidiBinding());
            handler.handleLearnMessage({ kind, static_cast<uint8_t>(number) });
        };
        const int g = MidiBinding::ScopeGlobal;
        const int p = MidiBinding::ScopeProgram;
        // No two rows, in either scope, share a kind and number, so each binding has a controller
        // of its own. Keep that when adding rows.
        bind(g, 12, 0, 7, 0.0f, 1.0f, false, nullptr);
        bind(g, 2, 0, 11, 0.1f, 0.9f, false, nullptr);
        bind(g, 13, 0, 20, 0.0f, 1.0f, true, nullptr);
        bind(g, 9, 1, 12, 0.0f, 1.0f, false, nullptr);
        bind(g, 14, 0, 21, 0.25f, 0.75f, false, nullptr);
        bind(g, Ostrum::PresetNext, 0, 80, 0.0f, 1.0f, false, nullptr);
        bind(g, Ostrum::TapTempo, 0, 64, 0.0f, 1.0f, true, nullptr);
        bind(g, Ostrum::PresetUserSelected, 1, 5, 0.0f, 1.0f, false, R"({"Bank":"Default","Preset":"Clean"})");
        bind(g, Ostrum::TunerShowHide, 0, 69, 0.0f, 1.0f, false, nullptr);
        bind(p, 3, 0, 1, 0.0f, 0.8f, false, nullptr);
        bind(p, 16, 0, 4, 0.2f, 1.0f, false, nullptr);
        bind(p, 11, 1, 30, 0.0f, 1.0f, false, nullptr);
        bind(p, 21, 0, 22, 0.0f, 1.0f, false, nullptr);

        globalSlot = 0;
        presetSlot = 1;
        globalView = std::make_unique<MidiSettingsComponent>(processor, globalSlot);
        presetView = std::make_unique<MidiSettingsComponent>(processor, presetSlot);
        addAndMakeVisible(*globalView);
        addAndMakeVisible(*presetView);
        globalView->refreshTables();
        presetView->refreshTables();
        // This calls resized(), which uses both pages without a null check, so they must exist by
        // now. The width is 980 + 8 + 980 = 1968.
        setSize(980 * 2 + 8, 637);
    }

    void resized() override
    {
        globalView->setTopLeftPosition(0, 0);
        presetView->setTopLeftPosition(980 + 8, 0);
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::dimgrey); }

private:
    // Members are destroyed in reverse order, so the pages go before the slots and the processor
    // they were built on. Keep the processor first.
    UiHarness::FakeRigProcessor processor;
    juce::var globalSlot;
    juce::var presetSlot;
    std::unique_ptr<MidiSettingsComponent> globalView;
    std::unique_ptr<MidiSettingsComponent> presetView;
};
} // namespace

std::unique_ptr<juce::Component> midiSettingsBoard(bool dark) { return std::make_unique<MidiSettingsBoard>(dark); }

} // namespace Screenshots
