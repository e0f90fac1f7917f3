#include "framework/core/File.h"

#include "framework/core/MemoryStreams.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ostrum
{
namespace
{
// Paths are handled as bytes: the file system names files by bytes, and '/' never occurs
// inside a UTF-8 sequence.
std::string bytesOf(const String& s)
{
    const char* p = s.toUTF8();
    return p != nullptr ? std::string(p, static_cast<size_t>(s.getSizeInBytes())) : std::string();
}

String stringOf(const std::string& bytes) { return String::fromUTF8Bytes(bytes.data(), static_cast<int64_t>(bytes.size())); }

Result success(const char* message = "OK") { return Result(true, String::fromUTF8(message)); }

Result failure(const String& message) { return Result(false, message); }

Result failure(const char* message) { return Result(false, String::fromUTF8(message)); }

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string homePath()
{
    std::string home = environment("HOME");
    if (!home.empty())
        return home;

    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr && found->pw_dir != nullptr)
        return found->pw_dir;
    return {};
}

// An XDG user folder (xdg-user-dirs): the entry of user-dirs.dirs in the user's configuration
// folder, else the home folder followed by the default name.
std::string xdgUserFolder(const char* key, const char* defaultName)
{
    const std::string home = homePath();
    if (home.empty())
        return {};

    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/')
        config = home + "/.config";

    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string prefix = std::string(key) + "=";
    while (std::getline(in, line))
    {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0)
            continue;
        std::string value = line.substr(start + prefix.size());
        if (value.size() >= 2 && value.front() == '"')
        {
            const size_t close = value.find('"', 1);
            value = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        }
        if (value.compare(0, 5, "$HOME") == 0)
            return home + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return home + "/" + defaultName;
}

std::string executablePath()
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

std::string workingDirectoryPath()
{
    std::vector<char> buffer(1024);
    for (;;)
    {
        if (getcwd(buffer.data(), buffer.size()) != nullptr)
        {
            std::string cwd(buffer.data());
            return !cwd.empty() && cwd[0] == '/' ? cwd : std::string();
        }
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() < 4096 ? 4096 : buffer.size() + 1024);
    }
}

std::string locationPath(int id)
{
    switch (id)
    {
        case File::homeFolder: return homePath();
        case File::documentsFolder:
        {
            std::string moved = environment("RIGVALE_DOCUMENTS_DIR");
            return !moved.empty() ? moved : xdgUserFolder("XDG_DOCUMENTS_DIR", "Documents");
        }
        case File::desktopFolder: return xdgUserFolder("XDG_DESKTOP_DIR", "Desktop");
        case File::musicFolder: return xdgUserFolder("XDG_MUSIC_DIR", "Music");
        case File::videosFolder: return xdgUserFolder("XDG_VIDEOS_DIR", "Videos");
        case File::picturesFolder: return xdgUserFolder("XDG_PICTURES_DIR", "Pictures");
        case File::userApplicationDataFolder:
        {
            std::string config = environment("XDG_CONFIG_HOME");
            if (!config.empty() && config[0] == '/')
                return config;
            const std::string home = homePath();
            return home.empty() ? std::string() : home + "/.config";
        }
        case File::commonApplicationDataFolder:
        case File::commonDocumentsFolder:
        {
            std::string moved = environment("RIGVALE_DATA_DIR");
            return !moved.empty() ? moved : std::string("/usr/local/share");
        }
        case File::programsFolder: return "/usr/bin";
        case File::tempFolder:
        {
            std::string temp = environment("TMPDIR");
            return !temp.empty() ? temp : std::string("/tmp");
        }
        case File::currentExecutableFile:
        case File::currentApplicationFile:
        case File::invokedExecutableFile:
        case File::hostApplicationPath: return executablePath();
        case File::currentWorkingDirectory: return workingDirectoryPath();
        default: return {};
    }
}

const char* const locationTokens[] = {
    "${home}",
    "${documents}",
    "${desktop}",
    "${music}",
    "${videos}",
    "${pictures}",
    "${user_application_data}",
    "${common_application_data}",
    nullptr, // the common documents have no token
    "${programs}",
    "${temp}",
    "${current_executable_file}",
    "${current_application_file}",
    "${current_working_directory}",
    "${invoked_executable_file}",
    "${host_application_path}",
};

bool statPath(const std::string& path, struct stat& info) { return !path.empty() && ::stat(path.c_str(), &info) == 0; }

enum class Kind
{
    none,
    plainFile,
    directory
};

