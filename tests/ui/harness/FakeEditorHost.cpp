#include "tests/ui/harness/FakeEditorHost.h"

#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"

#include "framework/core/juce_ext/JuceString.h"

namespace UiHarness
{

FakeEditorHost::FakeEditorHost(FakeRigProcessor& p) : processor(p)
{
    auto put = [&p](const char* key, const Ostrum::Variant& value) { p.putSessionMetadata(Ostrum::String::fromUTF8(key), value); };
    // The float is widened on purpose of type: the stored double is about 0.930000007, so
    // comparing it with the double 0.93 fails.
    put("GUIScalingFactor", Ostrum::Variant::fromDouble(static_cast<double>(0.93f)));
    put("InputLevel", Ostrum::Variant::fromDouble(0.5));
    for (const char* lock : { "SectionLockStomps", "SectionLockEq", "SectionLockEffects", "MiniTunerStatus", "TunerMute" })
        put(lock, Ostrum::Variant::fromBool(false));
    put("LockedRouting", Ostrum::Variant::fromString(Ostrum::String::fromUTF8("LockedRoutingNone")));
}

void FakeEditorHost::loadTraceIntoSlot(const Ostrum::String& bank, const Ostrum::String& trace, int slot)
{
    loadedTraces.add(Ostrum::juce_ext::toJuceString(bank) + "/" + Ostrum::juce_ext::toJuceString(trace) + "@" + juce::String(slot));
}

bool FakeEditorHost::isPackUnusable(const Ostrum::String& packName) const
{
    // Every pack is unusable until a test adds its name to usablePacks.
    return !usablePacks.contains(Ostrum::juce_ext::toJuceString(packName));
}

bool FakeEditorHost::syncEditorPageIndex()
{
    const RigvaleProfilerAudioProcessorEditor* editor = getOpenEditor();
    if (editor == nullptr)
        return false;
    // The tuner view does not replace the page index, so the page shown before it is kept; the
    // call still returns true.
    if (editor->getCurrentView() != RigvaleProfilerAudioProcessorEditor::tunerView)
        pageIndex = editor->getCurrentView();
    return true;
}

} // namespace UiHarness
