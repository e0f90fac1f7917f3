#pragma once

// The devices drawn by the cabinet views, the treadle pedals and the browsers: treadles,
// microphones seen from the side and from the front, the speaker, the loading spinner.

#include "tools/artwork/Canvas.h"

namespace Artwork
{

/** The treadle of the volume or wah pedal seen from above, rocked from heel down (0) to toe
    down (1). */
void drawTreadle(Canvas& canvas, juce::Rectangle<float> r, float position, bool wah);

/** A microphone seen from the side, pointing up at the speaker, tilted by the angle. */
void drawMicrophoneSide(Canvas& canvas, juce::Rectangle<float> r, float degrees);

enum class MicrophoneKind
{
    dynamic,        // a cylindrical dynamic microphone
    largeCondenser, // a large-diaphragm condenser
    ribbon,         // a ribbon microphone
    broadcast,      // a large dynamic with an elongated slotted head
    pencil,         // a small-diaphragm condenser
    kick            // a large dynamic with a round head
};

/** A microphone seen from the speaker's front, its head over the point it aims at and its body
    showing as it turns away from the axis by the angle. */
void drawMicrophoneFront(Canvas& canvas, juce::Rectangle<float> r, MicrophoneKind kind, float degrees);

/** A speaker seen from the front: basket, surround, cone and dust cap. The surround's outer edge
    is at 0.845 of the picture's width. */
void drawSpeaker(Canvas& canvas, juce::Rectangle<float> r);

/** Frame i of an n-frame loading spinner (drawn to be read in reverse order). */
void drawSpinner(Canvas& canvas, juce::Rectangle<float> r, int frame, int frames);

} // namespace Artwork
