#include "framework/core/FileStreams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace Ostrum
{
namespace
{
std::string pathOf(const File& file) { return file.getFullPath().toStdString(); }
} // namespace

// ---- FileInputStream ----------------------------------------------------------------------------

FileInputStream::FileInputStream(const File& file_) : file(file_), status(true, String::fromUTF8("OK")) { open(); }

FileInputStream::~FileInputStream()
{
    if (handle >= 0)
        ::close(handle);
}

bool FileInputStream::open()
{
    const std::string path = pathOf(file);
    handle = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
    {
        status = path.empty() ? Result(false, String::fromUTF8("No file to read")) : File::getLastSystemError();
        return false;
    }
    ::posix_fadvise(handle, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

int64_t FileInputStream::read(void* buffer, int64_t count)
{
    if (handle < 0 || count <= 0)
        return 0;
    if (needToSeek)
    {
        if (::lseek(handle, position, SEEK_SET) < 0)
        {
            status = File::getLastSystemError();
            return 0;
        }
        needToSeek = false;
    }
    for (;;)
    {
        const ssize_t n = ::read(handle, buffer, static_cast<size_t>(count));
        if (n >= 0)
        {
            position += n;
            return n;
        }
        if (errno != EINTR)
        {
            status = File::getLastSystemError();
            return 0;
        }
    }
}

bool FileInputStream::setPosition(int64_t newPosition)
{
    newPosition = std::clamp<int64_t>(newPosition, 0, std::max<int64_t>(getTotalLength(), 0));
    if (newPosition != position)
    {
        position = newPosition;
        needToSeek = true;
    }
    return true;
}

bool FileInputStream::isExhausted() { return position >= getTotalLength(); }

int64_t FileInputStream::getTotalLength() { return file.getSize(); }

// ---- FileOutputStream ---------------------------------------------------------------------------

FileOutputStream::FileOutputStream(const File& file_, int64_t bufferSize_)
    : file(file_), buffer(new char[static_cast<size_t>(std::max<int64_t>(bufferSize_, 1))]), bufferSize(std::max<int64_t>(bufferSize_, 0))
{
}

FileOutputStream::~FileOutputStream()
{
    if (handle >= 0)
        close();
}

void FileOutputStream::keepLastError() { status = File::getLastSystemError(); }

bool FileOutputStream::open()
{
    if (handle >= 0)
        return true;
    const std::string path = pathOf(file);
    handle = path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (handle < 0)
    {
        status = path.empty() ? Result(false, String::fromUTF8("No file to write")) : File::getLastSystemError();
        return false;
    }
    const off_t end = ::lseek(handle, 0, SEEK_END);
    if (end < 0)
    {
        keepLastError();
        return false;
    }
    position = end;
    return true;
}

bool FileOutputStream::writeUTF8(const char* text) { return writeText(String::fromUTF8(text)); }

bool FileOutputStream::flushBuffer()
{
    if (bytesInBuffer == 0)
        return true;
    if (handle < 0)
    {
        bytesInBuffer = 0;
        return false;
    }
    const char* p = buffer.get();
    int64_t left = bytesInBuffer;
    bytesInBuffer = 0;
    while (left > 0)
    {
        const ssize_t n = ::write(handle, p, static_cast<size_t>(left));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            keepLastError();
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool FileOutputStream::write(const void* data, int64_t n)
{
    if (n <= 0)
        return n == 0;
    if (bytesInBuffer + n < bufferSize)
    {
        std::memcpy(buffer.get() + bytesInBuffer, data, static_cast<size_t>(n));
        bytesInBuffer += n;
        position += n;
        return true;
    }
    if (!flushBuffer())
        return false;
    if (n < bufferSize)
    {
        std::memcpy(buffer.get(), data, static_cast<size_t>(n));
        bytesInBuffer = n;
        position += n;
        return true;
    }

    if (handle < 0)
        return false;
    const char* p = static_cast<const char*>(data);
    int64_t written = 0;
    while (written < n)
    {
        const ssize_t count = ::write(handle, p + written, static_cast<size_t>(n - written));
        if (count < 0)
        {
            if (errno == EINTR)
                continue;
            keepLastError();
            break;
        }
        written += count;
    }
    position += written;
    return written == n;
}

bool FileOutputStream::flush()
{
    bool ok = flushBuffer();
    if (handle >= 0 && ::fsync(handle) != 0)
    {
        keepLastError();
        ok = false;
    }
    return ok;
}

bool FileOutputStream::setPosition(int64_t newPosition)
{
    if (newPosition == position)
        return true;
    flushBuffer();
    if (handle < 0)
        return false;
    const off_t reached = ::lseek(handle, newPosition, SEEK_SET);
    if (reached < 0)
    {
        keepLastError();
        return false;
    }
    position = reached;
    return reached == newPosition;
}

Result FileOutputStream::truncate()
{
    if (handle < 0)
        return status;
    flush();
    const off_t at = ::lseek(handle, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(handle, at) != 0)
        return File::getLastSystemError();
    return Result(true, String::fromUTF8("OK"));
}

bool FileOutputStream::close()
{
    if (handle < 0)
    {
        bytesInBuffer = 0;
        return false;
    }
    bool ok = flush();
    if (::close(handle) != 0)
    {
        keepLastError();
        ok = false;
    }
    handle = -1;
    return ok;
}

} // namespace Ostrum
