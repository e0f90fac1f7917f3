// The sidebar, its settings page and the software-update views for the screenshot tool, built on
// the harness's sidebar bench: scripted version answers, no network.

#include "tools/screenshots/Previews.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/shell/juce_ext/ActivationComponentsLookAndFeel.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "Source/ui/shell/juce_ext/SoftwareUpdateSidebarComponent.h"
#include "Source/ui/shell/juce_ext/SoftwareUpdateViewComponent.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/SidebarBench.h"

namespace Screenshots
{
namespace
{
// Sets the theme on the one shared look and makes it JUCE's default, so components without a look
// of their own resolve their colours and fonts through it. The state is process-wide and nothing
// here puts it back, so the board built last decides the theme. The boards call it first, before
// they build their views.
RigvaleLookAndFeel& productLook(bool dark)
{
    RigvaleLookAndFeel& look = RigvaleLookAndFeel::getInstance();
    look.setTheme(dark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName);
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    return look;
}

juce::Colour canvas(bool dark) { return juce::Colour(dark ? 0xff141414 : 0xfff2f2f2); }

/** A board of views with a caption over each. */
class Board : public juce::Component
{
public:
    explicit Board(bool darkCanvas) : dark(darkCanvas) {}

    // The board keeps no ownership: the caller must hold the view for as long as the board shows
    // it. The view is moved but not resized, so the caller gives it its size.
    void place(juce::Component& view, juce::Point<int> at, const juce::String& caption)
    {
        // The 22 pixels leave a strip for the caption. For a view placed at y = 20, paint() puts
        // the caption's baseline at 35 and the view starts at 42.
        view.setTopLeftPosition(at.translated(0, 22));
        addAndMakeVisible(view);
        captions.push_back({ caption, at });
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(canvas(dark));
        g.setColour(dark ? juce::Colours::white : juce::Colours::black);
        g.setFont(juce::Font(RigvaleLookAndFeel::getBoldTypeface()).withHeight(14.0f));
        for (const auto& [caption, at] : captions)
            g.drawSingleLineText(caption, at.x, at.y + 15);
    }

protected:
    bool dark;
    std::vector<std::pair<juce::String, juce::Point<int>>> captions;
};

/** The overlay in its four outcomes, each over its own checker. */
class UpdateOverlayBoard : public Board
{
public:
    UpdateOverlayBoard() : Board(true)
    {
        const std::pair<const char*, const char*> outcomes[] = {
            { "2.0.1", "Up to date" }, { "2.1", "Update available" }, { "2.0.0", "Beta version" }, { "", "No answer" }
        };
        int k = 0;
        for (const auto& [latest, caption] : outcomes)
        {
            // The checker is stored before its view is built, because the view is handed a
            // reference to it. Each one sits behind a unique_ptr, so its address stays the same
            // when the vector grows.
            checkers.push_back(UiHarness::scriptedUpdateChecker(latest));
            auto view = std::make_unique<SoftwareUpdateViewComponent>(*checkers.back());
            // The view gets this look explicitly, because this board does not call productLook().
            view->setLookAndFeel(&ActivationComponentsLookAndFeel::getInstance());
            view->setVisible(true);
            view->showCheckerResult();
            // Two columns 500 apart and two rows 400 apart, counted from k: the fourth outcome, k
            // = 3, lands at (520, 420).
            place(*view, { 20 + (k % 2) * 500, 20 + (k / 2) * 400 }, caption);
            views.push_back(std::move(view));
            ++k;
        }
        // The check each showing asks for is posted: it is dropped, the pictures show the results.
        UiHarness::dispatchPendingMessages();
        // The results are put back after the queue has run, so this loop has to stay behind the
        // dispatch.
        for (auto& view : views)
            view->showCheckerResult();
        setSize(1020, 820);
    }

