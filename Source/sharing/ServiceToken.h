#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Rigvale::Sharing
{

/** The two claims the client reads from a service token (a JSON Web Token): its user id ("sub")
    and its expiry ("exp", seconds since 1970, UTC). */
struct TokenClaims
{
    std::string userId;
    int64_t expirySeconds = 0;
};

/** True when every character of the token is one of base64url's ("A"-"Z", "a"-"z", "0"-"9", "-",
    "_" and the pad "=") or the "." between the parts. A token is sent in a header line, so one
    with any other character (a line break above all) is never stored or sent. */
bool isTokenTextSafe(std::string_view token);

/** The claims of a token of exactly three "."-separated parts whose middle part, decoded as
    base64url (padded with "=" to a multiple of four), is a JSON object with a string "sub" and an
    integer "exp" (a number written with a fraction or an exponent does not count). Nothing for any
    other text. The signature is not checked: the client only needs the user id and the expiry. */
std::optional<TokenClaims> readTokenClaims(std::string_view token);

} // namespace Rigvale::Sharing
