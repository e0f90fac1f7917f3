#pragma once

#include "framework/core/String.h"

#include <string>

namespace Ostrum::test
{

/** The bytes of a String as a std::string ("" for a null String). */
inline std::string bytesOf(const String& s) { return s.toStdString(); }

/** A String from a literal that may hold any bytes (taken raw, no normalisation). */
inline String raw(const std::string& bytes) { return String::fromUTF8Bytes(bytes.data(), static_cast<int64_t>(bytes.size())); }

inline String utf8(const char* text) { return String::fromUTF8(text); }

} // namespace Ostrum::test
