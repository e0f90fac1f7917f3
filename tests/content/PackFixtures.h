#pragma once

// Pack fixtures of the profiles manager tests: bank texts, one-entry and two-entry zip archives
// (stored entries), a picture decoder that recognises its own tiny format, and a counter of the
// opens of a file (so a test sees how often a bank file was read).

#include "Source/content/PackPicture.h"
#include "Source/content/RigvaleProfilesManager.h"

#include "tests/content/ContentTestKit.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace content_test
{

/** A bank in the pack format, programs given as JSON texts. */
inline std::string bankJson(const std::string& name, const std::vector<std::string>& programs, int version = 2010,
                            const std::string& application = "Rigvale - Mimeon")
{
    std::string list;
    for (size_t i = 0; i < programs.size(); ++i)
        list += (i > 0 ? ", " : "") + programs[i];
    return "{ \"Name\" : \"" + name + "\", \"Application\" : { \"Name\" : \"" + application
           + "\" }, \"Attributes\" : { \"Read Only\" : true, \"Version\" : " + std::to_string(version) + " }, \"Programs\" : [ " + list
           + " ], \"Default Program\" : 0 }";
}

/** A pack preset setting the given parameters (JSON members such as "\"Output Level\" : 0.8"). */
inline std::string programJson(const std::string& name, const std::vector<std::string>& parameters = {}, const std::string& metadata = "")
{
    std::string list;
    for (size_t i = 0; i < parameters.size(); ++i)
        list += (i > 0 ? ", { " : "{ ") + parameters[i] + " }";
    return "{ \"Name\" : \"" + name + "\", \"Parameters\" : [ " + list + " ]"
           + (metadata.empty() ? "" : ", \"Metadata\" : { " + metadata + " }") + " }";
}

inline uint32_t crc32Of(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes)
    {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

/** A zip archive of stored entries (name, content). */
inline std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    auto le16 = [](std::string& out, uint32_t v) { out += static_cast<char>(v & 0xFF), out += static_cast<char>((v >> 8) & 0xFF); };
    auto le32 = [&](std::string& out, uint32_t v) { le16(out, v & 0xFFFF), le16(out, v >> 16); };
    std::string archive;
    std::string directory;
    for (const auto& [name, content] : entries)
    {
        const uint32_t offset = static_cast<uint32_t>(archive.size());
        const uint32_t crc = crc32Of(content);
        const auto size = static_cast<uint32_t>(content.size());
        le32(archive, 0x04034b50u);
        for (uint32_t v : { 20u, 0u, 0u, 0u, 0x21u })
            le16(archive, v); // version, flags, method 0, time, date
        le32(archive, crc), le32(archive, size), le32(archive, size);
        le16(archive, static_cast<uint32_t>(name.size())), le16(archive, 0);
        archive += name + content;

        le32(directory, 0x02014b50u);
        for (uint32_t v : { 20u, 20u, 0u, 0u, 0u, 0x21u })
            le16(directory, v); // made by, needed, flags, method, time, date
        le32(directory, crc), le32(directory, size), le32(directory, size);
        for (uint32_t v : { static_cast<uint32_t>(name.size()), 0u, 0u, 0u, 0u })
            le16(directory, v); // name, extra, comment, disk, internal attributes
        le32(directory, 0), le32(directory, offset);
        directory += name;
    }
    const auto directoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    le32(archive, 0x06054b50u);
    for (uint32_t v : { 0u, 0u, static_cast<uint32_t>(entries.size()), static_cast<uint32_t>(entries.size()) })
        le16(archive, v);
    le32(archive, static_cast<uint32_t>(directory.size())), le32(archive, directoryOffset), le16(archive, 0);
    return archive;
}

/** Pictures of the tests: a file "PIC <width> <height>" decodes to a picture of that size; any
    other file to none. */
class TestPicture : public PackPicture
{
public:
    TestPicture(int w, int h) : width(w), height(h) {}
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }

private:
    int width;
    int height;
};

class TestPictureDecoder : public PackPictureDecoder
{
public:
    std::shared_ptr<const PackPicture> decode(const Ostrum::File& file) const override
    {
        ++decodes;
        std::ifstream in(file.getFullPath().toStdString());
        std::string tag;
        int w = 0;
        int h = 0;
        if (!(in >> tag >> w >> h) || tag != "PIC")
            return nullptr;
        return std::make_shared<TestPicture>(w, h);
    }

    mutable std::atomic<int> decodes{ 0 };
};

/** Counts the opens of one file from its creation on. */
class OpenCounter
{
public:
    explicit OpenCounter(const std::string& path)
    {
        handle = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (handle >= 0)
            ::inotify_add_watch(handle, path.c_str(), IN_OPEN);
    }
    ~OpenCounter()
    {
        if (handle >= 0)
            ::close(handle);
    }

    /** The opens seen so far. */
    int count()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;)
        {
            const ssize_t n = ::read(handle, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }

    bool isActive() const { return handle >= 0; }

private:
    int handle = -1;
    int opens = 0;
};

/** Waits (up to ten seconds) until the condition holds; true when it does. */
inline bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/** A test folder with a traces folder ("data/Traces") and its refs folder, and a manager on them. */
class PackFolderTest : public TemporaryFolderTest
{
protected:
    const std::string traces = "data/Traces";
    const std::string refs = "data/Traces/Refs";

    /** An installed pack: its bank text, and the picture, info and index files unless left out
        (null). */
    void installPack(const std::string& name, const std::string& bank, const char* info = "Info;;artist", const char* picture = "PIC 4 3",
                     const char* index = nullptr) const
    {
        writeBytes(traces + "/" + name + ".rvt", bank);
        if (info != nullptr)
            writeBytes(traces + "/" + name + ".rvi", info);
        if (picture != nullptr)
            writeBytes(traces + "/" + name + ".rvp", picture);
        if (index != nullptr)
            writeBytes(traces + "/" + name + ".rvidx", index);
    }

    void advertisePack(const std::string& name) const { writeBytes(refs + "/" + name + ".rvp", "PIC 8 8"); }

    std::unique_ptr<RigvaleProfilesManager> makeManager(int32_t productVersion = 20001) const
    {
        return std::make_unique<RigvaleProfilesManager>(file(traces), file(refs), str("rvt"), str("rvl"), str("rvp"), str("rvi"), &decoder,
                                                        productVersion);
    }

    static std::vector<std::string> packNames(const RigvaleProfilesManager& manager)
    {
        std::vector<std::string> names;
        for (int i = 0; i < manager.getPackCount(); ++i)
            names.push_back(text(manager.getReference(i).name));
        return names;
    }

    static bool indexesLoaded(const RigvaleProfilesManager& manager)
    {
        return eventually([&manager] { return manager.getIndexesState() == RigvaleProfilesManager::Loaded; });
    }

    TestPictureDecoder decoder;
};

} // namespace content_test
