// The writing of program files by the program manager: Save into a program's own file, and the
// save of a program under a new name into a folder.

#include "Source/ui/browsers/juce_ext/NameOrder.h"
#include "Source/ui/browsers/juce_ext/ProgramManagerComponent.h"

#include "framework/core/File.h"
#include "framework/core/JSON.h"
#include "framework/core/Variant.h"

namespace RigvaleBrowsers
{
// The version number written into saved programs, or 0 without a descriptor.
int32_t ProgramManagerComponent::pluginVersion() const
{
    return aggregator->descriptor != nullptr ? aggregator->descriptor->getVersionNumber() : 0;
}

// An empty file means refusal: the folder is empty, the name contains a separator, as "a/b" does,
// or the joined path would leave the folder. Callers may pass the result straight on, as
// writeProgram turns an empty file into an error.
juce::File ProgramManagerComponent::fileIn(const juce::File& folder, const juce::String& leafName)
{
    Ostrum::File joined;
    if (leafName.containsAnyOf("/\\") || folder == juce::File()
        || !Ostrum::joinConfined(Ostrum::File(Ostrum::String::fromJuceString(folder.getFullPathName())),
                                 Ostrum::String::fromJuceString(leafName), joined)
                .ok)
        return {};
    return juce::File(joined.getFullPath().toJuceString());
}

juce::MemoryBlock ProgramManagerComponent::encodeProgramText(const juce::String& jsonText)
{
    const char* utf8 = jsonText.toRawUTF8();
    // The length is counted in bytes, not characters, and leaves out the terminating zero: "é"
    // gives a block of 2 bytes.
    return juce::MemoryBlock(utf8, jsonText.getNumBytesAsUTF8());
}

juce::String ProgramManagerComponent::writeFile(const juce::File& file, const juce::MemoryBlock& bytes)
{
    // A whole-file replacement rather than truncating the file in place: a failure part-way
    // (a full disk, a crash) leaves the old file as it was.
    const Ostrum::File target(Ostrum::String::fromJuceString(file.getFullPathName()));
    const Ostrum::Result written = target.replaceWithData(bytes.getData(), static_cast<int64_t>(bytes.getSize()));
    if (written.ok)
        return {};
    return "Error writing file: " + file.getFullPathName() + " (" + written.message.toJuceString() + ")";
}

// Like writeFile, returns an empty string on success and the error text otherwise, which is why
// callers test isNotEmpty() for failure.
juce::String ProgramManagerComponent::writeProgram(const Ostrum::Program& copy, const juce::File& file)
{
    if (file == juce::File())
        return "Error writing file: the name leaves its folder";
    Ostrum::Variant object = Ostrum::Variant::makeEmpty(Ostrum::Variant::objectKind);
    copy.toJson(object);
    return writeFile(file, encodeProgramText(Ostrum::JSON::write(object).toJuceString()));
}

juce::String ProgramManagerComponent::saveFailureMessage(const juce::File& folder) const
{
    return "Error while saving the " + kindName + ".\nPlease check your user permissions for the folder:\n" + folder.getFullPathName();
}

void ProgramManagerComponent::saveProgramToFolder(int bankIndex, int programIndex)
{
    Ostrum::ProgramBank* bank = bankIndex >= 0 && bankIndex < aggregator->banks.getCount() ? &aggregator->banks[bankIndex] : nullptr;
    Ostrum::Program* program = bank != nullptr ? bank->getProgram(programIndex) : nullptr;
    if (program == nullptr)
    {
        showError(kindName + " not found");
        return;
    }
    if (program->readOnly)
    {
        showError(kindName + " is read-only");
        return;
    }
    // The default program, and whatever sits in the default bank, has no file of its own to save
    // into, so the save becomes a question for a name and folder. The program saved that way
    // becomes the current one.
    if (program->name.toJuceString() == reservedDefaultName() || bank->name.toJuceString() == reservedDefaultName())
    {
        addProgram(*program, bankIndex, "New " + kindName, true, false, true);
        return;
    }

    // The bank name, version and preparation go into a copy, so a failed write leaves the program
    // in memory as it was.
    Ostrum::Program copy(*program);
    copy.bank = bank->name;
    copy.version = pluginVersion();
    prepareProgramForWrite(copy);
    const juce::File file = getProgramFile(bankIndex, programIndex);
    const juce::File folder = getProgramFile(bankIndex, -1);
    if (folder != juce::File())
        folder.createDirectory();
    if (writeProgram(copy, file).isNotEmpty())
    {
        showError(saveFailureMessage(folder != juce::File() ? folder : getProgramFile(-1, -1)));
        return;
    }
    // Only after a successful write do the present values become the stored ones, which
    // resetToDefaults goes back to, and the program stops counting as unsaved.
    program->storeAsDefaults();
    program->unsaved = false;
}

bool ProgramManagerComponent::saveProgramAs(const Ostrum::Program& program, const juce::String& name, int bankIndex,
                                            const juce::String& bankName, const juce::File& folder, bool makeCurrent)
{
    // The name is expected to be legal already; both paths through addProgram pass it through
    // legalName. Only emptiness and duplicates are checked here.
    if (name.isEmpty())
    {
        showError(kindName + " name cannot be empty");
        return false;
    }
    Ostrum::ProgramBank* bank = bankIndex >= 0 && bankIndex < aggregator->banks.getCount() ? &aggregator->banks[bankIndex] : nullptr;
    if (bank == nullptr)
    {
        showError("No folder selected");
        return false;
    }
    // Ignoring letter case, as the bank's own replacement does: "rock" beside "Rock" would
    // replace the other program in memory while both files stay.
    if (bank->indexOfProgram(Ostrum::String::fromJuceString(name)) != -1)
    {
        showError("A " + kindName + " named '" + name + "' already exists in '" + bankName
                  + "'. Please remove it and try again or choose another name or folder.");
        return false;
    }

    Ostrum::Program made =
        Ostrum::Program::copyAs(program, Ostrum::String::fromJuceString(name), Ostrum::String::fromJuceString(bankName), pluginVersion());
    prepareNewProgram(made);
    prepareProgramForWrite(made);
    // The new program starts with its present values as its stored ones, so it matches its file
    // from the beginning.
    made.storeAsDefaults();

    // The write comes before any change in memory: a failed write must not cost the user the
    // current program that has no file yet, nor move them to another bank.
    const juce::File target = fileIn(folder, name + "." + fileExtension);
    folder.createDirectory();
    if (writeProgram(made, target).isNotEmpty())
    {
        showError(saveFailureMessage(folder));
        return false;
    }

    // When the new program is to be current, it takes the place of an unsaved current one, which
    // is removed from its bank. Otherwise that program stays.
    if (makeCurrent)
    {
        const int current = aggregator->defaultBankIndex;
        if (current >= 0 && current < aggregator->banks.getCount())
        {
            Ostrum::ProgramBank& currentBank = aggregator->banks[current];
            if (const Ostrum::Program* p = currentBank.getProgram(currentBank.currentIndex); p != nullptr && p->unsaved)
                currentBank.removeCurrentProgram();
        }
    }
    switchToBank(bankName);
    // Read again because switchToBank changes which bank is current.
    const int current = aggregator->defaultBankIndex;
    if (current >= 0 && current < aggregator->banks.getCount())
    {
        Ostrum::ProgramBank& currentBank = aggregator->banks[current];
        // The program being left goes back to its stored values before the new one takes over, so
        // its edits live on only in the new program.
        if (makeCurrent)
            if (Ostrum::Program* p = currentBank.getProgram(currentBank.currentIndex))
                p->resetToDefaults(false);
        currentBank.addProgram(made, makeCurrent);
    }

    // The position is asked of the bank after the insertion, then used for the row the tree marks
    // and shows.
    const int newIndex = bank->indexOfProgram(made.name);
    tree.rebuild(bankIndex, newIndex, bankIndex, newIndex, -1);
    contentChanged();
    programSavedAs();
    return true;
}

} // namespace RigvaleBrowsers
