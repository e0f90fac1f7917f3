#include "framework/core/OutputStream.h"

#include "framework/core/CharPointer.h"
#include "framework/core/UTF8.h"

#include <cstring>

namespace Ostrum
{
namespace
{
template <typename T>
bool writeLittleEndian(OutputStream& out, T value)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T)); // this platform is little-endian
    return out.write(bytes, sizeof(T));
}

String formattedInteger(int64_t value, const char* format)
{
    return String::fromCharPointer(CharPointer::createFormattedInteger(value, format));
}
} // namespace

OutputStream::OutputStream() : status(true, String::fromUTF8("OK")) {}

bool OutputStream::writeUTF8(const char* text)
{
    if (text == nullptr)
        return true;
    return write(text, static_cast<int64_t>(std::strlen(text)));
}

bool OutputStream::writeWideChar(char16_t value) { return writeLittleEndian(*this, static_cast<uint16_t>(value)); }
bool OutputStream::writeChar(char value) { return write(&value, 1); }
bool OutputStream::writeUnsignedChar(unsigned char value) { return write(&value, 1); }
bool OutputStream::writeDouble(double value) { return writeLittleEndian(*this, value); }
bool OutputStream::writeFloat(float value) { return writeLittleEndian(*this, value); }
bool OutputStream::writeInt64(int64_t value) { return writeLittleEndian(*this, value); }
bool OutputStream::writeUInt64(uint64_t value) { return writeLittleEndian(*this, value); }
bool OutputStream::writeInt(int32_t value) { return writeLittleEndian(*this, value); }
bool OutputStream::writeUInt(uint32_t value) { return writeLittleEndian(*this, value); }
bool OutputStream::writeShort(int16_t value) { return writeLittleEndian(*this, value); }
bool OutputStream::writeUShort(uint16_t value) { return writeLittleEndian(*this, value); }

bool OutputStream::writeBool(bool value)
{
    const unsigned char byte = value ? 1 : 0;
    return write(&byte, 1);
}

bool OutputStream::writeText(const String& text) { return writeText(text, false, false); }

bool OutputStream::writeText(const String& text, bool asUTF16, bool writeByteOrderMark)
{
    const char* bytes = text.toUTF8();
    if (bytes == nullptr)
        return true;

    if (!asUTF16)
    {
        const char* pending = bytes;
        const char* p = bytes;
        for (; *p != 0; ++p)
        {
            if (*p != '\n' || (p > bytes && p[-1] == '\r'))
                continue;
            if (p > pending && !write(pending, p - pending))
                return false;
            if (!write("\r\n", 2))
                return false;
            pending = p + 1;
        }
        return p == pending || write(pending, p - pending);
    }

    if (writeByteOrderMark)
    {
        const unsigned char mark[2] = { 0xFF, 0xFE };
        write(mark, 2);
    }
    uint32_t previous = 0;
    const char* p = bytes;
    while (*p != 0)
    {
        const uint32_t codePoint = decodeCodePointUTF8(p);
        if (codePoint == '\n' && previous != '\r')
            writeUShort(0x000D);
        char16_t units[2];
        const int unitCount = writeCodePointUTF16(codePoint, units);
        for (int i = 0; i < unitCount; ++i)
            if (!writeUShort(static_cast<uint16_t>(units[i])))
                return false;
        previous = codePoint;
    }
    return true;
}

bool OutputStream::close() { return flush(); }

OutputStream& OutputStream::operator<<(const String& text)
{
    writeText(text);
    return *this;
}

OutputStream& OutputStream::operator<<(const char* utf8)
{
    writeText(String::fromUTF8(utf8));
    return *this;
}

OutputStream& OutputStream::operator<<(char16_t value)
{
    writeText(formattedInteger(value, "%i"));
    return *this;
}

OutputStream& OutputStream::operator<<(char value)
{
    writeText(String::fromCharacter(value));
    return *this;
}

OutputStream& OutputStream::operator<<(unsigned char value)
{
    writeText(String::fromCharacter(static_cast<char>(value)));
    return *this;
}

OutputStream& OutputStream::operator<<(double value)
{
    writeText(String::fromCharPointer(CharPointer::createFormattedDouble(value, "%f")));
    return *this;
}

OutputStream& OutputStream::operator<<(float value) { return *this << static_cast<double>(value); }

OutputStream& OutputStream::operator<<(uint64_t value)
{
    writeText(formattedInteger(static_cast<int64_t>(value), "%llu"));
    return *this;
}

OutputStream& OutputStream::operator<<(int64_t value)
{
    writeText(formattedInteger(value, "%lld"));
    return *this;
}

OutputStream& OutputStream::operator<<(uint32_t value)
{
    writeText(formattedInteger(value, "%u"));
    return *this;
}

OutputStream& OutputStream::operator<<(int32_t value)
{
    writeText(formattedInteger(value, "%i"));
    return *this;
}

OutputStream& OutputStream::operator<<(uint16_t value)
{
    writeText(formattedInteger(value, "%u"));
    return *this;
}

OutputStream& OutputStream::operator<<(int16_t value)
{
    writeText(formattedInteger(value, "%i"));
    return *this;
}

OutputStream& OutputStream::operator<<(bool value)
{
    writeText(String::fromUTF8(value ? "true" : "false"));
    return *this;
}

} // namespace Ostrum
