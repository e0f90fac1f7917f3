/*
 * Lays out a vertical stack of pages from two parallel lists, a holder component and a stored size
 * per page, matched by index. Changes go into the stored sizes; fittedInto makes a copy that fills
 * the panel's height, and applyLayout turns that copy into bounds, at once or animated. A mouse-up
 * on a holder or its header runs the page's action or calls togglePanel, which closes other pages
 * through setPanelSize before dealing with the chosen one. Holders find their header height
 * through their parent, so a page needs its size entry before it is laid out.
 */
#include "Source/ui/shell/juce_ext/CustomConcertinaPanel.h"

#include "Source/ui/fonts/EmbeddedFonts.h"

#include <limits>

namespace
{
constexpr int animationMs = 150;
const juce::Colour darkGrey{ 0xff2f2f2f }, lightGrey{ 0xffdddcdc };

juce::Font boldFont(float height)
{
    // The typeface is created on the first call and reused, so painting does not load the font
    // data again.
    static const juce::Typeface::Ptr face =
        juce::Typeface::createSystemTypefaceFor(RigvaleFonts::interBold().data, RigvaleFonts::interBold().size);
    return juce::Font(face).withHeight(height);
}
} // namespace

// -- Page sizes ---------------------------------------------------------------------------------

int CustomConcertinaPanel::PanelSizes::total() const
{
    int sum = 0;
    for (const Panel& p : sizes)
        sum += p.size;
    return sum;
}

int CustomConcertinaPanel::PanelSizes::minimum() const
{
    int sum = 0;
    for (const Panel& p : sizes)
        sum += p.minSize;
    return sum;
}

void CustomConcertinaPanel::PanelSizes::growRangeLast(std::size_t first, std::size_t last, int amount)
{
    // The inner loop counts down from last - 1 to first; testing before decrementing lets the
    // unsigned index stop correctly at 0. Any amount left when the pages are full is dropped.
    for (int pass = 0; pass < 4 && amount > 0; ++pass)
        for (std::size_t i = last; i-- > first && amount > 0;)
        {
            const int taken = std::min(amount, sizes[i].maxSize - sizes[i].size);
            sizes[i].size += taken;
            amount -= taken;
        }
}

void CustomConcertinaPanel::PanelSizes::stretchRange(int amount)
{
    if (amount > 0)
    {
        // Closed pages are left out so that a surplus does not open them while an open page can
        // still take it.
        std::vector<std::size_t> expandable; // open and not full
        for (std::size_t i = 0; i < sizes.size(); ++i)
            if (sizes[i].size < sizes[i].maxSize && sizes[i].size > sizes[i].minSize)
                expandable.push_back(i);
        // Dividing by the number of pages still to serve leaves no remainder: 10 over three open
        // pages gives 3, then 3, then 4 to the first. Further passes hand out what a page at its
        // maximum could not take.
        for (int pass = 0; pass < 4 && amount > 0; ++pass)
            for (std::size_t k = expandable.size(); k > 0 && amount > 0; --k)
            {
                Panel& p = sizes[expandable[k - 1]];
                const int taken = std::min(p.maxSize - p.size, amount / static_cast<int>(k));
                p.size += taken;
                amount -= taken;
            }
        // With no open page the whole surplus arrives here: three closed 20-pixel pages in a
        // height of 200 leave 140, and the last page grows to 160.
        growRangeLast(0, sizes.size(), amount);
    }
    else if (amount < 0)
    {
        int deficit = -amount;
        // Later pages shrink to their headers before earlier ones lose anything.
        for (std::size_t i = sizes.size(); i-- > 0 && deficit > 0;)
        {
            const int given = std::min(deficit, sizes[i].size - sizes[i].minSize);
            sizes[i].size -= given;
            deficit -= given;
        }
    }
}

CustomConcertinaPanel::PanelSizes CustomConcertinaPanel::PanelSizes::fittedInto(int height) const
{
    PanelSizes fitted(*this);
    // The goal never falls below the sum of the headers: three 20-pixel headers in a height of 50
    // still take 60, and the stack runs past the bottom edge.
    fitted.stretchRange(std::max(height, minimum()) - total());
    return fitted;
}

