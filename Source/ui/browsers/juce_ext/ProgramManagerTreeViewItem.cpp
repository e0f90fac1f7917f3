/*
 * Gives one row of the program tree its identity, its look and its events. The constructor derives
 * the kind of row from the two indices, and that kind then decides the unique name, the font and
 * whether a folder icon is drawn. Row height and theme are asked of the owning tree view on each
 * call, with fallbacks while there is none. Mouse and selection events are passed to the listeners
 * with the row's indices; the only thing a row does itself is open or close on a click.
 */
#include "Source/ui/browsers/juce_ext/ProgramManagerTreeViewItem.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/browsers/juce_ext/BrowserTypefaces.h"
#include "Source/ui/browsers/juce_ext/ProgramManagerTreeView.h"

namespace RigvaleBrowsers
{
namespace
{
ProgramManagerTreeViewItem::ItemKind kindOf(int bankIndex, int programIndex)
{
    // The program index is tested first because a program row carries both indices: (2, 5) is a
    // program, (2, -1) a folder and (-1, -1) the root.
    if (programIndex != -1)
        return ProgramManagerTreeViewItem::ItemKind::program;
    return bankIndex != -1 ? ProgramManagerTreeViewItem::ItemKind::folder : ProgramManagerTreeViewItem::ItemKind::root;
}
} // namespace

ProgramManagerTreeViewItem::ProgramManagerTreeViewItem(int bank, int program, const juce::String& itemName, bool tracks, bool current)
    : bankIndex(bank), programIndex(program), name(itemName), kind(kindOf(bank, program)), isCurrent(current), tracksCurrentProgram(tracks)
{
}

juce::String ProgramManagerTreeViewItem::getUniqueName() const
{
    switch (kind)
    {
        case ItemKind::root: return "ProgramBankAggregator";
        case ItemKind::folder: return "ProgramBank " + name;
        case ItemKind::program: break;
    }
    return "Program " + name;
}

ProgramManagerTreeView* ProgramManagerTreeViewItem::getTree() const { return dynamic_cast<ProgramManagerTreeView*>(getOwnerView()); }

int ProgramManagerTreeViewItem::getItemHeight() const
{
    // The cast gives null while the item is in no view, or in a view of another type; the row is
    // then 20 high, and painting uses the dark colours.
    const ProgramManagerTreeView* tree = getTree();
    return tree != nullptr ? tree->getRowHeight() : 20;
}

void ProgramManagerTreeViewItem::paintItem(juce::Graphics& g, int width, int height)
{
    const ProgramManagerTreeView* tree = getTree();
    const bool dark = tree == nullptr || tree->isDarkTheme();
    const juce::Colour text(dark ? 0xffffffff : 0xff000000);
    const juce::Colour accent(dark ? 0xff43fe65 : 0xff8216b1);
    const bool marked = isCurrent && tracksCurrentProgram;
    const float h = static_cast<float>(height);

    // For a row 20 high the margin is 5, a closed icon is drawn 12 wide inside its 20 square, and
    // the text starts at 30. Without an icon the text starts at the margin.
    const int x0 = static_cast<int>(h * 0.25f);
    int x = x0;
    if (kind == ItemKind::folder)
    {
        const bool open = isOpen();
        if (auto icon = RigvaleResourceLoader::getDrawable(open ? "IconFolderOpen.svg" : "IconFolder.svg"))
        {
            // An empty folder is dimmed to a fifth of full opacity, and that wins over the accent
            // colour of the current folder.
            const juce::Colour colour = getNumSubItems() == 0 ? text.withAlpha(static_cast<juce::uint8>(0x33)) : (marked ? accent : text);
            icon->replaceColour(juce::Colour(0xff000000), colour);
            const juce::Rectangle<float> square(static_cast<float>(x0), 0.0f, h, h);
            icon->drawWithin(g, square.reduced(h * (open ? 0.15f : 0.2f)), juce::RectanglePlacement::centred, 1.0f);
            x = height + 2 * x0;
        }
    }

    g.setColour(kind == ItemKind::program && marked ? accent : text);
    if (isUnwritten)
        g.setFont(juce::Font(BrowserTypefaces::italic()).withHeight(h * 0.63f));
    else if (kind == ItemKind::folder)
        g.setFont(juce::Font(BrowserTypefaces::bold()).withHeight(h * 0.7f));
    else
        g.setFont(juce::Font(BrowserTypefaces::regular()).withHeight(h * 0.63f));
    g.drawFittedText(isModified ? "*" + name : name, x, 0, width, height, juce::Justification::centredLeft, 1, 1.0f);
}

void ProgramManagerTreeViewItem::itemClicked(const juce::MouseEvent& event)
{
    // The row opens or closes before the listeners run, so they see the new state. A right click
    // leaves it as it was.
    if (!event.mods.isRightButtonDown())
        setOpen(!isOpen());
    listeners.call([&](Listener& l) { l.itemClicked(bankIndex, programIndex, event); });
}

void ProgramManagerTreeViewItem::itemDoubleClicked(const juce::MouseEvent& event)
{
    listeners.call([&](Listener& l) { l.itemDoubleClicked(bankIndex, programIndex, event); });
}

void ProgramManagerTreeViewItem::itemSelectionChanged(bool isNowSelected)
{
    listeners.call([&](Listener& l) { l.itemSelectionChanged(bankIndex, programIndex, isNowSelected); });
}

} // namespace RigvaleBrowsers
