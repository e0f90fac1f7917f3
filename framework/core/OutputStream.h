#pragma once

#include "framework/core/Result.h"
#include "framework/core/String.h"

#include <cstdint>

namespace Ostrum
{

/** A byte writer. Values are written little-endian; text is written as UTF-8 with every lone
    line feed turned into CR LF (the framework's text files), or as UTF-16 little-endian. The
    operators turn values into text ("C" locale) and write it like writeText. Writes return false
    when the bytes were not accepted; `getStatus()` keeps the failure of the system. */
class OutputStream
{
public:
    OutputStream();
    virtual ~OutputStream() = default;

    /** The bytes of a NUL-terminated UTF-8 text, unchanged (file streams convert line ends). */
    virtual bool writeUTF8(const char* text);

    virtual bool writeWideChar(char16_t value);
    virtual bool writeChar(char value);
    virtual bool writeUnsignedChar(unsigned char value);
    virtual bool writeDouble(double value);
    virtual bool writeFloat(float value);
    virtual bool writeInt64(int64_t value);
    virtual bool writeUInt64(uint64_t value);
    virtual bool writeInt(int32_t value);
    virtual bool writeUInt(uint32_t value);
    virtual bool writeShort(int16_t value);
    virtual bool writeUShort(uint16_t value);
    virtual bool writeBool(bool value);

    /** writeText(text, false, false). */
    virtual bool writeText(const String& text);

    /** UTF-8: the text's bytes with every line feed that does not follow a carriage return
        written as CR LF (a lone CR stays). UTF-16: an optional byte-order mark FF FE, then each
        code point as little-endian units, with a CR unit before every line feed that does not
        follow a carriage return. */
    virtual bool writeText(const String& text, bool asUTF16, bool writeByteOrderMark);

    virtual bool write(const void* data, int64_t count) = 0;
    virtual bool flush() = 0;
    virtual int64_t getPosition() = 0;
    virtual bool setPosition(int64_t position) = 0;

    /** flush; file streams also close the file. */
    virtual bool close();

    virtual OutputStream& operator<<(const String& text);
    virtual OutputStream& operator<<(const char* utf8);
    virtual OutputStream& operator<<(char16_t value);
    virtual OutputStream& operator<<(char value);
    virtual OutputStream& operator<<(unsigned char value);
    virtual OutputStream& operator<<(double value);
    virtual OutputStream& operator<<(float value);
    virtual OutputStream& operator<<(uint64_t value);
    virtual OutputStream& operator<<(int64_t value);
    virtual OutputStream& operator<<(uint32_t value);
    virtual OutputStream& operator<<(int32_t value);
    virtual OutputStream& operator<<(uint16_t value);
    virtual OutputStream& operator<<(int16_t value);
    virtual OutputStream& operator<<(bool value);

    /** Success "OK" until a system call of the stream failed; then that failure. A later success
        does not reset it. */
    const Result& getStatus() const noexcept { return status; }

protected:
    Result status;
};

} // namespace Ostrum
