#pragma once

// What the dual cabinet view's choosers list and do. A slot's internal cabinet chooser lists the
// cabinet names of the installed packages; its external impulse-response chooser offers "Load...",
// the .wav files of the current file's folder (its arrows step through these only), "Remove" and
// the file manager. Both write the current program's metadata undoably, so every choice is one
// undo step and is kept with the preset; the processor applies it to the slot.
//
// A stored path comes from presets, packs and sessions, so it is taken only when it names an
// absolute path to an existing regular file with a .wav extension (in any letter case): anything
// else shows the error text and lists no folder. New paths come only from the file chooser or the
// folder's own listing, and each item keeps its file rather than rebuilding a path from its text.

#include "Source/ui/rig/juce_ext/ComboBoxCycleButtons.h"

#include "framework/application/juce_ext/AudioApplication.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The 45-frame pointer strip of the microphone a cabinet name names (its first of "57", "87",
    "121", "421", "184", "112", case-sensitive); the SM57's for none. */
juce::String microphonePointerStrip(const juce::String& cabinetName);

/** Fills an internal cabinet chooser: the names in natural order as items 1, 2, ..., and the
    stored name selected by text (a name not in the list is only shown), without notification. */
void fillCabinetChooser(juce::ComboBox& chooser, juce::StringArray names, const juce::String& selected);

/** The external impulse-response chooser of one slot: fills its combo box from the metadata key
    and handles its choices. The combo box and the arrows belong to the view and outlive this. */
class ExternalIRChooser
{
public:
    enum ItemId
    {
        loadItem = 1,
        removeItem = 2,
        showItem = 3,
        firstFileItem = 4
    };

    static constexpr const char* noFileText = "No external IR selected";
    static constexpr const char* missingFileText = "Error: selected external IR doesn't exist";

    /** Takes over the combo box's change action. */
    ExternalIRChooser(Ostrum::juce_ext::AudioApplication& processor, const Ostrum::String& metadataKey, juce::ComboBox& chooser,
                      ComboBoxCycleButtons& arrows);
    ~ExternalIRChooser();

    /** Fills the chooser for the key's path, selects its file (without notification) and sets
        the arrows' range to the folder's files. */
    void rebuild();

    /** The chooser's change action, by the id now selected: load (a file dialog; a cancelled one
        changes nothing), remove, show the folder, or take the sibling file. */
    void handleChoice();

    /** The key's path when it may be used: an absolute path of an existing regular .wav file. */
    juce::File currentFile() const;

private:
    void store(const juce::String& path);

    Ostrum::juce_ext::AudioApplication& application;
    Ostrum::String key;
    juce::ComboBox& box;
    ComboBoxCycleButtons& cycle;
    // The file of each listed item, by item id - firstFileItem.
    std::vector<juce::File> files;
    // The file dialog answers after this chooser may be gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
