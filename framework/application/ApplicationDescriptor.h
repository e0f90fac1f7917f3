#pragma once

#include "framework/core/File.h"
#include "framework/core/String.h"

#include <cstdint>

namespace Ostrum
{

/** Who an application is: its four-character code, name, maker, version in three forms, bundle
    identifier and a few further identity texts.

    The bundle identifier, the two version texts and the full name are derived: the setters of
    their sources rebuild them at once, so they always match the last name, maker and version
    number set. A new descriptor holds literal start values only, so its full name carries no
    architecture until the first rebuild.

    Version numbers come in two encodings, chosen once at construction:
    - four-part (threePartVersion false): a.b.c.d is a*1000 + b*100 + c*10 + d (the start value
      100 is 0.1.0.0);
    - three-part (threePartVersion true): a.b.c is a*10000 + b*100 + c (2.0.1 is 20001).

    A descriptor is filled through its setters while it is being built and only read afterwards,
    from any thread, without locks. */
class ApplicationDescriptor
{
public:
    explicit ApplicationDescriptor(bool threePartVersion);

    // The virtual operations, in the order of their slots.

    virtual ~ApplicationDescriptor();

    /** Both application codes are equal and both names hold text with the same bytes. */
    virtual bool equals(const ApplicationDescriptor& other) const;

    virtual int32_t getApplicationCode() const;
    virtual int32_t getVersionNumber() const;
    virtual int32_t getParameterCount() const;
    virtual String getName() const;

    /** The display name when it holds at least one character, else the name. */
    virtual String getDisplayName() const;

    virtual String getDescription() const;
    virtual String getManufacturer() const;
    virtual String getWebAddress() const;
    virtual String getMailAddress() const;
    virtual String getBundleIdentifier() const;
    virtual String getFullName() const;

    /** The short version text ("2.0.1"), or the long one ("2.0.1.0") when longForm is true. */
    virtual String getVersionString(bool longForm) const;

    virtual String getExtraInfo() const;
    virtual String getBuildNumber() const;
    virtual String getSecondaryVersion() const;

    virtual void setApplicationCode(int32_t code);

    /** Stores the number, rebuilds both version texts, then the full name. */
    virtual void setVersionNumber(int32_t number);

    virtual void setParameterCount(int32_t count);

    /** Stores the name, rebuilds the bundle identifier, then the full name. */
    virtual void setName(const String& newName);

    virtual void setDisplayName(const String& newName);
    virtual void setDescription(const String& text);

    /** Stores the maker and rebuilds the bundle identifier (the full name holds no maker). */
    virtual void setManufacturer(const String& maker);

    virtual void setWebAddress(const String& address);
    virtual void setMailAddress(const String& address);
    virtual void setExtraInfo(const String& text);
    virtual void setBuildNumber(const String& text);
    virtual void setSecondaryVersion(const String& text);

    /** Reads a dotted version text ("2.0.1") into a number by the descriptor's encoding and
        stores it through setVersionNumber. Parts are split at '.'; a part that is not a number
        counts as 0; an empty text gives 0.
        - four-part: the parts weigh 1000, 100, 10 and 1 from the left; further parts weigh 0.
        - three-part: the first part weighs 10000, the second 100, every further part 1. */
    virtual void setVersionString(const String& text);

    /** The version encoding chosen at construction. */
    bool usesThreePartVersion() const noexcept { return threePartVersion; }

protected:
    void rebuildVersionStrings();
    void rebuildBundleIdentifier();
    void rebuildFullName();

    int32_t applicationCode = 0;
    int32_t versionNumber = 100;
    int32_t parameterCount = 0;
    String name;
    String displayName;
    String description;
    String manufacturer;
    String webAddress;
    String mailAddress;
    String bundleIdentifier;
    String versionString;
    String longVersionString;
    String fullName;
    String extraInfo;
    String architecture;
    String buildNumber;
    String secondaryVersion;
    bool threePartVersion = false;
};

/** The descriptor of an audio plug-in: the identity plus the folder of its banks and the
    extension of its files. */
class AudioApplicationDescriptor : public ApplicationDescriptor
{
public:
    explicit AudioApplicationDescriptor(bool threePartVersion);
    ~AudioApplicationDescriptor() override;

    // The virtual operations that follow the base's, in the order of their slots.

    /** The number of input and of output channels the application starts with (nothing in the
        system reads them; they stay 2 and 2). */
    virtual int32_t getDefaultInputChannels() const;
    virtual int32_t getDefaultOutputChannels() const;

    /** Whether the application offers a side-chain input (false; nothing reads it). */
    virtual bool getAcceptsSidechain() const;

    /** The configured banks folder when it is set and is an existing directory; otherwise the
        default one: "${documents}/<maker>/<name>/Banks", built once per process from the maker
        and name of the descriptor that asks first. */
    virtual File getBanksFolder() const;

    virtual String getFileExtension() const;

    virtual void setDefaultInputChannels(int32_t count);
    virtual void setDefaultOutputChannels(int32_t count);
    virtual void setAcceptsSidechain(bool accepts);
    virtual void setBanksFolder(const File& folder);
    virtual void setFileExtension(const String& extension);

protected:
    int32_t defaultInputChannels = 2;
    int32_t defaultOutputChannels = 2;
    bool acceptsSidechain = false;
    File banksFolder;
    String fileExtension;
};

/** A four-character code packed with its first character in the most significant byte. */
constexpr int32_t makeFourCharacterCode(const char (&code)[5]) noexcept
{
    return static_cast<int32_t>(
        (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(code[3])));
}

} // namespace Ostrum
