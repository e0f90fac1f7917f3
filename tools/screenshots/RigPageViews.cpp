// The rig's real pages for the screenshot tool: the post equaliser with its switch on and off and
// the tuner page hearing a steady A, each on the harness's stand-in processor.

#include "tools/screenshots/Previews.h"

#include "Source/ui/rig/juce_ext/PostEqComponent.h"
#include "Source/ui/rig/juce_ext/TunerComponent.h"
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

} // namespace Screenshots
