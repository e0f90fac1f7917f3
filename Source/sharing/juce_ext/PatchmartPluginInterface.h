#pragma once

#include "Source/sharing/AccountSession.h"
#include "Source/sharing/PatchmartClientConfig.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Rigvale::Sharing
{

/** Everything the sharing feature needs of the product: it knows nothing of traces, folders or
    files itself. getClientConfig may be called from any thread; every other operation runs on
    the message thread, because it touches the editor's views and the trace banks. */
class PatchmartPluginInterface
{
public:
    /** One program (trace) the sharing feature uploads or downloads; passed around as a
        shared_ptr. The user id and user name are the uploader's. */
    class ProgramInterface
    {
    public:
        virtual ~ProgramInterface() = default;
        virtual std::string getUserId() const = 0;
        virtual void setUserId(const std::string& userId) = 0;
        virtual std::string getUser() const = 0;
        virtual void setUser(const std::string& user) = 0;
    };

    using Program = std::shared_ptr<ProgramInterface>;

    virtual ~PatchmartPluginInterface() = default;

    /** Whether downloads can be stored now. */
    virtual bool isAvailable() = 0;
    virtual const PatchmartClientConfig& getClientConfig() = 0;
    virtual AccountSession* getAccountSession() = 0;

    /** The program's entity type key, or empty. */
    virtual std::string getEntityType(const ProgramInterface& program) = 0;
    virtual std::string getProgramName(const ProgramInterface& program) = 0;
    /** The searchable description sent with an upload. */
    virtual juce::DynamicObject::Ptr getEntityMetadata(const ProgramInterface& program) = 0;
    /** The bytes of the file that is uploaded, or none. */
    virtual std::optional<juce::MemoryBlock> serializeProgram(const ProgramInterface& program) = 0;

    /** A text that refuses the upload; empty lets it go on. */
    virtual juce::String getUploadError(const ProgramInterface&) { return {}; }
    /** A warning the user must confirm before the upload. */
    virtual std::optional<std::string> getUploadWarning(const ProgramInterface&) { return std::nullopt; }
    /** The program that is uploaded instead of this one; null stops the upload. */
    virtual Program prepareForUpload(Program program) { return program; }

    /** A program made from downloaded file bytes, or null. */
    virtual Program makeProgramFromData(juce::MemoryBlock bytes, std::string entityType) = 0;
    /** Stores the program in a user folder; empty on success, else an error text. */
    virtual juce::String saveIntoFolder(ProgramInterface& program, std::string folder, std::string name, std::string entityType) = 0;
    /** Empty when the name is free in that folder, else an error text. */
    virtual juce::String checkNameInFolder(std::string folder, std::string name, std::string entityType) = 0;
    virtual juce::StringArray getFolderNames(std::string entityType) = 0;
    /** The multi-line text shown in an item's details. */
    virtual std::string describeTrace(const juce::var& metadata, std::string entityType) = 0;
    /** The entity types offered as a filter: (key, display name). */
    virtual std::vector<std::pair<std::string, std::string>> getEntityTypes() { return {}; }
};

} // namespace Rigvale::Sharing