// -- Holder -------------------------------------------------------------------------------------

class CustomConcertinaPanel::PanelHolder : public juce::Component
{
public:
    PanelHolder(juce::Component* contentComponent, bool ownsContent, bool isAction, std::function<void()> pageAction)
        : content(contentComponent, ownsContent), action(isAction), onAction(std::move(pageAction))
    {
        // The default header is brighter under the mouse, so entering and leaving must trigger a
        // repaint.
        setRepaintsOnMouseActivity(true);
        setWantsKeyboardFocus(false);
        addAndMakeVisible(contentComponent);
    }

    ~PanelHolder() override
    {
        onAction = nullptr;
        // A header that is not owned can outlive the holder and must not keep a pointer to it as a
        // listener.
        if (header != nullptr)
            header->removeMouseListener(this);
        header.reset();
        content.reset();
    }

    juce::Component* getContent() const noexcept { return content.get(); }

    void setHeader(juce::Component* newHeader, bool owns)
    {
        // The old header has to lose its listener before it is replaced, since set deletes it if
        // it is owned.
        if (header != nullptr)
            header->removeMouseListener(this);
        header.set(newHeader, owns);
        addAndMakeVisible(newHeader);
        // Mouse events on the header now arrive in this holder's mouseUp. With false, events on
        // components nested inside the header are not forwarded.
        newHeader->addMouseListener(this, false);
        resized();
    }

    int getHeaderSize() const
    {
        auto& panel = static_cast<CustomConcertinaPanel&>(*getParentComponent());
        // The holder's position in the array selects its size entry, so the holder must already be
        // a child of the panel and both lists must be in step.
        return panel.currentSizes->sizes[static_cast<std::size_t>(panel.holders.indexOf(this))].minSize;
    }

    void resized() override
    {
        const int h = std::min(getHeight(), getHeaderSize());
        if (header != nullptr)
            header->setBounds(0, 0, getWidth(), h);
        // A 160-pixel holder with a 20-pixel header leaves 140 for the content. A closed page
        // leaves 0, which togglePanel uses to tell which pages to skip.
        content->setBounds(0, h, getWidth(), getHeight() - h);
    }

    void mouseUp(const juce::MouseEvent&) override
    {
        if (action)
            onAction(); // an empty action is the caller's error: std::bad_function_call
        else
            static_cast<CustomConcertinaPanel&>(*getParentComponent()).togglePanel(content.get(), true);
    }

    void paint(juce::Graphics& g) override
    {
        // A custom header is a child component and paints itself.
        if (header != nullptr)
            return;
        const juce::Rectangle<int> area(0, 0, getWidth(), getHeaderSize());
        g.reduceClipRegion(area);
        drawDefaultHeader(g, area.toFloat());
    }

private:
    void drawDefaultHeader(juce::Graphics& g, juce::Rectangle<float> area)
    {
        // Only the top page gets rounded upper corners; the lower corners are square on all pages.
        const bool first = static_cast<CustomConcertinaPanel&>(*getParentComponent()).holders.indexOf(this) == 0;
        juce::Path path;
        path.addRoundedRectangle(area.getX() + 0.5f, area.getY() + 0.5f, area.getWidth() - 1.0f, area.getHeight() - 1.0f, 4.0f, 4.0f, first,
                                 first, false, false);
        if (path.isEmpty())
            return;
        g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(isMouseOver() ? 0.4f : 0.2f), 0, area.getY(),
                                               juce::Colour(0xffa9a9a9).withAlpha(static_cast<juce::uint8>(0x1a)), 0, area.getBottom(),
                                               false));
        g.fillPath(path);
    }

    juce::OptionalScopedPointer<juce::Component> content, header;
    bool action;
    std::function<void()> onAction;
};

// -- Header -------------------------------------------------------------------------------------

CustomConcertinaPanel::PanelHeader::PanelHeader(const juce::Drawable* drawing, juce::Colour colour, const juce::String& text)
    : icon(drawing == nullptr ? nullptr : drawing->createCopy()), iconColour(colour), title(text)
{
}

CustomConcertinaPanel::PanelHeader::~PanelHeader() = default;

