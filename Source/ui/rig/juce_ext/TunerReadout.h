#pragma once

// What the tuner page and the footer's mini tuner read alike from the tuner unit: the note's
// name, the needle's smoothing step (whose state is the unit's, so both views advance the same
// filter), and the seven-segment display typeface.

#include "Source/effects/GuitarTuner.h"

#include <juce_graphics/juce_graphics.h>

/** 0 "A", 1 "A#", ... 11 "G#"; any other index "Error". */
juce::String tunerNoteName(int index);

/** The name index of the note the unit detects now: the note range of the detected frequency
    mod 12 (the ranges start at an A). The unit's table already follows the calibration, so the
    detected frequency is looked up as it is. */
int detectedNoteNameIndex(const Ostrum::GuitarTuner& tuner);

/** One smoothing step of the needle: the unit's state moves towards the position in the note. */
double advanceTunerNeedle(Ostrum::GuitarTuner& tuner);

/** In tune: 0.46 <= position <= 0.54, both bounds included. */
bool isNeedleInTune(double position);

/** The seven-segment display face with its sharp sign, made once for the process. */
juce::Typeface::Ptr getDisplayTypeface();
