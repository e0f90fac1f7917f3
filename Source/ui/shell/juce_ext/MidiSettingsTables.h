#pragma once

#include "Source/ui/shell/MidiBindingRows.h"
#include "framework/application/juce_ext/AudioApplication.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The Message ("learn again", action 0) and Remove (action 1) button of a row: it carries what
    the action needs, so a click does not depend on the rows still being the same. */
class MidiBindingActionButton : public juce::TextButton
{
public:
    MidiBindingActionButton(int row, int32_t target, Ostrum::MidiBindingMessage message, const Ostrum::Variant& data, bool tap, int action);

    const int row;
    const int32_t target;
    const Ostrum::MidiBindingMessage message;
    const int32_t messageKind;
    const Ostrum::Variant data;
    const bool tap;
    const int action;
};

/** The Min or Max slider of a parameter row (0 to 1 in steps of 0.01). */
class MidiValueSlider : public juce::Slider
{
public:
    MidiValueSlider(int row, int32_t target, bool isMax);

    const int row;
    const int32_t target;
    const bool isMax;
};

/** One table of the MIDI settings view: the parameter bindings of one scope, or (feature) the
    global feature bindings. It holds copies of the bindings that the handler published, and
    sends the user's actions back to the handler, after which it reloads. */
class MidiSettingsTable : public juce::TableListBoxModel,
                          public juce::TableListBox,
                          public juce::Slider::Listener,
                          public juce::Button::Listener
{
public:
    /** Reloads the rows from the handler (nothing without one). */
    void loadRows();

    const std::vector<MidiBindingRows::Row>& getRows() const noexcept { return rows; }

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics&, int, int, int, int, bool) override {}
    juce::Component* refreshComponentForCell(int row, int columnId, bool selected, juce::Component* existing) override;
    void sortOrderChanged(int columnId, bool forwards) override;
    int getColumnAutoSizeWidth(int columnId) override;

    void visibilityChanged() override;
    void resized() override;

    void sliderValueChanged(juce::Slider*) override {}
    void sliderDragEnded(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;

    static constexpr int tableWidth = 921;

protected:
    MidiSettingsTable(const juce::String& name, Ostrum::juce_ext::AudioApplication& processor, bool isGlobalScope, bool feature,
                      int height);

private:
    juce::Component* parameterCell(const MidiBindingRows::Row& row, int rowNumber, int columnId);
    juce::Component* featureCell(const MidiBindingRows::Row& row, int columnId);
    juce::Component* actionButton(const MidiBindingRows::Row& row, int rowNumber, int action);

    std::vector<MidiBindingRows::Row> rows;
    Ostrum::juce_ext::AudioApplication& processor;
    const bool isGlobalScope;
    const bool feature;
    MidiBindingRows::Comparator comparator = MidiBindingRows::compareNames;
    bool ascending = true;
};

/** The parameter bindings of the global or the preset scope. */
class MidiSettingsTableListBox : public MidiSettingsTable
{
public:
    MidiSettingsTableListBox(Ostrum::juce_ext::AudioApplication& processor, bool isGlobalScope, int height);
};

/** The bindings of the five feature actions (global scope). */
class MidiSettingsSpecialBindingsTableListBox : public MidiSettingsTable
{
public:
    explicit MidiSettingsSpecialBindingsTableListBox(Ostrum::juce_ext::AudioApplication& processor);
};
