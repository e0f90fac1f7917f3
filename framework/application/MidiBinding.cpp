#include "framework/application/MidiBinding.h"

namespace Ostrum
{

namespace
{
struct ActionName
{
    int32_t code;
    const char* name;
};

constexpr ActionName actionNames[] = {
    { PresetNext, "Preset - Next" },
    { PresetPrevious, "Preset - Previous" },
    { PresetUserSelected, "Preset - User selected" },
    { TunerShowHide, "Tuner - Show/Hide" },
    { TapTempo, "Tap Tempo" },
};
} // namespace

int32_t globalMidiActionForName(const String& name)
{
    for (const ActionName& action : actionNames)
        if (name == String::fromUTF8(action.name))
            return action.code;
    return -1;
}

String globalMidiActionName(int32_t action)
{
    for (const ActionName& entry : actionNames)
        if (entry.code == action)
            return String::fromUTF8(entry.name);
    return String();
}

void MidiBindingChangeListener::programBindingChanged(MidiLearnHandler&, const MidiBinding&, int32_t) {}

void MidiBindingChangeListener::globalBindingChanged(MidiLearnHandler&, const MidiBinding&, int32_t) {}

void MidiBindingChangeListener::globalBindingsSaveFailed(MidiLearnHandler&, const Result&) {}

MidiBindingChangeBroadcaster::~MidiBindingChangeBroadcaster() = default;

void MidiBindingChangeBroadcaster::addListener(MidiBindingChangeListener* listener)
{
    if (listener != nullptr)
        listeners.add(listener);
}

void MidiBindingChangeBroadcaster::removeListener(MidiBindingChangeListener* listener) { listeners.removeFirstMatchingValue(listener); }

} // namespace Ostrum

void MidiLearnListener::midiLearnRequested(const MidiLearnRequest&) {}
