#pragma once

// The main editor on the stand-in processor, for the editor's and the footer's tests: the window
// counts as showing off screen, and every page the factory leaves out is a placeholder unless a
// test gives it a counting page.

#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"
#include "tests/ui/harness/FakeEditorHost.h"

#include <memory>

namespace EditorKit
{

inline Ostrum::String str(const char* text) { return Ostrum::String::fromUTF8(text); }

struct Editor
{
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeEditorHost host{ processor };
    std::unique_ptr<RigvaleProfilerAudioProcessorEditor> editor;

    Editor()
    {
        // The stand-in's program names no pack: a usable one, so no browser opens by itself.
        host.usablePacks.add(juce::String());
    }

    RigvaleProfilerAudioProcessorEditor& open(const EditorPageFactory& pages = {})
    {
        editor = nullptr;
        editor = std::make_unique<RigvaleProfilerAudioProcessorEditor>(host, pages);
        editor->showingOffScreen = true;
        return *editor;
    }

    void pump(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            editor->timerCallback();
    }

    FooterComponent& footer() { return editor->getFooter(); }
};

} // namespace EditorKit
