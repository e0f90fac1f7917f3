#pragma once

// The text helpers of the application tests: str makes framework text from UTF-8, text gives its
// bytes back.

#include "framework/core/String.h"

#include <string>

namespace app_text
{

inline Ostrum::String str(const char* utf8) { return Ostrum::String::fromUTF8(utf8); }

inline Ostrum::String str(const std::string& utf8) { return Ostrum::String::fromUTF8(utf8.c_str()); }

inline std::string text(const Ostrum::String& s) { return s.toStdString(); }

} // namespace app_text
