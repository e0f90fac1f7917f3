#include "Source/content/RigvaleProfilesManager.h"

#include <cstring>

using Ostrum::File;
using Ostrum::String;

using Reference = RigvaleProfilesManager::ProgramBankReference;

namespace
{
std::shared_ptr<const PackPicture> decodePicture(const PackPictureDecoder* decoder, const File& file)
{
    if (decoder == nullptr || file.getFullPath().isEmpty() || !file.exists() || file.isDirectory())
        return nullptr;
    return decoder->decode(file);
}
} // namespace

Reference::ProgramBankReference() : name(String::fromUTF8("Unknown")), info(String::fromUTF8("TBA")) {}

Reference::ProgramBankReference(const File& bankFile, const PackPictureDecoder* decoder) : Reference()
{
    name = bankFile.getFileName(false);
    picture = decodePicture(decoder, bankFile.getParentDirectory().getChildFile(name.concatenateUTF8(".rvp")));
}

Reference::ProgramBankReference(const String& packName, const String& packInfo, const File& pictureFile, const PackPictureDecoder* decoder)
    : name(packName), info(packInfo), state(Unavailable), picture(decodePicture(decoder, pictureFile)), indexState(Unavailable)
{
}

Reference::ProgramBankReference(const Reference& other) { copyFrom(other); }

Reference& Reference::operator=(const Reference& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

void Reference::copyFrom(const Reference& other)
{
    name = other.name;
    info = other.info;
    state.store(other.state.load(std::memory_order_acquire), std::memory_order_release);
    kind = other.kind;
    picture = other.picture;
    // The rows are written by the index thread before it publishes Loaded and never again, so
    // they are only taken once published; before that a reference holds no rows anyway.
    const uint32_t index = other.indexState.load(std::memory_order_acquire);
    presetIndex = index == Loaded ? other.presetIndex : Ostrum::CSVReader();
    indexState.store(index, std::memory_order_release);
}

int Reference::kindFromText(const String& text) { return text.equalsIgnoreCase(String::fromUTF8("amp")) ? Amp : Artist; }

int Reference::NameComparator::compare(const Reference& a, const Reference& b) const
{
    const char* x = a.name.isNull() ? "" : a.name.toUTF8();
    const char* y = b.name.isNull() ? "" : b.name.toUTF8();
    const int c = std::strcmp(x, y); // compares the bytes as unsigned characters
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool Reference::NameComparator::equals(const Reference& a, const Reference& b) const { return a.name == b.name; }
