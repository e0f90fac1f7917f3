#pragma once

#include "Source/sharing/ServiceBaseAddress.h"
#include "Source/sharing/juce_ext/PatchmartPluginInterface.h"
#include "Source/sharing/juce_ext/TraceLibraryViews.h"

class NeuralTraceManager;

namespace Rigvale::Sharing
{

/** The product's side of the sharing feature: translates between the service's vocabulary
    (entity types, entity metadata, file bytes) and the product's (trace types and keys, user
    trace folders, trace files), decides the service's base address, and stores downloads into
    the user's trace folders through the editor's trace views. */
class RigvalePatchmartImpl : public PatchmartPluginInterface
{
public:
    /** The user traces folder and the trace file extension (with or without its dot) decide
        where a stored download may land. */
    RigvalePatchmartImpl(NeuralTraceManager& traceManager, juce::File userTracesFolder, juce::String traceExtension);

    /** The editor's trace views, or null while no editor exists. */
    void setViewLinks(TraceLibraryViews* views) noexcept { viewLinks = views; }

    /** The base address from the override file in the user's Documents folder (see
        chooseServiceBaseAddress); a non-default choice is logged (an address is no secret). */
    static juce::String getServiceBaseUrl();

    /** The override file below a Documents folder. */
    static juce::File overrideFileIn(const juce::File& documentsFolder);

    /** True exactly for the five entity type keys. */
    static bool isValidEntityType(const std::string& entityType);

    bool isAvailable() override { return true; }
    const PatchmartClientConfig& getClientConfig() override;
    AccountSession* getAccountSession() override { return &AccountSession::processWide(); }
    std::string getEntityType(const ProgramInterface& program) override;
    std::string getProgramName(const ProgramInterface& program) override;
    juce::DynamicObject::Ptr getEntityMetadata(const ProgramInterface& program) override;
    std::optional<juce::MemoryBlock> serializeProgram(const ProgramInterface& program) override;
    Program makeProgramFromData(juce::MemoryBlock bytes, std::string entityType) override;
    juce::String saveIntoFolder(ProgramInterface& program, std::string folder, std::string name, std::string entityType) override;
    juce::String checkNameInFolder(std::string folder, std::string name, std::string entityType) override;
    juce::StringArray getFolderNames(std::string entityType) override;
    std::string describeTrace(const juce::var& metadata, std::string entityType) override;
    std::vector<std::pair<std::string, std::string>> getEntityTypes() override;

private:
    NeuralTraceManager& traces;
    const juce::File userTracesFolder;
    const juce::String traceExtension;
    TraceLibraryViews* viewLinks = nullptr;
};

} // namespace Rigvale::Sharing
