#pragma once

#include <optional>
#include <string>

namespace Rigvale::Sharing
{

/** What the account layer keeps between sessions: the e-mail address of the last sign-in and,
    when the account service gave one, its refresh token. Never the password. */
struct AccountRecord
{
    std::string email;
    std::string refreshToken; // a secret
};

/** The account layer's file in the user's configuration folder. It is written whole (a
    temporary file in the same folder, flushed and renamed over the old one) and only ever
    readable and writable by its owner (mode 0600, its folder created with 0700); a file that
    others can read or that is not a plain file is not trusted and reads as none. */
class AccountFile
{
public:
    explicit AccountFile(std::string path) : path(std::move(path)) {}

    const std::string& getPath() const noexcept { return path; }

    /** The stored record, or none (no file, unreadable, not ours alone, not the expected JSON). */
    std::optional<AccountRecord> read() const;

    /** Replaces the file with the record; false when that failed (the old file then stays). */
    bool write(const AccountRecord& record) const;

    /** Removes the file; true when none is left. */
    bool remove() const;

private:
    std::string path;
};

} // namespace Rigvale::Sharing