    ~UpdateOverlayBoard() override
    {
        // The look is a shared object that the views merely point to. It is detached here, in the
        // destructor's body, because the views themselves are destroyed after it.
        for (auto& view : views)
            view->setLookAndFeel(nullptr);
    }

private:
    // Declared before the views, so destroyed after them: no view outlives the checker it was
    // given.
    std::vector<std::unique_ptr<SoftwareUpdateChecker>> checkers;
    std::vector<std::unique_ptr<SoftwareUpdateViewComponent>> views;
};

/** The sidebar's "Update" header with each badge, at the sidebar's width and at 125 %. */
class UpdateBadgeBoard : public Board
{
public:
    explicit UpdateBadgeBoard(bool dark) : Board(dark)
    {
        productLook(dark);
        // The headers receive the plain pointer, so the drawable stays a member and is declared
        // ahead of them.
        icon = RigvaleResourceLoader::getDrawable("IconUpdate.svg");
        const std::pair<const char*, const char*> outcomes[] = { { "2.1", "Update available" },
                                                                 { "2.0.0", "Beta version" },
                                                                 { "2.0.1", "Up to date: no badge" } };
        int k = 0;
        for (const auto& [latest, caption] : outcomes)
        {
            checkers.push_back(UiHarness::scriptedUpdateChecker(latest));
            // 227 is 182 enlarged by a quarter and cut to whole pixels.
            for (const int width : { 182, 227 })
            {
                auto header =
                    std::make_unique<SoftwareUpdateSidebarComponent>(icon.get(), juce::Colours::black, "Update", *checkers.back());
                // Keeps the 182 by 32 shape in whole-number arithmetic: a width of 227 gives 7264
                // / 182, cut to 39.
                header->setSize(width, width * 32 / 182);
                header->showCheckerResult();
                // The enlarged header goes in a second column at x = 240 and ends at 467, just
                // inside the board's 470. The last row's views start at 202.
                place(*header, { 20 + (width == 182 ? 0 : 220), 20 + k * 80 }, width == 182 ? juce::String(caption) : "at 125 %");
                headers.push_back(std::move(header));
            }
            ++k;
        }
        setSize(470, 260);
    }

private:
    std::unique_ptr<juce::Drawable> icon;
    std::vector<std::unique_ptr<SoftwareUpdateChecker>> checkers;
    std::vector<std::unique_ptr<SoftwareUpdateSidebarComponent>> headers;
};

/** The sidebar as the editor shows it: with the pack list open, and with the settings page open. */
class SidebarBoard : public Board
{
public:
    SidebarBoard(bool dark, bool settingsOnly) : Board(dark)
    {
        productLook(dark);
        bench.processor.setProgramMetadata(Ostrum::String::fromUTF8("ProfilePack"), Ostrum::Variant::fromUTF8("Blues Kit"));
        if (settingsOnly)
        {
            settings = std::make_unique<SettingsComponent>(bench.processor, "SettingsComponent");
            settings->setSize(SettingsComponent::designWidth, SettingsComponent::designHeight);
            place(*settings, { 20, 20 }, "Settings page");
            setSize(222, 20 + 22 + SettingsComponent::designHeight + 20);
            // The sidebars stay empty in this mode, so paint() underlays the settings page alone.
            return;
        }
        for (const int page : { static_cast<int>(SidebarComponent::packsPage), static_cast<int>(SidebarComponent::settingsPage) })
        {
            // The page is written before makeSidebar() is called, so each sidebar is built with
            // its own page already in the host's values. Both share the bench, so the second pass
            // overwrites the slot.
            bench.host.values.slots[SidebarComponent::openPageSlot] = page;
            auto sidebar = bench.makeSidebar();
            sidebar->setSize(SidebarComponent::designWidth, SidebarComponent::designHeight);
            sidebar->tickNow();
            sidebar->refreshView();
            // The sidebar joins the vector after this call, so size() is still the number of those
            // placed earlier: the first goes to x = 20, the second to x = 240.
            place(*sidebar, { 20 + static_cast<int>(sidebars.size()) * 220, 20 },
                  page == SidebarComponent::packsPage ? "Packs open" : "Settings open");
            sidebars.push_back(std::move(sidebar));
        }
        UiHarness::dispatchPendingMessages();
        setSize(460, 20 + 22 + SidebarComponent::designHeight + 20);
    }

    void paint(juce::Graphics& g) override
    {
        // The editor's background behind the sidebar, the part of it the window shows there
        // (the sidebar sits at (0, 85) of the 1200 x 843 window).
        Board::paint(g);
        const juce::Image background = RigvaleResourceLoader::getImage(dark ? "BackgroundDarkMode.jpg" : "BackgroundLightMode.png");
        // Without a picture the plain canvas and the captions from Board::paint() remain.
        if (!background.isValid())
            return;
        // Picture pixels per window pixel. A picture 2400 wide would give 2, and a top of 85 would
        // then be read from row 170.
        const double s = background.getWidth() / 1200.0;
        // Copies the part of the picture that starts at its left edge and at the given window
        // height into the view's place on the board. JUCE paints children after their parent, so
        // the view is drawn over it.
        auto underlay = [&](const juce::Component& view, int top) {
            const juce::Rectangle<int> b = view.getBounds();
            g.drawImage(background, b.getX(), b.getY(), b.getWidth(), b.getHeight(), 0, static_cast<int>(top * s),
                        static_cast<int>(b.getWidth() * s), static_cast<int>(b.getHeight() * s));
        };
        for (const auto& sidebar : sidebars)
            underlay(*sidebar, 85);
        // The page begins further down the window than the sidebar does: 85 + 193 + 160 gives 438.
        if (settings != nullptr)
            underlay(*settings, 85 + 193 + 5 * 32);
    }

private:
    // Declared first so that it is destroyed last: the views below are built on its processor and
    // its host.
    UiHarness::SidebarBench bench;
    std::vector<std::unique_ptr<SidebarComponent>> sidebars;
    std::unique_ptr<SettingsComponent> settings;
};
} // namespace

std::unique_ptr<juce::Component> updateOverlayBoard() { return std::make_unique<UpdateOverlayBoard>(); }

std::unique_ptr<juce::Component> updateBadgeBoard(bool dark) { return std::make_unique<UpdateBadgeBoard>(dark); }

std::unique_ptr<juce::Component> sidebarBoard(bool dark) { return std::make_unique<SidebarBoard>(dark, false); }

std::unique_ptr<juce::Component> settingsPageBoard(bool dark) { return std::make_unique<SidebarBoard>(dark, true); }

} // namespace Screenshots