Kind kindOf(const File& f)
{
    const uint32_t attributes = f.getAttributes();
    if (attributes == File::invalidAttributes)
        return Kind::none;
    return (attributes & File::directoryAttribute) != 0 ? Kind::directory : Kind::plainFile;
}

int compareFiles(const File& a, const File& b, bool withExtension)
{
    const Kind ka = kindOf(a), kb = kindOf(b);
    if (ka == Kind::plainFile && kb == Kind::directory)
        return 1;
    if (ka == Kind::directory && kb == Kind::plainFile)
        return -1;
    return a.getFileName(withExtension).compareIgnoreCase(b.getFileName(withExtension));
}

bool equalFiles(const File& a, const File& b, bool withExtension)
{
    const Kind ka = kindOf(a), kb = kindOf(b);
    if ((ka == Kind::plainFile && kb == Kind::directory) || (ka == Kind::directory && kb == Kind::plainFile))
        return false;
    return a.getFileName(withExtension).equalsIgnoreCase(b.getFileName(withExtension));
}

mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "Umask:") == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

bool writeAll(int fd, const char* data, int64_t n)
{
    while (n > 0)
    {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(n));
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        n -= written;
    }
    return true;
}

std::string realPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// The first steps of creating a file or a folder: its parent folder and every missing
// ancestor. A path that is its own parent (the empty path) has none to create.
Result createParentDirectory(const File& f)
{
    const File parent = f.getParentDirectory();
    if (bytesOf(parent.getFullPath()) == bytesOf(f.getFullPath()))
        return failure("Cannot create parent directory");
    return parent.createDirectory();
}

bool isInside(const std::string& path, const std::string& folder)
{
    if (path == folder)
        return true;
    const std::string prefix = folder == "/" ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

File::File(const String& text) : path(normalisePath(expandLocationToken(text))) {}

File File::fromFullPath(const String& text)
{
    File f;
    f.path = text;
    return f;
}

const String& File::getSeparatorString()
{
    static const String separator = String::fromUTF8("/");
    return separator;
}

int File::getSpecialLocationId(const String& token)
{
    const char* text = token.toUTF8();
    if (text == nullptr)
        return -1;
    for (int id = 0; id < 16; ++id)
        if (locationTokens[id] != nullptr && std::strcmp(text, locationTokens[id]) == 0)
            return id;
    return -1;
}

File File::getSpecialLocation(int id)
{
    const std::string location = locationPath(id);
    if (location.empty())
        return File();
    return File(stringOf(location));
}

String File::expandLocationToken(const String& text)
{
    const std::string bytes = bytesOf(text);
    if (bytes.compare(0, 2, "${") != 0)
        return text;
    const size_t close = bytes.find('}');
    if (close == std::string::npos)
        return text;

    const File location = getSpecialLocation(getSpecialLocationId(stringOf(bytes.substr(0, close + 1))));
    if (location.path.isEmpty())
        return String::fromUTF8("");
    return stringOf(bytesOf(location.path) + bytes.substr(close + 1));
}

File File::getCurrentWorkingDirectory()
{
    const std::string cwd = workingDirectoryPath();
    return cwd.empty() ? File() : File(stringOf(cwd));
}

File File::getModuleFile(const void* addressInModule)
{
    if (addressInModule != nullptr)
    {
        Dl_info info{};
        if (dladdr(addressInModule, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] == '/')
            return File(stringOf(info.dli_fname));
    }
    const std::string exe = executablePath();
    return exe.empty() ? File() : File(stringOf(exe));
}

String File::normalisePath(const String& text)
{
    std::string bytes = bytesOf(text);
    if (bytes.empty())
        return String::fromUTF8("");

    bool changed = false;
    if (bytes[0] != '/')
    {
        changed = true;
        const File cwd = getCurrentWorkingDirectory();
        if (cwd.isNull())
            return String::fromUTF8("");
        bytes = bytesOf(cwd.getChildFile(stringOf(bytes)).path);
        if (bytes.empty())
            return String::fromUTF8("");
    }

    size_t end = bytes.size();
    while (end > 1 && bytes[end - 1] == '/')
        --end;
    if (end == bytes.size() && !changed)
        return text; // already in normal form: share the text
    return stringOf(bytes.substr(0, end));
}

bool File::isAbsolutePath(const String& text)
{
    const char* p = text.toUTF8();
    return p != nullptr && p[0] == '/';
}

String File::getFileName(bool includeExtension) const
{
    if (path.isNull())
        return String::fromUTF8("<null>");
    const std::string bytes = bytesOf(path);
    const size_t slash = bytes.rfind('/');
    std::string name = slash == std::string::npos ? bytes : bytes.substr(slash + 1);
    if (!includeExtension)
    {
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0)
            name.resize(dot);
    }
    return stringOf(name);
}

