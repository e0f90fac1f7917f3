#pragma once

// The rig's vocabulary as the harness sees it: its 180 host parameters (index, identifier, range,
// default) and the keys of its program metadata. This file is the one place of the harness that
// knows where the rig keeps that table, so views and tests name parameters ("Comp Status")
// instead of numbers.

#include "framework/application/units/Program.h"

#include <juce_core/juce_core.h>

namespace UiHarness
{

struct RigParameter
{
    int index;
    juce::String id;          // the parameter's identifier: its name in presets and to views
    juce::String displayName; // what a host shows ("UNUSED 17" for the placeholders)
    float min;
    float max;
    float defaultValue; // normalised
    juce::String unit;
    int decimals;
    bool meta;
};

/** The number of host parameters (180). */
int rigParameterCount();

/** The parameter of a host index (0 to count - 1). */
const RigParameter& rigParameter(int index);

/** The host index of a parameter identifier, or -1 when the rig has none of that name. */
int rigParameterIndex(const juce::String& id);

/** A program holding the rig's host parameters (declared as the processor declares them, with
    the framework's default value texts) and its program metadata keys with their defaults. */
Ostrum::Program makeRigDefaultProgram();

/** The program metadata key under which programs carry their own MIDI bindings. */
Ostrum::String rigMidiBindingsKey();

} // namespace UiHarness
