#include "framework/core/NumberText.h"

#include "framework/core/CharPointer.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <locale.h>
#include <locale>
#include <streambuf>

namespace Ostrum
{

namespace
{
// ---- formatting ---------------------------------------------------------------------------------

// The "C" locale, made once; uselocale() switches the calling thread only.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

class ScopedCLocale
{
public:
    ScopedCLocale() : previous(uselocale(cLocale())) {}
    ~ScopedCLocale() { uselocale(previous); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous;
};

struct Conversion
{
    bool found = false;
    char type = 0;     // the conversion character
    int longCount = 0; // number of 'l' (also 1 for j, z, t; 2 for "ll" and q)
    bool longDouble = false;
};

// The single conversion of a printf format; found stays false when the format holds none, more
// than one, or one that takes extra arguments ('*').
Conversion findConversion(const char* format)
{
    Conversion result;
    int conversions = 0;
    for (const char* p = format; *p != 0; ++p)
    {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p != 0 && std::strchr("-+ #0'", *p) != nullptr)
            ++p;
        while ((*p >= '0' && *p <= '9') || *p == '.')
            ++p;
        if (*p == '*')
            return {};
        Conversion c;
        for (;; ++p)
        {
            if (*p == 'l')
                ++c.longCount;
            else if (*p == 'j' || *p == 'z' || *p == 't')
                c.longCount = 1;
            else if (*p == 'q')
                c.longCount = 2;
            else if (*p == 'L')
                c.longDouble = true;
            else if (*p != 'h')
                break;
        }
        if (*p == 0)
            return {};
        c.type = *p;
        c.found = true;
        result = c;
        ++conversions;
    }
    if (conversions != 1)
        return {};
    return result;
}

template <typename... Args>
CharPointer* formatted(const char* format, Args... args)
{
    ScopedCLocale cLocaleScope;
    char small[64];
    const int n = std::snprintf(small, sizeof(small), format, args...);
    if (n < 0)
        return CharPointer::createFromBytes("", 0);
    if (static_cast<size_t>(n) < sizeof(small))
        return CharPointer::createFromBytes(small, n);
    auto* bytes = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
    std::snprintf(bytes, static_cast<size_t>(n) + 1, format, args...);
    return new CharPointer(bytes);
}

// ---- reading ------------------------------------------------------------------------------------

// A read-only stream buffer over bytes in memory.
class MemoryBuffer : public std::streambuf
{
public:
    void set(const char* bytes, size_t n)
    {
        char* p = const_cast<char*>(bytes);
        setg(p, p, p + n);
    }
};

// One classic-locale input stream per thread, reused for every number read on that thread.
struct ClassicReader
{
    MemoryBuffer buffer;
    std::istream stream{ &buffer };

    ClassicReader() { stream.imbue(std::locale::classic()); }

    std::istream& over(const char* bytes, size_t n)
    {
        buffer.set(bytes != nullptr ? bytes : "", bytes != nullptr ? n : 0);
        stream.clear();
        return stream;
    }
};

ClassicReader& reader()
{
    thread_local ClassicReader instance;
    return instance;
}

inline size_t lengthOf(const char* text) { return text != nullptr ? std::strlen(text) : 0; }
} // namespace

CharPointer* CharPointer::createFormattedInteger(int64_t value, const char* format)
{
    const Conversion c = format != nullptr ? findConversion(format) : Conversion{};
    if (!c.found || std::strchr("diouxXc", c.type) == nullptr)
        return formatted("%lld", static_cast<long long>(value));

    const bool isSigned = c.type == 'd' || c.type == 'i';
    if (c.type == 'c')
        return formatted(format, static_cast<int>(value));
    if (c.longCount >= 1)
        return isSigned ? formatted(format, static_cast<long long>(value)) : formatted(format, static_cast<unsigned long long>(value));
    return isSigned ? formatted(format, static_cast<int>(value)) : formatted(format, static_cast<unsigned int>(value));
}

CharPointer* CharPointer::createFormattedDouble(double value, const char* format)
{
    if (value == 0.0)
        return createFromBytes("0", 1);
    const Conversion c = format != nullptr ? findConversion(format) : Conversion{};
    if (!c.found || std::strchr("fFeEgGaA", c.type) == nullptr)
        return formatted("%f", value);
    if (c.longDouble)
        return formatted(format, static_cast<long double>(value));
    return formatted(format, value);
}

int32_t parseInt(const char* text)
{
    int value = 0;
    reader().over(text, lengthOf(text)) >> value;
    return value;
}

double parseDouble(const char* text)
{
    double value = 0.0;
    reader().over(text, lengthOf(text)) >> value;
    return value;
}

bool isNumberTextOfLength(const char* bytes, int32_t n)
{
    if (bytes == nullptr || n <= 0)
        return false;
    double value = 0.0;
    std::istream& in = reader().over(bytes, static_cast<size_t>(n));
    in >> value;
    return !in.fail() && in.eof();
}

bool isNumberText(const char* text)
{
    const size_t n = lengthOf(text);
    if (n == 0 || n > 0x7FFFFFFF)
        return false;
    return isNumberTextOfLength(text, static_cast<int32_t>(n));
}

} // namespace Ostrum
