/*
 * Turns the tuner unit's readings into what the views show: a frequency becomes a note index and
 * then a name, and a needle position becomes in tune or not.
 */
#include "Source/ui/rig/juce_ext/TunerReadout.h"

#include "Source/ui/rig/juce_ext/SevenSegmentTypeface.h"

juce::String tunerNoteName(int index)
{
    static const char* const names[] = { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" };
    return index >= 0 && index < 12 ? juce::String(names[index]) : juce::String("Error");
}

int detectedNoteNameIndex(const Ostrum::GuitarTuner& tuner)
{
    const auto frequency = static_cast<float>(tuner.getDetectedFrequency());
    const int note = tuner.getTuner().getNoteIndex(frequency);
    // Index 25 gives 25 % 12 = 1, "A#". An index outside the table gives 0, so it reads "A" rather
    // than "Error".
    return note >= 0 && note < Ostrum::Tuner<double>::noteCount ? note % 12 : 0;
}

double advanceTunerNeedle(Ostrum::GuitarTuner& tuner) { return tuner.advanceNeedle(); }

bool isNeedleInTune(double position) { return position >= 0.46 && position <= 0.54; }

juce::Typeface::Ptr getDisplayTypeface()
{
    static const juce::Typeface::Ptr face = makeSevenSegmentTypeface();
    return face;
}
