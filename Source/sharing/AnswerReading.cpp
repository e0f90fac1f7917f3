/*
 * Turns JSON answers of the service into the sharing records. parseAnswerBody makes the Variant,
 * the readers for whole answers check its outer shape and return an error text when it is wrong,
 * and readUser and readItem fill one record each. Single members go through textOf, integerOf and
 * truthOf, which accept several JSON types and fall back to an empty text, 0 or false. So a wrong
 * container is an error, while a missing or oddly typed scalar member is not.
 */
#include "Source/sharing/AnswerReading.h"

#include "Source/sharing/AnswerRules.h"

#include "framework/core/JSON.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Rigvale::Sharing
{

using Ostrum::Variant;

namespace
{

// NaN is handled first because it passes through clamp unchanged and converting it to an integer
// is undefined. Clamping happens in double, before the cast, for the same reason: 3e9 gives
// 2147483647, and -2.9 gives -2.
int32_t bounded(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(value), static_cast<double>(std::numeric_limits<int32_t>::min()),
                                           static_cast<double>(std::numeric_limits<int32_t>::max())));
}

/** The leading decimal integer of a text (after blanks, with an optional sign); 0 when none. */
double leadingInteger(std::string_view text)
{
    size_t i = text.find_first_not_of(" \t\r\n");
    if (i == std::string_view::npos)
        return 0.0;
    const bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+')
        ++i;
    double value = 0.0;
    // Stops adding digits once the value reaches 1e12. That is already far outside 32 bits, so
    // bounded gives the same limit however many digits follow. " -42abc" reads as -42, "12.7" as
    // 12, and a lone sign as zero.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1e12; ++i)
        value = value * 10.0 + (text[i] - '0');
    return negative ? -value : value;
}

// Changes A to Z alone, so the result does not depend on the locale.
std::string asciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A value that is not an object yields the shared null value, which the conversions read as empty,
// 0 or false. The result is a reference, not a copy.
const Variant& member(const Variant& object, const char* name)
{
    const Ostrum::NamedVariantArray* members = object.getObject();
    return members != nullptr ? *members->getProperty(name) : Variant::nullValue;
}

std::string memberText(const Variant& object, const char* name) { return textOf(member(object, name)); }
int32_t memberInteger(const Variant& object, const char* name) { return integerOf(member(object, name)); }
bool memberTruth(const Variant& object, const char* name) { return truthOf(member(object, name)); }

} // namespace

Variant parseAnswerBody(std::string_view body, bool& parsed)
{
    Variant answer;
    parsed = Ostrum::JSON::parse(Ostrum::String::fromUTF8Bytes(body.data(), static_cast<int64_t>(body.size())), answer).ok;
    // Drops whatever the parser may have left in the answer, so a failed parse is always null to
    // the caller.
    if (!parsed)
        answer = Variant();
    return answer;
}

std::string textOf(const Variant& value)
{
    switch (value.getKind())
    {
        case Variant::stringKind: return value.getString().toStdString();
        case Variant::intKind: return std::to_string(value.getInt());
        case Variant::boolKind: return value.getBool() ? "1" : "0";
        case Variant::doubleKind:
        {
            // A whole number in decimal digits (an id beyond 32 bits reads as the service wrote
            // it); any other in its shortest exact form.
            const double number = value.getDouble();
            // Infinity and NaN have no JSON form, so they read as no text.
            if (!std::isfinite(number))
                return {};
            char digits[32];
            // 5000000000 is written in full here, where the shortest form would be "5e+09" and no
            // longer match the id. Below 1e15 the fixed form needs at most 15 digits and a sign,
            // and the shortest form of any double also fits in 32 characters. to_chars adds no
            // terminator, so the string ends at written.ptr.
            const auto written = std::trunc(number) == number && std::fabs(number) < 1e15
                                     ? std::to_chars(digits, digits + sizeof(digits), number, std::chars_format::fixed)
                                     : std::to_chars(digits, digits + sizeof(digits), number);
            return std::string(digits, written.ptr);
        }
        default: return {};
    }
}

int32_t integerOf(const Variant& value)
{
    switch (value.getKind())
    {
        case Variant::intKind: return value.getInt();
        case Variant::doubleKind: return bounded(value.getDouble());
        case Variant::stringKind: return bounded(leadingInteger(value.getString().toStdString()));
        case Variant::boolKind: return value.getBool() ? 1 : 0;
        default: return 0;
    }
}

bool truthOf(const Variant& value)
{
    switch (value.getKind())
    {
        case Variant::boolKind: return value.getBool();
        case Variant::intKind: return value.getInt() != 0;
        case Variant::doubleKind: return value.getDouble() != 0.0;
        case Variant::stringKind:
        {
            const std::string text = value.getString().toStdString();
            const size_t start = text.find_first_not_of(" \t\r\n");
            const size_t end = text.find_last_not_of(" \t\r\n");
            // "2x" and " TRUE " are true; "0", "yes" and blank text are false. The npos test keeps
            // substr from being called on a text with nothing but blanks, where start would be out
            // of range.
            return leadingInteger(text) != 0.0 || (start != std::string::npos && asciiLower(text.substr(start, end - start + 1)) == "true");
        }
        default: return false;
    }
}

