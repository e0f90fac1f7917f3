#pragma once

#include <juce_graphics/juce_graphics.h>

/** The three embedded Inter faces (Regular, Bold, Italic) made from the program's font data. A
    look-and-feel keeps one set for the whole process in a function-local static, released by
    the static destructors. */
struct InterTypefaces
{
    InterTypefaces();

    juce::Typeface::Ptr regular, bold, italic;
};
