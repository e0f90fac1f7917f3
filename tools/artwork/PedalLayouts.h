#pragma once

// Where the controls of each pedal face sit, in the face's design units, and what is printed
// beside them. The faces are drawn around these places (names under the knobs, scales beside the
// switches), and the previews of the screenshot tool put the strips on them, as the pedal views
// do: every control centred on its point at its frame size times its scale.

#include "tools/artwork/Style.h"

#include <vector>

namespace Artwork
{

enum class ControlKind
{
    knob,       // a film-strip knob; name printed under it
    footswitch, // the stomp switch
    led,        // the status LED
    toggle,     // a bat toggle; its two labels either side
    fader,      // an equaliser fader; its slot and scale are printed
    treadle,    // the rocker of the volume and wah pedals
    display     // a window for the trace name
};

struct ControlSpot
{
    ControlKind kind;
    const char* strip; // the film strip's entry name (none for a display)
    int frames;
    float dx; // centre x relative to the face's centre column c (or a), in design units
    float y;  // centre y in design units
    float scale;
    const char* name = ""; // printed under a knob or fader; above a toggle
    const char* low = "";  // a toggle's off label, a stepped knob's first label
    const char* high = ""; // its on label, a stepped knob's last label
};

struct PedalLayout
{
    const char* entry; // the background's entry name
    const char* title;
    const char* subtitle;
    int designWidth;
    int designHeight;
    float designScale; // 0.35, or 0.285 for the treadle pedals
    Finish finish;
    std::vector<ControlSpot> controls;
};

/** Every pedal face of the stomp rack, the effects rack and the capture stomp. */
const std::vector<PedalLayout>& pedalLayouts();

} // namespace Artwork