PatchmartUserInfo readUser(const Variant& object)
{
    PatchmartUserInfo user;
    user.name = memberText(object, "name");
    user.user_type = memberText(object, "user_type");
    user.num_followers = memberInteger(object, "num_followers");
    user.num_followees = memberInteger(object, "num_followees");
    user.image = memberText(object, "image");
    user.bio = memberText(object, "bio");
    user.image_url = memberText(object, "image_url");
    // Set just from a real boolean; with anything else the record keeps its initial value, unlike
    // the lenient flags in readItem.
    if (const Variant& following = member(object, "is_following"); following.isBool())
        user.is_following = following.getBool();
    return user;
}

PatchmartItemInfo readItem(const Variant& object)
{
    PatchmartItemInfo item;
    item.id = memberText(object, "id");
    item.name = memberText(object, "name");
    item.entity_type = memberText(object, "entity_type");
    item.download_count = memberInteger(object, "download_count");
    item.like_count = memberInteger(object, "like_count");
    // Handed on as the Variant it is, with no conversion or check of its shape.
    item.entity_metadata = member(object, "entity_metadata");
    item.user_name = memberText(object, "user_name");
    item.user_type = memberText(object, "user_type");
    item.created_at = memberText(object, "created_at");
    item.liked = memberTruth(object, "liked");
    item.downloaded = memberTruth(object, "downloaded");
    item.belongs = memberTruth(object, "belongs");
    return item;
}

std::string readSearchPage(const Variant& answer, PatchmartSearchPage& page)
{
    if (!answer.isObject())
        return ErrorTexts::invalidResponse;
    // The paging numbers are stored before the items are checked, so a page can be partly filled
    // when an error is returned.
    page.current_page = memberInteger(answer, "current_page");
    page.page_size = memberInteger(answer, "page_size");
    page.total_pages = memberInteger(answer, "total_pages");
    // A missing member and one of another type both give null here. An empty array is a valid page
    // without items.
    const Ostrum::VariantArray* items = member(answer, "items").getArray();
    if (items == nullptr)
        return ErrorTexts::invalidResponse;
    page.items.reserve(static_cast<size_t>(items->getCount()));
    for (const Variant& item : *items)
    {
        if (!item.isObject())
            return ErrorTexts::invalidResponse;
        page.items.push_back(readItem(item));
    }
    // The user is optional: when it is absent or not an object, page.user_info is left as it was
    // and the page still succeeds.
    if (const Variant& user = member(answer, "user_info"); user.isObject())
        page.user_info = std::make_shared<PatchmartUserInfo>(readUser(user));
    return {};
}

std::string readUserList(const Variant& answer, std::vector<PatchmartUserInfo>& users)
{
    const Ostrum::VariantArray* elements = answer.getArray();
    if (elements == nullptr)
        return ErrorTexts::failedParsing;
    for (const Variant& element : *elements)
    {
        if (!element.isObject())
            return ErrorTexts::failedParsing;
        // Appends to the caller's vector without clearing it, so users already there stay in
        // front.
        users.push_back(readUser(element));
    }
    return {};
}

std::string readUserInfo(const Variant& answer, PatchmartUserInfo& user)
{
    if (!answer.isObject())
        return ErrorTexts::invalidResponse;
    user = readUser(answer);
    return {};
}

std::string readDownloadTicket(const Variant& answer, PatchmartDownloadTicket& ticket)
{
    if (!answer.isObject())
        return ErrorTexts::invalidResponse;
    // A missing "url" is not an error here: the ticket then holds an empty text and the call still
    // succeeds.
    ticket.url = memberText(answer, "url");
    return {};
}

std::string readTraceJobTicket(const Variant& answer, PatchmartTraceJobTicket& ticket)
{
    if (!answer.isObject())
        return ErrorTexts::invalidResponse;
    ticket.id = memberText(answer, "id");
    ticket.url = memberText(answer, "url");
    return {};
}

std::string readTraceJobState(const Variant& answer, PatchmartTraceJobState& state)
{
    if (!answer.isObject())
        return ErrorTexts::invalidResponse;
    state.id = memberText(answer, "id");
    state.name = memberText(answer, "name");
    state.status = memberText(answer, "status");
    // Bounded to 32 bits but not to a percentage: 150 stays 150, and the text "42%" reads as 42.
    state.progress = memberInteger(answer, "progress");
    state.url = memberText(answer, "url");
    return {};
}

} // namespace Rigvale::Sharing
