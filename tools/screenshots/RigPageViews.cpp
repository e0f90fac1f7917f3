// The rig's real pages for the screenshot tool: the post equaliser with its switch on and off and
// the tuner page hearing a steady A, each on the harness's stand-in processor.

#include "tools/screenshots/Previews.h"

#include "Source/ui/rig/juce_ext/PostEqComponent.h"
#include "Source/ui/rig/juce_ext/TunerComponent.h"
#include "Source/ui/rig/juce_ext/TunerDisplayButton.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "tests/ui/harness/FakeRigProcessor.h"

#include <cmath>
#include <vector>

namespace Screenshots
{
namespace
{
/** A page together with what it is built on, sized to the main area. */
template <typename Page>
class PageHolder : public juce::Component
{
public:
    void resized() override
    {
        if (page != nullptr)
            page->setBounds(getLocalBounds());
    }

    UiHarness::FakeRigProcessor processor;
    std::unique_ptr<Ostrum::GuitarTuner> tuner;
    std::unique_ptr<Page> page;
};

/** Plays a steady tone into the tuner unit until it has detected it. */
void playTone(Ostrum::GuitarTuner& tuner, double frequency, float rate)
{
    tuner.setParameter(0, 1.0f); // on
    std::vector<double> in(512), out(512);
    double phase = 0.0;
    for (int block = 0; block < 60; ++block)
    {
        for (auto& s : in)
        {
            s = 0.5 * std::sin(phase);
            phase += 2.0 * juce::MathConstants<double>::pi * frequency / rate;
        }
        Ostrum::processLayout<double>(tuner, Ostrum::ChannelMode::Mono, in.data(), nullptr, out.data(), nullptr,
                                      static_cast<int>(in.size()));
    }
}
} // namespace

std::unique_ptr<juce::Component> postEqualiserView(bool on)
{
    auto holder = std::make_unique<PageHolder<PostEqComponent>>();
    holder->processor.automate("PostEq Status", on ? 1.0f : 0.0f);
    holder->page = std::make_unique<PostEqComponent>(holder->processor, "PostEqView");
    holder->addAndMakeVisible(*holder->page);
    holder->setSize(980, 637);
    holder->page->refreshView();
    return holder;
}

std::unique_ptr<juce::Component> tunerView()
{
    auto holder = std::make_unique<PageHolder<TunerComponent>>();
    constexpr float rate = 48000.0f;
    holder->tuner = std::make_unique<Ostrum::GuitarTuner>(Ostrum::String::fromUTF8("Tuner"), rate);
    playTone(*holder->tuner, 110.0, rate);
    holder->page = std::make_unique<TunerComponent>(holder->processor, *holder->tuner);
    holder->addAndMakeVisible(*holder->page);
    holder->setSize(980, 637);
    for (int tick = 0; tick < 60; ++tick)
        holder->page->refreshView();
    return holder;
}

std::unique_ptr<juce::Component> miniTunerBoard(bool dark)
{
    // Mini tuners hearing a flat, an in-tune and a sharp A and an in-tune A sharp, and one
    // inactive, on the footer's colour.
    struct Board : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(dark ? 0xff161616 : 0xffb6b6b6)); }
        bool dark = true;
        std::vector<std::unique_ptr<Ostrum::GuitarTuner>> tuners;
        std::vector<std::unique_ptr<TunerDisplayButton>> buttons;
    };
    // The mini tuner draws in the theme current when it paints (as in the footer).
    RigvaleLookAndFeel::getInstance().setTheme(dark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName);
    auto board = std::make_unique<Board>();
    board->dark = dark;
    board->setSize(545, 90);
    constexpr float rate = 48000.0f;
    int x = 20;
    for (const double frequency : { 107.0, 110.0, 113.0, 116.54, 0.0 })
    {
        auto tuner = std::make_unique<Ostrum::GuitarTuner>(Ostrum::String::fromUTF8("Tuner"), rate);
        if (frequency > 0.0)
            playTone(*tuner, frequency, rate);
        auto button = std::make_unique<TunerDisplayButton>(*tuner, frequency > 0.0);
        button->setBounds(x, 15, 90, 60);
        for (int tick = 0; tick < 60; ++tick)
            button->updateNoteDisplay();
        board->addAndMakeVisible(*button);
        board->tuners.push_back(std::move(tuner));
        board->buttons.push_back(std::move(button));
        x += 105;
    }
    return board;
}

} // namespace Screenshots
