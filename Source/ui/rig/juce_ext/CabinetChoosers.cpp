/*
 * Fills the cabinet view's combo boxes and carries out what is picked in them. The external
 * chooser reads its path from program metadata, rebuild turns the path's folder into items, and
 * handleChoice maps the selected id back to an action or a file. Item ids and the files vector are
 * two halves of one mapping, so they are always refilled together. After an action item, rebuild
 * puts the box back to the stored file.
 */
#include "Source/ui/rig/juce_ext/CabinetChoosers.h"

#include "Source/ui/platform/juce_ext/DesktopServices.h"

#include "framework/core/juce_ext/JuceString.h"

#include <algorithm>

#include <sys/stat.h>

namespace
{
bool isWav(const juce::File& f) { return f.getFileExtension().equalsIgnoreCase(".wav"); }

/** A regular file: a folder, a pipe or a device never is one (opening a pipe could block). */
bool isRegularFile(const juce::File& f)
{
    // The braces zero the structure. stat follows symbolic links, so a link to a regular file
    // passes.
    struct stat info
    {
    };
    return stat(f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

// Natural order compares runs of digits as numbers, so "IR 2" comes before "IR 10"; letter case is
// ignored.
int compareNaturally(const juce::String& a, const juce::String& b) { return a.compareNatural(b, false); }
} // namespace

juce::String microphonePointerStrip(const juce::String& cabinetName)
{
    struct Microphone
    {
        const char* mark;
        const char* strip;
    };
    // The first match in table order wins, wherever the mark stands in the name: "121 + 57" gives
    // the strip for "57".
    static constexpr Microphone microphones[] = {
        { "57", "KnobMicrophonePointerSM57Tilted.png" },   { "87", "KnobMicrophonePointerU87.png" },
        { "121", "KnobMicrophonePointerR121.png" },        { "421", "KnobMicrophonePointerMD421Tilted.png" },
        { "184", "KnobMicrophonePointerKM184Tilted.png" }, { "112", "KnobMicrophonePointerD112.png" },
    };
    for (const Microphone& m : microphones)
        if (cabinetName.contains(m.mark))
            return m.strip;
    return "KnobMicrophonePointerSM57Tilted.png";
}

// The names arrive by value, so sorting leaves the caller's list as it was.
void fillCabinetChooser(juce::ComboBox& chooser, juce::StringArray names, const juce::String& selected)
{
    std::sort(names.begin(), names.end(), [](const juce::String& a, const juce::String& b) { return compareNaturally(a, b) < 0; });
    chooser.clear(juce::dontSendNotification);
    // Ids start at 1 because JUCE keeps 0 for "nothing selected".
    for (int i = 0; i < names.size(); ++i)
        chooser.addItem(names[i], i + 1);
    chooser.setText(selected, juce::dontSendNotification);
}

ExternalIRChooser::ExternalIRChooser(Ostrum::juce_ext::AudioApplication& processor, const Ostrum::String& metadataKey,
                                     juce::ComboBox& chooser, ComboBoxCycleButtons& arrows)
    : application(processor), key(metadataKey), box(chooser), cycle(arrows)
{
    // The handler captures this, so the destructor must clear it: the box outlives the chooser.
    // Nothing is listed until rebuild is called.
    box.onChange = [this] { handleChoice(); };
}

ExternalIRChooser::~ExternalIRChooser()
{
    *alive = false;
    box.onChange = nullptr;
}

juce::File ExternalIRChooser::currentFile() const
{
    const Ostrum::Variant& stored = application.getProgramMetadata(key);
    const juce::String path = stored.isString() ? Ostrum::juce_ext::toJuceString(stored.getString()) : juce::String();
    // Checked before a File is made, as JUCE's File expects an absolute path. An empty string
    // fails here too.
    if (!juce::File::isAbsolutePath(path))
        return {};
    const juce::File file(path);
    return isWav(file) && isRegularFile(file) ? file : juce::File();
}

void ExternalIRChooser::rebuild()
{
    box.clear(juce::dontSendNotification);
    files.clear();
    box.addItem(TRANS("Load..."), loadItem);
    const Ostrum::Variant& stored = application.getProgramMetadata(key);
    // Tells a slot with no path from one whose path cannot be used; each has its own text.
    const bool empty = !stored.isString() || stored.getString().isEmpty();
    const juce::File file = currentFile();
    if (file == juce::File())
        box.setTextWhenNothingSelected(TRANS(empty ? noFileText : missingFileText));
    else
    {
        // Lists every file and lets isWav decide, so ".WAV" is found as well and siblings pass the
        // same test as the current file.
        for (const juce::File& sibling : file.getParentDirectory().findChildFiles(juce::File::findFiles, false, "*"))
            if (isWav(sibling) && isRegularFile(sibling))
                files.push_back(sibling);
        std::sort(files.begin(), files.end(), [](const juce::File& a, const juce::File& b) {
            return compareNaturally(a.getFileNameWithoutExtension(), b.getFileNameWithoutExtension()) < 0;
        });
        box.addSeparator();
        for (size_t i = 0; i < files.size(); ++i)
            box.addItem(files[i].getFileNameWithoutExtension(), firstFileItem + static_cast<int>(i));
        box.addSeparator();
        box.addItem(TRANS("Remove"), removeItem);
        box.addItem(
            TRANS((juce::SystemStats::getOperatingSystemType() & juce::SystemStats::MacOSX) != 0 ? "Show in Finder" : "Show in Explorer"),
            showItem);
        // The file can vanish between the check and the listing; then nothing is selected.
        const auto chosen = std::find(files.begin(), files.end(), file);
        if (chosen != files.end())
            box.setSelectedId(firstFileItem + static_cast<int>(chosen - files.begin()), juce::dontSendNotification);
    }
    // The arrows step through the folder's files only, never onto the other items.
    cycle.firstIndex = 1;
    // Separators are not counted. With three files there are 1 + 3 + 2 = 6 items, so the arrows
    // run over indices 1 to 3. With "Load..." alone the last index is -2, an empty range.
    cycle.lastIndex = box.getNumItems() - 3;
}

void ExternalIRChooser::store(const juce::String& path)
{
    application.setProgramMetadataUndoable(key, Ostrum::Variant::fromString(Ostrum::String::fromUTF8(path.toRawUTF8())));
}

void ExternalIRChooser::handleChoice()
{
    // Id 0, nothing selected, matches no branch. Picking a sibling needs no rebuild: the folder
    // stays the same and the box already shows the choice.
    const int id = box.getSelectedId();
    if (id == loadItem)
    {
        DesktopServices::FileChooserRequest request;
        request.title = TRANS("Select an Impulse Response .wav file to load...");
        request.filePatterns = "*.wav";
        request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        // The callback holds its own share of the flag, which therefore outlives the chooser, and
        // must test it before touching any member.
        DesktopServices::get().chooseFiles(request, [this, alive = alive](const juce::Array<juce::File>& chosen) {
            if (!*alive)
                return;
            if (!chosen.isEmpty())
                store(chosen.getFirst().getFullPathName());
            rebuild();
        });
        // Until the dialog answers the chooser shows what it showed before.
        rebuild();
    }
    else if (id == removeItem)
    {
        store({});
        rebuild();
    }
    else if (id == showItem)
    {
        // Checked again at the click, since the file may have gone since the list was built.
        if (const juce::File file = currentFile(); file != juce::File())
            DesktopServices::get().revealToUser(file);
        rebuild();
    }
    else if (id >= firstFileItem && id - firstFileItem < static_cast<int>(files.size()))
        store(files[static_cast<size_t>(id - firstFileItem)].getFullPathName());
}
