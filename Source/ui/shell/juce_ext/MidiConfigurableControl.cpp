/*
 * Adds the two learn items to a control's menu once and turns a chosen item into a
 * MidiLearnRequest for the listener, with scope 0 for preset and 1 for global.
 */
#include "Source/ui/shell/juce_ext/MidiConfigurableControl.h"

MidiConfigurableControl::MidiConfigurableControl() { menuTrigger = juce::ModifierKeys::rightButtonModifier; }

MidiConfigurableControl::~MidiConfigurableControl() = default;

void MidiConfigurableControl::setMidiLearnTarget(MidiLearnListener* listener, const MidiLearnTarget& target)
{
    if (!learnItemsAdded)
    {
        learnItemsAdded = true;
        const juce::WeakReference<MidiConfigurableControl> self(this);
        addSeparator();
        addMenuItem(learnPresetText, [self] {
            if (self != nullptr)
                self->requestMidiLearn(0);
        });
        addMenuItem(learnGlobalText, [self] {
            if (self != nullptr)
                self->requestMidiLearn(1);
        });
        addSeparator();
    }
    // The menu items read these members when they are chosen, so a new target takes effect without
    // new items.
    learnListener = listener;
    learnTarget = target;
}

void MidiConfigurableControl::requestMidiLearn(int32_t scope)
{
    if (learnListener == nullptr || learnTarget.index < 0)
        return;
    MidiLearnRequest request;
    request.scope = scope;
    request.target = learnTarget.index;
    request.min = learnTarget.min;
    request.max = learnTarget.max;
    request.data = learnTarget.data;
    request.tap = learnTarget.tap;
    learnListener->midiLearnRequested(request);
}

MenuStateProvider* getGlobalOnlyMidiLearnMenuState()
{
    // Items are recognised by their text, so this test and setMidiLearnTarget must share the same
    // constant.
    static MenuStateProvider provider{ [](int, const juce::String& text) { return text != MidiConfigurableControl::learnPresetText; }, {} };
    return &provider;
}
