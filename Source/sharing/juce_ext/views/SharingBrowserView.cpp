/*
 * Provides the fallback profile header, a component that copies the name, mark and counts out of
 * the user record when built and paints them scaled to its width. The record may therefore go away
 * once the header exists, but later changes to it don't show.
 */
#include "Source/sharing/juce_ext/views/SharingBrowserView.h"

#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

namespace Rigvale::Sharing
{

namespace
{

/** The user's name, verified mark and counts on a rounded band. */
class PlainProfileHeader final : public juce::Component
{
public:
    // Any type other than "regular", an empty one included, gets the mark.
    explicit PlainProfileHeader(const PatchmartUserInfo& user)
        : name(juce::String::fromUTF8(user.name.c_str()))
        , verified(user.user_type != "regular")
        , counts(juce::String(user.num_followers) + " followers  " + juce::String(user.num_followees) + " following")
    {
        setName("ProfileHeader");
    }

    void paint(juce::Graphics& g) override
    {
        const auto area = getLocalBounds().toFloat();
        // Sizes are in units of a 600 wide design: at 900 pixels unit is 1.5, so the name is 60
        // pixels high.
        const float unit = area.getWidth() / 600.0f;
        g.setColour(juce::Colour(0xff141414));
        g.fillRoundedRectangle(area, 20.0f * unit);
        g.setColour(juce::Colour(0xff585858));
        // The half pixel inset keeps the one pixel outline inside the bounds, where it isn't
        // clipped.
        g.drawRoundedRectangle(area.reduced(0.5f), 20.0f * unit, 1.0f);
        g.setColour(juce::Colours::white);
        g.setFont(juce::Font(RigvaleLookAndFeel::getBoldTypeface()).withHeight(40.0f * unit));
        g.drawText(name + (verified ? juce::String(juce::CharPointer_UTF8(" \xe2\x9c\x93")) : juce::String()),
                   area.withTrimmedTop(40.0f * unit).withHeight(60.0f * unit), juce::Justification::centred);
        g.setColour(juce::Colour(0xffbdbdbd));
        g.setFont(juce::Font(RigvaleLookAndFeel::getRegularTypeface()).withHeight(24.0f * unit));
        g.drawText(counts, area.withTrimmedTop(110.0f * unit).withHeight(40.0f * unit), juce::Justification::centred);
    }

private:
    const juce::String name;
    const bool verified;
    const juce::String counts;
};

} // namespace

// The own-profile flag is ignored, so both cases look the same here.
std::unique_ptr<juce::Component> SharingBrowserView::makeProfileHeader(const PatchmartUserInfo& user, bool)
{
    return std::make_unique<PlainProfileHeader>(user);
}

} // namespace Rigvale::Sharing
