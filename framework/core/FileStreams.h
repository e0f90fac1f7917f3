#pragma once

#include "framework/core/File.h"
#include "framework/core/InputStream.h"
#include "framework/core/OutputStream.h"
#include "framework/core/Uncopyable.h"

#include <cstdint>
#include <memory>

namespace Ostrum
{

/** Reads a file through the system, unbuffered (the open carries the sequential-scan hint).
    A stream whose open failed delivers nothing, and getStatus() holds the failure. */
class FileInputStream : public InputStream, private Uncopyable
{
public:
    /** Opens the file for reading at once. */
    explicit FileInputStream(const File& file);
    ~FileInputStream() override;

    int64_t read(void* buffer, int64_t count) override;
    int64_t getPosition() override { return position; }
    bool setPosition(int64_t position) override;
    bool isExhausted() override;

    /** The file's current size as the file system reports it by path (0 when it cannot be
        asked), also when the open failed. */
    int64_t getTotalLength() override;

    Result getStatus() const override { return status; }
    bool openedOk() const noexcept { return handle >= 0; }
    const File& getFile() const noexcept { return file; }

private:
    bool open();

    File file;
    int handle = -1;
    int64_t position = 0;
    bool needToSeek = true;
    Result status;
};

/** Writes a file through a buffer. Nothing happens until open(), which positions at the end of
    an existing file, so a plain open appends. flush(), close() and the destructor write the
    buffer out and commit the file to disk.

    To replace a whole file, use File::replaceWithText or File::replaceWithData: they write a
    temporary file and rename it over the old one, so a failure leaves the old file intact. */
class FileOutputStream : public OutputStream, private Uncopyable
{
public:
    static constexpr int64_t defaultBufferSize = 16384;

    FileOutputStream(const File& file, int64_t bufferSize = defaultBufferSize);

    /** close(). */
    ~FileOutputStream() override;

    /** Opens or creates the file for writing and moves to its end. A failure is kept in status. */
    bool open();

    /** The text goes through writeText, so line ends are converted. */
    bool writeUTF8(const char* text) override;

    bool write(const void* data, int64_t count) override;

    /** Writes the buffer out and commits the file to disk. */
    bool flush() override;

    int64_t getPosition() override { return position; }

    /** Writes the buffer out and moves the file pointer; true when the file now stands there. */
    bool setPosition(int64_t position) override;

    /** Flushes and ends the file at the current position; without an open file, a copy of status. */
    Result truncate();

    /** Writes the buffer out, commits, closes; true when all of it succeeded. */
    bool close() override;

    bool isOpen() const noexcept { return handle >= 0; }
    const File& getFile() const noexcept { return file; }

private:
    bool flushBuffer();
    void keepLastError();

    File file;
    int handle = -1;
    std::unique_ptr<char[]> buffer;
    int64_t bufferSize;
    int64_t position = 0;
    int64_t bytesInBuffer = 0;
};

} // namespace Ostrum
