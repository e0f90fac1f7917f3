#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** A vertical stack of pages, each a header strip over a content component, of which one at a
    time is opened to take the free height while the others shrink to their headers. A mouse-up
    on a header toggles its page, accordion style; an action page runs its action instead. Page
    sizes follow the toolkit's concertina (a size between the header height and a maximum, fitted
    into the panel's height), but a new size is set and the whole stack refitted at once. */
class CustomConcertinaPanel : public juce::Component
{
public:
    /** The stored size of every page: the holder's height (header included), its minimum (the
        header height) and its maximum. */
    struct PanelSizes
    {
        struct Panel
        {
            int size, minSize, maxSize;
        };
        std::vector<Panel> sizes;

        int total() const;
        int minimum() const;
        /** Grows the pages first..last-1 from the last one, each taking what its maximum allows. */
        void growRangeLast(std::size_t first, std::size_t last, int amount);
        /** Spreads a surplus over the open pages that are not full (the rest from the last page),
            or takes a deficit from the last pages first. */
        void stretchRange(int amount);
        PanelSizes fittedInto(int height) const;
    };

    /** The product's page header: an icon and a title on a strip of the theme's grey. */
    class PanelHeader : public juce::Component
    {
    public:
        /** Keeps a copy of the drawing (the caller keeps its own). */
        PanelHeader(const juce::Drawable* icon, juce::Colour iconColour, const juce::String& title);
        ~PanelHeader() override;

        void paint(juce::Graphics& g) override;

    protected:
        /** The theme: dark when the look-and-feel's window background is dark, and its label text
            colour. The product look-and-feel answers these itself. */
        virtual bool isDarkMode();
        virtual juce::Colour getTextColour();

    private:
        std::unique_ptr<juce::Drawable> icon;
        juce::Colour iconColour;
        juce::String title;
    };

    CustomConcertinaPanel();
    ~CustomConcertinaPanel() override;

    /** Inserts a page for the content at the index (past the end: at the end). */
    void addPanel(int index, juce::Component* content, bool takeOwnership);
    /** A page whose header click runs the action and never opens. */
    void addActionPanel(int index, std::function<void()> action);
    /** Puts a header component on the page of the content; clicks on it reach the page. */
    void setCustomPanelHeader(juce::Component* content, juce::Component* header, bool takeOwnership);
    /** Sets the page's header height; its stored size changes by the difference. */
    void setPanelHeaderSize(juce::Component* content, int height);
    /** Gives the page room for a content height and refits the stack; true when its size changed. */
    bool setPanelSize(juce::Component* content, int contentHeight, bool animate);
    /** Opens the page (the others close) or closes it when it is open. */
    void togglePanel(juce::Component* content, bool animate);

    int getNumPanels() const noexcept { return holders.size(); }
    juce::Component* getPanel(int index) const noexcept;
    /** The holder of a page: its header strip and its content below it. */
    juce::Component* getPanelHolder(int index) const noexcept;
    bool isAnimating() const;

    void resized() override;

    std::function<void(juce::Component*)> onPanelToggled;

private:
    class PanelHolder;
    int indexOfComp(juce::Component* content) const noexcept;
    void applyLayout(const PanelSizes& sizes, bool animate);

    std::unique_ptr<PanelSizes> currentSizes;
    juce::OwnedArray<PanelHolder> holders;
    juce::ComponentAnimator animator;
    int headerHeight = 20;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};