bool CustomConcertinaPanel::PanelHeader::isDarkMode()
{
    return getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId).getPerceivedBrightness() < 0.5f;
}

juce::Colour CustomConcertinaPanel::PanelHeader::getTextColour() { return getLookAndFeel().findColour(juce::Label::textColourId); }

void CustomConcertinaPanel::PanelHeader::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const juce::Colour text = getTextColour();
    // The top and bottom rows stay clear: a 2-pixel gap between neighbouring headers.
    g.setColour(isDarkMode() ? darkGrey : lightGrey);
    g.fillRect(0, 1, w, h - 2);
    if (icon != nullptr)
    {
        // Tinting a copy keeps iconColour in the stored drawing, so the next paint can still find
        // and replace it if the theme's text colour has changed.
        auto tinted = icon->createCopy();
        tinted->replaceColour(iconColour, text);
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        tinted->drawWithin(g, { 0.03f * fw, 0.25f * fh, 0.5f * fh, 0.5f * fh }, juce::RectanglePlacement(0x124), 1.0f);
    }
    g.setColour(text);
    g.setFont(boldFont(0.5f * static_cast<float>(h)));
    // Title position scales with the header: at 196 x 20 the text starts at x 30 with its baseline
    // at y 13.
    g.drawSingleLineText(title, static_cast<int>(static_cast<float>(w) / 196.0f * 30.0f), static_cast<int>(h * 0.65),
                         juce::Justification::left);
}

// -- Panel --------------------------------------------------------------------------------------

CustomConcertinaPanel::CustomConcertinaPanel() : currentSizes(std::make_unique<PanelSizes>()) {}

CustomConcertinaPanel::~CustomConcertinaPanel()
{
    // Callback and animations are stopped before the holders they refer to are deleted; the sizes
    // go last because holders read them through the panel.
    onPanelToggled = nullptr;
    animator.cancelAllAnimations(false);
    holders.clear();
    currentSizes.reset();
}

juce::Component* CustomConcertinaPanel::getPanel(int index) const noexcept
{
    // The array yields null for an index out of range, so a bad index gives a null result here.
    auto* holder = holders[index];
    return holder == nullptr ? nullptr : holder->getContent();
}

juce::Component* CustomConcertinaPanel::getPanelHolder(int index) const noexcept { return holders[index]; }

int CustomConcertinaPanel::indexOfComp(juce::Component* content) const noexcept
{
    for (int i = 0; i < holders.size(); ++i)
        if (holders.getUnchecked(i)->getContent() == content)
            return i;
    return -1;
}

bool CustomConcertinaPanel::isAnimating() const
{
    for (auto* holder : holders)
        if (animator.isAnimating(holder))
            return true;
    return false;
}

void CustomConcertinaPanel::addPanel(int index, juce::Component* content, bool takeOwnership)
{
    jassert(content != nullptr);
    auto* holder = holders.insert(index, new PanelHolder(content, takeOwnership, false, {}));
    // An index past the end is inserted at the end, so the real position is looked up: 99 in a
    // stack of two becomes 2. The size entry must go to that same position.
    const int at = holders.indexOf(holder);
    // The page starts closed, its size equal to its header height. The entry has to exist before
    // resized runs, because both applyLayout and the holder index into the list.
    currentSizes->sizes.insert(currentSizes->sizes.begin() + at, { headerHeight, headerHeight, std::numeric_limits<int>::max() });
    addAndMakeVisible(holder);
    resized();
}

void CustomConcertinaPanel::addActionPanel(int index, std::function<void()> action)
{
    // An empty component stands in as content, owned by the holder, so the layout code can treat
    // action pages like the others.
    auto* holder = holders.insert(index, new PanelHolder(new juce::Component(), true, true, std::move(action)));
    const int at = holders.indexOf(holder);
    currentSizes->sizes.insert(currentSizes->sizes.begin() + at, { headerHeight, headerHeight, std::numeric_limits<int>::max() });
    addAndMakeVisible(holder);
    resized();
}

