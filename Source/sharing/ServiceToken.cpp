#include "Source/sharing/ServiceToken.h"

#include "framework/core/Base64.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace Rigvale::Sharing
{

bool isTokenTextSafe(std::string_view token)
{
    return std::all_of(token.begin(), token.end(), [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == '=' || c == '.';
    });
}

std::optional<TokenClaims> readTokenClaims(std::string_view token)
{
    if (!isTokenTextSafe(token) || std::count(token.begin(), token.end(), '.') != 2)
        return std::nullopt;
    const size_t first = token.find('.');
    const size_t second = token.find('.', first + 1);

    // Tokens carry base64url ("-" and "_" for "+" and "/", padding left out): decoding the middle
    // part with the standard alphabet alone would lose every payload that holds those digits.
    std::string payload(token.substr(first + 1, second - first - 1));
    std::replace(payload.begin(), payload.end(), '-', '+');
    std::replace(payload.begin(), payload.end(), '_', '/');
    while (payload.size() % 4 != 0)
        payload += '=';
    Ostrum::HeapBlock<uint8_t> bytes;
    int64_t length = 0;
    if (!Ostrum::decodeBase64(payload.data(), static_cast<int64_t>(payload.size()), Ostrum::base64Alphabet, bytes, length))
        return std::nullopt;

    const auto claims = nlohmann::json::parse(bytes.getData(), bytes.getData() + length, nullptr, false);
    if (!claims.is_object())
        return std::nullopt;
    const auto sub = claims.find("sub");
    const auto exp = claims.find("exp");
    if (sub == claims.end() || !sub->is_string() || exp == claims.end() || !exp->is_number_integer())
        return std::nullopt;
    // The expiry is kept in milliseconds: a claim that does not fit then is no expiry at all.
    constexpr int64_t limit = std::numeric_limits<int64_t>::max() / 1000;
    if (exp->is_number_unsigned() ? exp->get<uint64_t>() > static_cast<uint64_t>(limit)
                                  : exp->get<int64_t>() > limit || exp->get<int64_t>() < -limit)
        return std::nullopt;
    return TokenClaims{ sub->get<std::string>(), exp->get<int64_t>() };
}

} // namespace Rigvale::Sharing
