#include "Source/processor/juce_ext/EditorTraceViews.h"

#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/ui/browsers/juce_ext/EditorBrowserPages.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"

#include "framework/application/PluginProperties.h"

std::unique_ptr<RigvaleBrowsers::TracesManagerComponent> makeUnshownTracesManager(RigvaleProfilerAudioProcessor& processor)
{
    return std::make_unique<RigvaleBrowsers::TracesManagerComponent>(
        processor, processor.getTraceManager(), PluginProperties::getUserTracesFolder().getFullPathName(), juce::String());
}

void rebuildEditorTraceBrowser(RigEditorHost& editors)
{
    if (RigvaleProfilerAudioProcessorEditor* editor = editors.getOpenEditor())
        if (auto* browser = dynamic_cast<RigvaleBrowsers::TraceBrowserEditorPage*>(&editor->getTraceBrowser()))
            browser->getView().rebuildTraceData();
}
