#pragma once

#include <string_view>

namespace Rigvale::Sharing
{

/** Whether the text, exactly as typed, is an e-mail address the sign-in screen sends: a name of
    letters, digits, "_", "." and "-", "@", and a domain of the same characters with at least one
    dot after its first character (the pattern
    ([a-zA-Z0-9_.-]+)@([a-zA-Z0-9_.-]+)([\.])([a-zA-Z0-9_.-]+)(?:([\.])([a-zA-Z0-9_.-]+))?
    matched as a whole). Texts longer than an address can be (254 characters) fail before the
    pattern runs: the standard library's matcher recurses per character and a long pasted text
    would exhaust the stack. */
bool isSendableEmailAddress(std::string_view text);

} // namespace Rigvale::Sharing
