#pragma once

// The last page of the capture wizard: the trace's name, its folder and its description. Every
// edit is written back at once into the current trace (text fields when they lose the focus,
// boxes when their choice changes) or, for the folder, into the trace manager; the page keeps no
// copy of the form. When a saved trace is edited the name and folder are locked.

#include "Source/ui/capture/juce_ext/NeuralMimeonPageBase.h"
#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"
#include "Source/ui/shell/juce_ext/IconTextEditor.h"

#include <array>
#include <memory>

class NeuralMimeonPageSaveComponent : public NeuralMimeonPageBase
{
public:
    enum Field
    {
        nameField,
        newFolderField,
        notesField,
        amplifierField,
        cabinetField,
        microphoneField,
        stompField,
        fieldCount
    };
    enum Box
    {
        folderBox,
        instrumentBox,
        gainTypeBox,
        boxCount
    };
    enum Row
    {
        amplifierRow,
        cabinetRow,
        microphoneRow,
        stompRow,
        rowCount
    };
    static constexpr int labelCount = 9;
    static constexpr int createNewFolderId = 1;

    /** The design centres of a device row's label and field for a trace type (y 0: not shown). */
    struct RowPlace
    {
        int x = 0, labelY = 0;
    };
    static std::array<RowPlace, rowCount> rowPlaces(const juce::String& traceType);

    /** A name that serves as a file name: trimmed, the characters files may not hold removed, the
        length limited, dots at both ends removed. */
    static juce::String makeLegalFileName(const juce::String& text);

    NeuralMimeonPageSaveComponent(Ostrum::juce_ext::AudioApplication& processor, NeuralTraceManager& traceManager, int mode);
    ~NeuralMimeonPageSaveComponent() override;

    void paint(juce::Graphics& g) override;
    void layoutComponents() override;
    void visibilityUpdated() override;
    bool canProceed() override { return true; }
    void resetPage() override;

    /** Cleans the field's text and writes it (the field's focus loss). */
    void commitField(int field);

    IconTextEditor& getField(int i) { return *fields[static_cast<size_t>(i)]; }
    juce::ComboBox& getBox(int i) { return *boxes[static_cast<size_t>(i)]; }
    AutoResizableLabel& getFieldLabel(int i) { return *fieldLabels[static_cast<size_t>(i)]; }
    AutoResizableLabel& getTitleLabel() noexcept { return *titleLabel; }

private:
    void refreshFolderList();
    void updateRowVisibility();
    void applyFolderChoice();
    void writeBoxText(int box, Ostrum::TraceVocabulary::TraceKey key);
    static void showBoxText(juce::ComboBox& box, const juce::String& text);

    std::unique_ptr<AutoResizableLabel> titleLabel, instructionLabel;
    std::array<std::unique_ptr<AutoResizableLabel>, labelCount> fieldLabels;
    std::array<std::unique_ptr<IconTextEditor>, fieldCount> fields;
    std::array<std::unique_ptr<juce::ComboBox>, boxCount> boxes;
};
