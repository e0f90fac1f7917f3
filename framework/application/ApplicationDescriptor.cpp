#include "framework/application/ApplicationDescriptor.h"

#include "framework/core/StringTokenizer.h"
#include "framework/core/UTF8.h"

#include <cmath>
#include <cstdlib>

namespace Ostrum
{
namespace
{
String text(const char* utf8) { return String::fromUTF8(utf8); }

/** The text with every code point lower-cased by the framework's table. */
String toLowerCase(const String& s)
{
    uint32_t* codePoints = decodeUTF8(s.toUTF8());
    toLowerCaseCodePoints(codePoints);
    char* bytes = encodeUTF8(codePoints);
    std::free(codePoints);
    return String::fromOwnedBuffer(bytes);
}

/** The "%i" texts of the parts joined by '.'. */
String joinVersion(int32_t a, int32_t b, int32_t c)
{
    return String::fromInt(a).withSuffix(".").concatenateInt(b).withSuffix(".").concatenateInt(c);
}
} // namespace

ApplicationDescriptor::ApplicationDescriptor(bool threePart)
    : name(text("My Application"))
    , description(text("My Application Description"))
    , manufacturer(text("Ostrum Audio Framework"))
    , webAddress(text("www.ostrum-framework.example"))
    , mailAddress(text("info@ostrum-framework.example"))
    , bundleIdentifier(text("com.ostrumframework.application"))
    , versionString(text("0.1.0"))
    , longVersionString(text("0.1.0.0"))
    , fullName(text("My Application v0.1.0"))
    , architecture(text("x86_64"))
    , buildNumber(text("0"))
    , secondaryVersion(text("0.0.0"))
    , threePartVersion(threePart)
{
}

ApplicationDescriptor::~ApplicationDescriptor() = default;

bool ApplicationDescriptor::equals(const ApplicationDescriptor& other) const
{
    // String equality already fails when either name holds no text.
    return applicationCode == other.applicationCode && name == other.name;
}

int32_t ApplicationDescriptor::getApplicationCode() const { return applicationCode; }
int32_t ApplicationDescriptor::getVersionNumber() const { return versionNumber; }
int32_t ApplicationDescriptor::getParameterCount() const { return parameterCount; }
String ApplicationDescriptor::getName() const { return name; }

String ApplicationDescriptor::getDisplayName() const { return (!displayName.isNull() && displayName.getLength() > 0) ? displayName : name; }

String ApplicationDescriptor::getDescription() const { return description; }
String ApplicationDescriptor::getManufacturer() const { return manufacturer; }
String ApplicationDescriptor::getWebAddress() const { return webAddress; }
String ApplicationDescriptor::getMailAddress() const { return mailAddress; }
String ApplicationDescriptor::getBundleIdentifier() const { return bundleIdentifier; }
String ApplicationDescriptor::getFullName() const { return fullName; }

String ApplicationDescriptor::getVersionString(bool longForm) const { return longForm ? longVersionString : versionString; }

String ApplicationDescriptor::getExtraInfo() const { return extraInfo; }
String ApplicationDescriptor::getBuildNumber() const { return buildNumber; }
String ApplicationDescriptor::getSecondaryVersion() const { return secondaryVersion; }

void ApplicationDescriptor::setApplicationCode(int32_t code) { applicationCode = code; }

void ApplicationDescriptor::setVersionNumber(int32_t number)
{
    versionNumber = number;
    rebuildVersionStrings();
    rebuildFullName();
}

void ApplicationDescriptor::setParameterCount(int32_t count) { parameterCount = count; }

void ApplicationDescriptor::setName(const String& newName)
{
    name = newName;
    rebuildBundleIdentifier();
    rebuildFullName();
}

void ApplicationDescriptor::setDisplayName(const String& newName) { displayName = newName; }
void ApplicationDescriptor::setDescription(const String& newText) { description = newText; }

void ApplicationDescriptor::setManufacturer(const String& maker)
{
    manufacturer = maker;
    rebuildBundleIdentifier();
}

void ApplicationDescriptor::setWebAddress(const String& address) { webAddress = address; }
void ApplicationDescriptor::setMailAddress(const String& address) { mailAddress = address; }
void ApplicationDescriptor::setExtraInfo(const String& newText) { extraInfo = newText; }
void ApplicationDescriptor::setBuildNumber(const String& newText) { buildNumber = newText; }
void ApplicationDescriptor::setSecondaryVersion(const String& newText) { secondaryVersion = newText; }

void ApplicationDescriptor::setVersionString(const String& versionText)
{
    // Summed in 64 bits and then truncated, so that absurd part values cannot overflow.
    int64_t sum = 0;
    StringTokenizer parts = StringTokenizer::withCharacterDelimiter(versionText, '.');
    for (int position = 0; parts.hasMoreTokens(); ++position)
    {
        const int64_t value = parts.nextToken().getIntValue();
        if (threePartVersion)
        {
            const int64_t weight = position == 0 ? 10000 : (position == 1 ? 100 : 1);
            sum += value * weight;
        }
        else
        {
            // 10^(3 - i) truncated: 1000, 100, 10, 1, then 0 for every further part.
            const int64_t weight = static_cast<int64_t>(std::pow(10.0, 3 - position));
            sum += value * weight;
        }
    }
    setVersionNumber(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(sum))));
}

