#pragma once

// The tone stack chooser of the capture settings page: the generic model of the trace's kind,
// a separator, then one sub-menu per brand holding that brand's models of the kind, in menu
// order. Item ids are the models' ids + 1. The brand is only a grouping; nothing of it is stored.

#include <juce_gui_basics/juce_gui_basics.h>

namespace TonestackMenu
{

/** Replaces the box's items (without a change notification) with the models of one kind:
    stomp true for pedal tone circuits, false for amplifier tonestacks. */
void fill(juce::ComboBox& box, bool stomp);

/** The brands in menu order (22). */
const juce::StringArray& brands();

} // namespace TonestackMenu
