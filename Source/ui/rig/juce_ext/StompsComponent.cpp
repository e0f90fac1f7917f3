/*
 * Lays out the stomp rack as fourteen pedal faces held as members. faces() and faceCentres() are
 * parallel lists: layoutComponents pairs them by index, and refreshView walks the first. The
 * drawing order is a third list, in the constructor. A new face needs an entry in all three, with
 * the first two in step.
 */
#include "Source/ui/rig/juce_ext/StompsComponent.h"

// The browser host goes only to the three capture faces, along with their slot numbers 0 to 2. It
// may be null, as RigPageSources allows.
StompsComponent::StompsComponent(Ostrum::juce_ext::AudioApplication& processor, RigvaleBrowsers::BrowserHost* host,
                                 const juce::String& name)
    : AudioApplicationEditor(processor, name)
    , compressor(processor, "PedalCompressorView")
    , captureStomp1(processor, host, 0, "pedalNeuralMimeon1View")
    , captureStomp2(processor, host, 1, "pedalNeuralMimeon2View")
    , captureStomp3(processor, host, 2, "pedalNeuralMimeon3View")
    , od1(processor, "PedalOd1Component")
    , od2(processor, "PedalOd2Component")
    , od3(processor, "PedalOd3Component")
    , boost(processor, "PedalOd4Component")
    , od5(processor, "PedalOd5Component")
    , distortion(processor, "PedalOd6Component")
    , graphicEq(processor, "PedalGraphicEqComponent")
    , octaver(processor, "PedalOctaverComponent")
    , volume(processor, "PedalVolumeComponent")
    , wah(processor, "PedalWahComponent")
{
    // This order decides which face is drawn on top where two meet.
    for (juce::Component* face :
         std::initializer_list<juce::Component*>{ &wah, &volume, &compressor, &captureStomp1, &captureStomp2, &captureStomp3, &od1, &od2,
                                                  &od3, &boost, &od5, &distortion, &graphicEq, &octaver })
        addAndMakeVisible(face, -1);
    // Holds because paint fills the whole page with an opaque colour.
    setOpaque(true);
    setDesignSize(designWidth, designHeight);
}

StompsComponent::~StompsComponent() = default;

// The pointers refer to members, so they are valid only as long as this component. The order here
// differs from the drawing order, where the wah and volume pedals come first and so lie at the
// bottom.
std::array<PedalView*, 14> StompsComponent::faces() noexcept
{
    return { &compressor, &captureStomp1, &captureStomp2, &captureStomp3, &od1,     &od2,    &od3,
             &boost,      &od5,           &distortion,    &graphicEq,     &octaver, &volume, &wah };
}

const std::array<juce::Point<int>, 14>& StompsComponent::faceCentres()
{
    // Columns 244 units apart, rows 308 (the treadles of the fourth row sit 19 units left of the
    // first two columns).
    static const std::array<juce::Point<int>, 14> centres{ {
        { 122, 154 },  // compressor
        { 854, 154 },  // capture stomp 1
        { 122, 462 },  // capture stomp 2
        { 366, 462 },  // capture stomp 3
        { 366, 154 },  // overdrive 1
        { 610, 154 },  // overdrive 2
        { 610, 462 },  // overdrive 3
        { 854, 462 },  // boost
        { 122, 770 },  // overdrive 5
        { 366, 770 },  // distortion
        { 610, 770 },  // graphic equaliser
        { 854, 770 },  // octaver
        { 103, 1077 }, // volume pedal
        { 347, 1077 }, // wah
    } };
    return centres;
}

// Any index gives a face: those below 0 give the first, those above 2 the third.
PedalNeuralMimeonComponent& StompsComponent::captureStomp(int slotIndex) noexcept
{
    return slotIndex <= 0 ? captureStomp1 : slotIndex == 1 ? captureStomp2 : captureStomp3;
}

void StompsComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff000000)); }

void StompsComponent::layoutComponents()
{
    if (resizeHelper == nullptr)
        return;
    // The helper places top-left corners: each face's centre goes on its point, both scaled.
    const double scale = resizeHelper->getScale();
    const auto all = faces();
    for (size_t k = 0; k < all.size(); ++k)
    {
        PedalView& face = *all[k];
        // The size a face has at its first layout is recorded as its design size, and later passes
        // start from that record. Reading getWidth() each time would shrink the face again: 200 at
        // scale 0.5 becomes 100, then 50.
        const auto* recorded = resizeHelper->getDimensions(&face);
        const int w = recorded != nullptr ? recorded->width : face.getWidth();
        const int h = recorded != nullptr ? recorded->height : face.getHeight();
        if (recorded == nullptr)
            resizeHelper->setDesignSize(&face, w, h);
        const int width = juce::roundToInt(w * scale);
        const int height = juce::roundToInt(h * scale);
        const auto centre = faceCentres()[k];
        // At scale 0.5 the compressor's centre (122, 154) lands on (61, 77), so a face 100 wide
        // starts at x 11.
        face.setBounds(juce::roundToInt(centre.x * scale) - width / 2, juce::roundToInt(centre.y * scale) - height / 2, width, height);
    }
}

void StompsComponent::refreshView()
{
    // The page shows no parameter itself; refreshing it means passing the call on to each face.
    for (PedalView* face : faces())
        refreshChild(face);
}
