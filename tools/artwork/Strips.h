#pragma once

// The sizes of the film strips: one frame's pixel width and height and the number of frames, so
// that the faces printed around a control and the previews that place it agree with the strip.

namespace Artwork
{

struct StripSize
{
    const char* name;
    int width;       // of a frame, in pixels
    int frameHeight; // in pixels
    int frames;
};

/** The strip of that entry name, or null. */
const StripSize* findStrip(const char* name);

/** A frame's width and height in pixels (0 for an unknown strip). */
int stripFramePixels(const char* name);
int stripFrameHeightPixels(const char* name);

/** How far a stepped knob of n positions turns each side of straight up, in degrees. */
float stepSweepDegrees(int positions);

} // namespace Artwork