File File::getParentDirectory() const
{
    const std::string bytes = bytesOf(path);
    const size_t slash = bytes.rfind('/');
    if (slash == std::string::npos)
        return *this;
    if (slash == 0)
        return File(String::fromUTF8("/"));
    return File(stringOf(bytes.substr(0, slash)));
}

File File::getChildFile(const String& relativePath) const
{
    if (path.isEmpty())
        return fromFullPath(String::fromUTF8(""));
    if (isAbsolutePath(relativePath))
        return File(relativePath);

    std::string d = bytesOf(path);
    std::string r = bytesOf(relativePath);
    while (!r.empty() && r[0] == '.')
    {
        if (r.size() >= 2 && r[1] == '.' && (r.size() == 2 || r[2] == '/'))
        {
            const size_t slash = d.rfind('/');
            if (slash != std::string::npos)
                d.resize(slash);
            r = r.size() > 2 ? r.substr(3) : std::string();
        }
        else if (r.size() >= 2 && r[1] == '/')
            r = r.substr(2);
        else
            break;
    }
    if (d.empty() || d.back() != '/')
        d += '/';
    return File(stringOf(d + r));
}

String File::addTrailingSeparator() const
{
    const std::string bytes = bytesOf(path);
    if (!bytes.empty() && bytes.back() == '/')
        return path;
    return stringOf(bytes + "/");
}

uint32_t File::getAttributes() const
{
    struct stat info
    {
    };
    if (!statPath(bytesOf(path), info))
        return invalidAttributes;
    return S_ISDIR(info.st_mode) ? directoryAttribute : normalAttribute;
}

bool File::exists() const { return !path.isEmpty() && getAttributes() != invalidAttributes; }

bool File::isDirectory() const
{
    if (path.isEmpty())
        return false;
    const uint32_t attributes = getAttributes();
    return attributes != invalidAttributes && (attributes & directoryAttribute) != 0;
}

int64_t File::getSize() const
{
    struct stat info
    {
    };
    if (path.isEmpty() || !statPath(bytesOf(path), info))
        return 0;
    return static_cast<int64_t>(info.st_size);
}

Result File::getLastSystemError() { return systemErrorResult(errno); }

Result File::systemErrorResult(int errorCode)
{
    if (errorCode == 0)
        return success();
    char buffer[256] = {};
    const char* message = strerror_r(errorCode, buffer, sizeof(buffer));
    return failure(String::fromUTF8(message));
}

Result File::create() const
{
    const uint32_t attributes = path.isEmpty() ? invalidAttributes : getAttributes();
    if (attributes != invalidAttributes)
    {
        if ((attributes & directoryAttribute) != 0)
            return failure("Path is an existing directory");
        return success("File already exists");
    }

    Result parentMade = createParentDirectory(*this);
    if (!parentMade.ok)
        return parentMade;

    const std::string bytes = bytesOf(path);
    const int fd = ::open(bytes.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return getLastSystemError();
    ::close(fd);
    return success();
}

Result File::createDirectory() const
{
    if (isDirectory())
        return success("Directory already exists");

    Result parentMade = createParentDirectory(*this);
    if (!parentMade.ok)
        return parentMade;

    std::string bytes = bytesOf(path);
    while (bytes.size() > 1 && bytes.back() == '/')
        bytes.pop_back();
    Result result = createSingleDirectory(stringOf(bytes));
    if (!result.ok && isDirectory())
        return success("Directory already exists"); // made meanwhile by someone else
    return result;
}

Result File::createSingleDirectory(const String& text)
{
    // Blanks are cut first, so that " /a " names /a (a path here begins with its separator).
    std::string bytes = bytesOf(text);
    const size_t first = bytes.find_first_not_of(' ');
    const size_t last = bytes.find_last_not_of(' ');
    bytes = first == std::string::npos ? std::string() : bytes.substr(first, last - first + 1);
    if (bytes.empty() || bytes[0] != '/')
        bytes = bytesOf(normalisePath(stringOf(bytes)));
    if (::mkdir(bytes.c_str(), 0777) != 0)
        return getLastSystemError();
    return success();
}

Result File::replaceWithData(const void* data, int64_t n) const
{
    if (path.isEmpty())
        return failure("No file to write");
    if (n < 0 || (data == nullptr && n > 0))
        return failure("Nothing to write");

    std::string target = bytesOf(path);
    struct stat linkInfo
    {
    };
    if (::lstat(target.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode))
    {
        const std::string resolved = realPath(target);
        if (!resolved.empty())
            target = resolved; // replace the file the link names, keep the link
    }

    struct stat info
    {
    };
    const bool existed = ::stat(target.c_str(), &info) == 0;
    if (existed && S_ISDIR(info.st_mode))
        return failure("Path is an existing directory");

    const size_t slash = target.rfind('/');
    const std::string folder = slash == 0 ? std::string("/") : target.substr(0, slash);
    std::string temporary = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return getLastSystemError();

    const mode_t mode = existed ? (info.st_mode & 07777) : (0666 & ~currentUmask());
    (void)::fchmod(fd, mode); // a mode that cannot be set does not stop the write
    bool ok = writeAll(fd, static_cast<const char*>(data), n) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0)
    {
        ok = false;
        error = errno;
    }
    if (!ok)
    {
        ::unlink(temporary.c_str());
        return systemErrorResult(error != 0 ? error : EIO);
    }

    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        ::fsync(folderFd); // makes the rename itself durable
        ::close(folderFd);
    }
    return success();
}

