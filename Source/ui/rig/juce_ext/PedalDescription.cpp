#include "Source/ui/rig/juce_ext/PedalDescription.h"

PedalControlSpec pedalKnob(int parameter, PedalValueText text, int dx, int y, float scale)
{
    PedalControlSpec knob;
    knob.parameter = parameter;
    knob.text = text;
    knob.scale = scale;
    knob.centre = { dx, y };
    // A knob's read-out sits 35 design units above its centre.
    knob.labelCentre = { dx, y - 35 };
    return knob;
}
