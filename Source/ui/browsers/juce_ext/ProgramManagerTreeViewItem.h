#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace RigvaleBrowsers
{

class ProgramManagerTreeView;

/** One row of the program tree: the hidden root, a folder (a bank of the aggregator) or a program
    of a folder. It holds the indices it was built with and the marks the manager sets; the tree
    deletes and rebuilds every item on each rebuild, so nobody keeps an item across one. */
class ProgramManagerTreeViewItem : public juce::TreeViewItem
{
public:
    /** Receives the item events (the program manager). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void itemClicked(int bankIndex, int programIndex, const juce::MouseEvent& event) = 0;
        virtual void itemDoubleClicked(int bankIndex, int programIndex, const juce::MouseEvent& event) = 0;
        virtual void itemSelectionChanged(int bankIndex, int programIndex, bool isNowSelected) = 0;
    };

    enum class ItemKind
    {
        root,
        folder,
        program
    };

    ProgramManagerTreeViewItem(int bankIndex, int programIndex, const juce::String& name, bool tracksCurrentProgram, bool isCurrent);

    /** Adding a listener that is already there does nothing. */
    void addListener(Listener* listener) { listeners.add(listener); }

    bool mightContainSubItems() override { return kind != ItemKind::program; }
    juce::String getUniqueName() const override;
    int getItemHeight() const override;
    bool canBeSelected() const override { return true; }
    void paintItem(juce::Graphics& g, int width, int height) override;
    void itemClicked(const juce::MouseEvent& event) override;
    void itemDoubleClicked(const juce::MouseEvent& event) override;
    void itemSelectionChanged(bool isNowSelected) override;

    const int bankIndex;
    const int programIndex;
    const juce::String name;
    const ItemKind kind;
    bool isCurrent;
    bool isModified = false;
    bool isUnwritten = false;
    bool tracksCurrentProgram;

private:
    ProgramManagerTreeView* getTree() const;

    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProgramManagerTreeViewItem)
};

} // namespace RigvaleBrowsers
