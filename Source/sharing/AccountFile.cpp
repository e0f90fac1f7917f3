#include "Source/sharing/AccountFile.h"

#include "Source/sharing/SecretText.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Rigvale::Sharing
{

namespace
{

// The record is a few hundred bytes; a larger file is not ours.
constexpr off_t maxFileBytes = 64 * 1024;

/** Creates every missing folder of the path's parent, each only for its owner. */
bool makeParentFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

/** Moves size bytes through the call (a read or a write at an offset), again after an
    interruption, until done or the call fails; the number of bytes moved. */
template <typename Transfer>
size_t transferAll(size_t size, Transfer transfer)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t n = transfer(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

} // namespace

std::optional<AccountRecord> AccountFile::read() const
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info
    {
    };
    std::string text;
    const bool trusted = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0
                         && info.st_size <= maxFileBytes;
    if (trusted)
    {
        text.resize(static_cast<size_t>(info.st_size));
        text.resize(transferAll(text.size(), [&](size_t done) { return ::read(fd, text.data() + done, text.size() - done); }));
    }
    ::close(fd);
    if (!trusted)
        return std::nullopt;

    std::optional<AccountRecord> record;
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    wipeSecret(text);
    if (value.is_object() && value.contains("email") && value["email"].is_string())
    {
        record = AccountRecord{ value["email"].get<std::string>(), {} };
        if (value.contains("refresh_token") && value["refresh_token"].is_string())
            record->refreshToken = value["refresh_token"].get<std::string>();
    }
    return record;
}

bool AccountFile::write(const AccountRecord& record) const
{
    if (path.empty() || path[0] != '/' || !makeParentFolders(path))
        return false;
    nlohmann::json value = nlohmann::json::object();
    value["email"] = record.email;
    if (!record.refreshToken.empty())
        value["refresh_token"] = record.refreshToken;
    std::string text = value.dump();

    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str()); // a left-over (or a planted link) is never written through
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    if (written)
    {
        // The creation mode is masked by the process's umask; the owner's bits must hold anyway.
        written =
            fchmod(fd, 0600) == 0
            && transferAll(text.size(), [&](size_t done) { return ::write(fd, text.data() + done, text.size() - done); }) == text.size()
            && fsync(fd) == 0;
        written = ::close(fd) == 0 && written;
    }
    wipeSecret(text);
    if (written && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

bool AccountFile::remove() const { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

} // namespace Rigvale::Sharing