void CustomConcertinaPanel::setCustomPanelHeader(juce::Component* content, juce::Component* header, bool takeOwnership)
{
    const int i = indexOfComp(content);
    if (i < 0)
    {
        // Ownership passes to the panel even when no page matches, so the header is deleted here
        // rather than leaked.
        if (takeOwnership)
            delete header;
        return;
    }
    holders.getUnchecked(i)->setHeader(header, takeOwnership);
}

void CustomConcertinaPanel::setPanelHeaderSize(juce::Component* content, int height)
{
    const int i = indexOfComp(content);
    if (i < 0)
        return;
    auto& page = currentSizes->sizes[static_cast<std::size_t>(i)];
    const int old = page.minSize;
    page.minSize = height;
    // Moving the size along with the minimum keeps the content's share: 160 with a 20 header
    // becomes 170 with a 30 header, still 140 of content.
    page.size += height - old;
    resized();
    // The holder may keep its height while its header grows: split it again all the same.
    holders.getUnchecked(i)->resized();
}

bool CustomConcertinaPanel::setPanelSize(juce::Component* content, int contentHeight, bool animate)
{
    const int i = indexOfComp(content);
    if (i < 0)
        return false;
    const auto at = static_cast<std::size_t>(i);
    PanelSizes next(*currentSizes);
    auto& page = next.sizes[at];
    const int target = contentHeight + page.minSize, old = page.size, height = getHeight();
    // Before the panel has a height there is nothing to fit into, so the wish is stored as it is
    // and fitted by a later resize.
    if (height < 1)
        page.size = target;
    else
    {
        const int available = std::max(height, next.minimum());
        page.size = juce::jlimit(page.minSize, page.maxSize, target);
        // Refitting can take back part of the new size. With 20-pixel headers in a height of 200,
        // raising the middle page of 20/20/160 to 220 makes the total 400; the last page gives 140
        // and the middle one 60, ending at 20/160/20.
        next.stretchRange(available - next.total());
    }
    *currentSizes = next;
    applyLayout(currentSizes->fittedInto(getHeight()), animate);
    // Compares stored sizes, so the answer does not depend on an animation still running.
    return old != currentSizes->sizes[at].size;
}

void CustomConcertinaPanel::togglePanel(juce::Component* content, bool animate)
{
    // Runs before any size changes, and also when the content belongs to no page.
    if (onPanelToggled)
        onPanelToggled(content);
    const int i = indexOfComp(content);
    // The others must close first. Raising the middle page of 160/20/20 to 220 straight away would
    // make it pay back the whole 200, since later pages give before earlier ones, and it would
    // stay closed.
    for (auto* holder : holders)
        if (holder->getContent() != content && holder->getContent()->getHeight() != 0)
            setPanelSize(holder->getContent(), 0, animate);
    if (i < 0)
        return;
    const auto& page = currentSizes->sizes[static_cast<std::size_t>(i)];
    // Asking for the full panel height is more than fits; setPanelSize trims it to the space
    // beside the other headers.
    setPanelSize(content, page.minSize < page.size ? 0 : getHeight(), animate);
}

// The fitted copy is not stored, so a panel made smaller and then larger again returns to its
// earlier page sizes.
void CustomConcertinaPanel::resized() { applyLayout(currentSizes->fittedInto(getHeight()), false); }

void CustomConcertinaPanel::applyLayout(const PanelSizes& sizes, bool animate)
{
    // A running animation would keep moving holders away from the bounds set below. Passing false
    // leaves them where they are instead of jumping to their end positions.
    if (!animate)
        animator.cancelAllAnimations(false);
    int y = 0;
    for (int i = 0; i < holders.size(); ++i)
    {
        const int h = sizes.sizes[static_cast<std::size_t>(i)].size;
        const juce::Rectangle<int> bounds(0, y, getWidth(), h);
        if (animate)
            animator.animateComponent(holders.getUnchecked(i), bounds, 1.0f, animationMs, false, 1.0, 1.0);
        else
            holders.getUnchecked(i)->setBounds(bounds);
        // The next page starts at this one's final bottom edge, even while the animation is still
        // on its way there.
        y += h;
    }
}

std::unique_ptr<juce::AccessibilityHandler> CustomConcertinaPanel::createAccessibilityHandler()
{
    // The group role presents the panel to assistive technology as a container of its pages.
    return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::group);
}