Result File::replaceWithText(const String& text) const
{
    HeapBlock<unsigned char> bytes;
    MemoryOutputStream out(bytes);
    if (!out.writeText(text))
        return failure("Cannot convert the text");
    return replaceWithData(bytes.getData(), bytes.getSize());
}

int File::CaseInsensitiveTypeAndNameComparator::compare(const File& a, const File& b) const { return compareFiles(a, b, true); }

bool File::CaseInsensitiveTypeAndNameComparator::equals(const File& a, const File& b) const { return equalFiles(a, b, true); }

int File::CaseInsensitiveTypeAndNameWithoutExtensionComparator::compare(const File& a, const File& b) const
{
    return compareFiles(a, b, false);
}

bool File::CaseInsensitiveTypeAndNameWithoutExtensionComparator::equals(const File& a, const File& b) const
{
    return equalFiles(a, b, false);
}

Result joinConfined(const File& folder, const String& relativeName, File& result)
{
    result = File();
    const std::string base = bytesOf(folder.getFullPath());
    if (base.empty() || base[0] != '/')
        return failure("No folder to join the name to");

    const std::string name = bytesOf(relativeName);
    const String quoted = String::fromUTF8("\"").concatenate(relativeName).concatenateUTF8("\"");
    if (name.empty())
        return failure("Empty name");
    if (name[0] == '/' || name[0] == '\\'
        || (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))))
        return failure(String::fromUTF8("Absolute name refused: ").concatenate(quoted));

    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..")
            return failure(String::fromUTF8("Parent folder reference refused: ").concatenate(quoted));
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    if (parts.empty())
        return failure("Empty name");

    // A part that exists already may be a symbolic link: the deepest existing part must resolve
    // to a place inside the folder (a dangling link is refused, since writing through it would
    // create its target wherever it points).
    const std::string canonicalBase = realPath(base);
    std::string joined = base == "/" ? std::string() : base;
    std::string deepest;
    for (const std::string& part : parts)
    {
        joined += "/" + part;
        struct stat info
        {
        };
        if (canonicalBase.empty() || ::lstat(joined.c_str(), &info) != 0)
            break;
        deepest = joined;
    }
    if (!deepest.empty())
    {
        const std::string resolved = realPath(deepest);
        if (resolved.empty() || !isInside(resolved, canonicalBase))
            return failure(String::fromUTF8("Name leaves its folder: ").concatenate(quoted));
    }

    std::string full = base == "/" ? std::string() : base;
    for (const std::string& part : parts)
        full += "/" + part;
    result = File(stringOf(full));
    return success();
}

String legaliseFileName(const String& name)
{
    std::string bytes = bytesOf(name);
    for (char& c : bytes)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';

    for (;;)
    {
        const size_t before = bytes.size();
        const size_t first = bytes.find_first_not_of(' ');
        bytes = first == std::string::npos ? std::string() : bytes.substr(first);
        const size_t last = bytes.find_last_not_of(' ');
        bytes.resize(last == std::string::npos ? 0 : last + 1);
        const size_t firstNotDot = bytes.find_first_not_of('.');
        bytes = firstNotDot == std::string::npos ? std::string() : bytes.substr(firstNotDot);
        if (bytes.size() == before)
            break;
    }

    if (bytes.size() > 255)
    {
        size_t cut = 255;
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut; // never split a character
        bytes.resize(cut);
        const size_t last = bytes.find_last_not_of(' ');
        bytes.resize(last == std::string::npos ? 0 : last + 1);
    }
    return String::fromUTF8(bytes.c_str());
}

} // namespace Ostrum
