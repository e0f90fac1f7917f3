/*
 * Answers the header's theme and text colour queries from the shared RigvaleLookAndFeel at each
 * call.
 */
#include "Source/ui/shell/juce_ext/ProductPanelHeader.h"

#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

bool ProductPanelHeader::isDarkMode() { return RigvaleLookAndFeel::getInstance().isDarkMode(); }

juce::Colour ProductPanelHeader::getTextColour() { return RigvaleLookAndFeel::getInstance().getTextColour(); }