void ApplicationDescriptor::rebuildVersionStrings()
{
    const int32_t n = versionNumber;
    if (threePartVersion)
    {
        versionString = joinVersion(n / 10000, (n % 10000) / 100, (n % 10000) % 100);
        longVersionString = versionString.withSuffix(".0");
    }
    else
    {
        versionString = joinVersion(n / 1000, (n % 1000) / 100, ((n % 1000) % 100) / 10);
        longVersionString = versionString.withSuffix(".").concatenateInt(((n % 1000) % 100) % 10);
    }
}

void ApplicationDescriptor::rebuildBundleIdentifier()
{
    const String joined = text("com.").concatenate(manufacturer).withSuffix(".").concatenate(name);
    bundleIdentifier = toLowerCase(joined.replace(text(" "), text("")));
}

void ApplicationDescriptor::rebuildFullName()
{
    fullName = name.concatenate(text(" v")).concatenate(versionString).withSuffix(" ").concatenate(architecture);
}

//==================================================================================================

AudioApplicationDescriptor::AudioApplicationDescriptor(bool threePart) : ApplicationDescriptor(threePart), fileExtension(text("json")) {}

AudioApplicationDescriptor::~AudioApplicationDescriptor() = default;

int32_t AudioApplicationDescriptor::getDefaultInputChannels() const { return defaultInputChannels; }
int32_t AudioApplicationDescriptor::getDefaultOutputChannels() const { return defaultOutputChannels; }
bool AudioApplicationDescriptor::getAcceptsSidechain() const { return acceptsSidechain; }

File AudioApplicationDescriptor::getBanksFolder() const
{
    // Built once, from whichever descriptor asks first, and kept for the process's lifetime.
    static const File defaultFolder(
        text("${documents}/").concatenate(getManufacturer()).withSuffix("/").concatenate(getName()).withSuffix("/Banks"));

    const String& configured = banksFolder.getFullPath();
    if (!configured.isNull() && configured.getLength() > 0 && banksFolder.isDirectory())
        return banksFolder;
    return defaultFolder;
}

String AudioApplicationDescriptor::getFileExtension() const { return fileExtension; }

void AudioApplicationDescriptor::setDefaultInputChannels(int32_t count) { defaultInputChannels = count; }
void AudioApplicationDescriptor::setDefaultOutputChannels(int32_t count) { defaultOutputChannels = count; }
void AudioApplicationDescriptor::setAcceptsSidechain(bool accepts) { acceptsSidechain = accepts; }
void AudioApplicationDescriptor::setBanksFolder(const File& folder) { banksFolder = folder; }
void AudioApplicationDescriptor::setFileExtension(const String& extension) { fileExtension = extension; }

} // namespace Ostrum
