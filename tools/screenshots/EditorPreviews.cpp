// The product's editor window for the screenshot tool, on the harness's stand-in processor with
// the rig's pages that exist and the editor's placeholders for the others.

#include "tools/screenshots/PreviewAmpServices.h"
#include "tools/screenshots/Previews.h"

#include "Source/ui/rig/juce_ext/RigEditorPages.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"
#include "tests/ui/harness/FakeEditorHost.h"

namespace Screenshots
{
namespace
{
class EditorHolder : public juce::Component
{
public:
    EditorHolder(bool dark, int view, bool browser)
    {
        RigvaleLookAndFeel::getInstance().setTheme(dark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName);
        tuner = std::make_unique<Ostrum::GuitarTuner>(Ostrum::String::fromUTF8("Guitar Tuner"), 44100.0f);
        // The stand-in's program names no pack: counted as a usable one, the window opens without
        // the preset browser unless the view asks for it.
        host.usablePacks.add(juce::String());
        host.values.slots[EditorStateValues::currentView] = view;
        host.values.slots[EditorStateValues::presetBrowserOpen] = browser;
        host.inputLevels = { 0.3f, 0.24f };
        host.outputLevels = { 0.12f, 0.1f };
        editor = std::make_unique<RigvaleProfilerAudioProcessorEditor>(
            host, rigEditorPages(processor, RigPageSources{ *tuner, [] { return std::make_unique<PreviewServices>(); } }));
        editor->showingOffScreen = true;
        editor->setSize(RigvaleProfilerAudioProcessorEditor::designWidth, RigvaleProfilerAudioProcessorEditor::designHeight);
        editor->refreshView();
        addAndMakeVisible(*editor);
        setSize(editor->getWidth(), editor->getHeight());
    }

    ~EditorHolder() override { editor = nullptr; }

private:
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeEditorHost host{ processor };
    std::unique_ptr<Ostrum::GuitarTuner> tuner;
    std::unique_ptr<RigvaleProfilerAudioProcessorEditor> editor;
};
} // namespace

std::unique_ptr<juce::Component> editorWindow(bool dark, int view, bool presetBrowserOpen)
{
    return std::make_unique<EditorHolder>(dark, view, presetBrowserOpen);
}

} // namespace Screenshots
