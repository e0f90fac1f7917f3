#pragma once
// What the MIDI settings page's tests share: finding its children, a line of what it shows,
// bindings learned through the handler, and a fixture with a fake processor and desktop.
#include "Source/ui/shell/juce_ext/MidiSettingsComponent.h"
#include "tests/ui/harness/FakeDesktopServices.h"
#include "tests/ui/harness/FakeRigProcessor.h"

#include "framework/application/MidiLearnHandler.h"

#include <gtest/gtest.h>

namespace MidiSettingsKit
{
using Ostrum::MidiBinding;
using UiHarness::FakeDesktopServices;
using UiHarness::FakeRigProcessor;

template <typename T>
inline T* child(juce::Component& view, const juce::String& name)
{
    for (auto* c : view.getChildren())
        if (auto* typed = dynamic_cast<T*>(c); typed != nullptr && (c->getName() == name || c->getTitle() == name))
            return typed;
    for (auto* c : view.getChildren())
        if (auto* b = dynamic_cast<juce::Button*>(c); b != nullptr && b->getButtonText() == name)
            if (auto* typed = dynamic_cast<T*>(c))
                return typed;
    return nullptr;
}

/** "G1 F1 P0 I1 E1 H0 accent-global" style line of what the view shows. */
inline juce::String shown(MidiSettingsComponent& view)
{
    juce::String line;
    int tables = 0;
    for (auto* c : view.getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*>(c))
        {
            line << b->getButtonText().substring(0, 1) << (b->isVisible() ? "1" : "0");
            if (b->findColour(juce::TextButton::buttonColourId) == MidiSettingsComponent::tabAccent)
                line << "*";
            line << " ";
        }
        else if (dynamic_cast<MidiSettingsTable*>(c) != nullptr)
            line << "T" << tables++ << (c->isVisible() ? "1 " : "0 ");
        else if (dynamic_cast<juce::Label*>(c) != nullptr)
            line << "hint" << (c->isVisible() ? "1" : "0");
    }
    return line;
}

inline void learn(Ostrum::MidiLearnHandler& handler, int32_t scope, int32_t target, int32_t kind, int number)
{
    MidiBinding b;
    b.scope = scope;
    b.target = target;
    handler.armLearn(b, MidiBinding());
    handler.handleLearnMessage({ kind, static_cast<uint8_t>(number) });
}

struct MidiSettingsFixture : testing::Test
{
    FakeDesktopServices::Installed desktop;
    FakeRigProcessor processor;
    Ostrum::MidiLearnHandler& handler = *processor.getMidiLearnHandler();
    juce::File folder = juce::File::createTempFile("midi-view");
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }
};
} // namespace MidiSettingsKit
