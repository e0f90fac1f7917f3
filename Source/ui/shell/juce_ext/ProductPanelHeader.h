#pragma once

// A page header of the sidebar in the product's theme: the panel's header strip whose grey, icon
// and title follow the product look-and-feel's theme and text colour, whatever look the header's
// parents have.

#include "Source/ui/shell/juce_ext/CustomConcertinaPanel.h"

class ProductPanelHeader : public CustomConcertinaPanel::PanelHeader
{
public:
    using PanelHeader::PanelHeader;

protected:
    bool isDarkMode() override;
    juce::Colour getTextColour() override;
};
