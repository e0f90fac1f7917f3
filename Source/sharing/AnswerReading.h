#pragma once

#include "Source/sharing/PatchmartRecords.h"

#include "framework/core/Variant.h"

#include <string>
#include <string_view>

namespace Rigvale::Sharing
{

/** Parses an answer body as JSON. parsed says whether it was JSON (an empty body is JSON null);
    a body that is not is returned as null. */
Ostrum::Variant parseAnswerBody(std::string_view body, bool& parsed);

// Conversions of answer members, as lenient as the service's clients have always been: a missing
// member reads as an empty text, 0 or false.

/** A string as it is, an integer in decimal, a number in its shortest exact decimal form, a
    boolean as "1" or "0"; empty for null, objects and arrays. */
std::string textOf(const Ostrum::Variant& value);

/** An integer as it is; a number truncated toward zero and bounded to 32 bits; a text by its
    leading decimal integer (bounded likewise); a boolean as 1 or 0; 0 otherwise. */
int32_t integerOf(const Ostrum::Variant& value);

/** A boolean as it is; a number when not zero; a text whose leading integer is not zero or that
    is "true" in any letter case; false otherwise. */
bool truthOf(const Ostrum::Variant& value);

/** The records filled from one answer object. */
PatchmartUserInfo readUser(const Ostrum::Variant& object);
PatchmartItemInfo readItem(const Ostrum::Variant& object);

/** A search answer into the page: empty, or "Invalid response" when the answer is not an object,
    has no "items" array, or an item that is not an object (the items before it stay). */
std::string readSearchPage(const Ostrum::Variant& answer, PatchmartSearchPage& page);

/** A follower or followee answer: empty, or "Failed parsing response" when it is not an array or
    an element is not an object (the users before it stay). */
std::string readUserList(const Ostrum::Variant& answer, std::vector<PatchmartUserInfo>& users);

/** Answers that must be objects: "Invalid response" otherwise. */
std::string readUserInfo(const Ostrum::Variant& answer, PatchmartUserInfo& user);
std::string readDownloadTicket(const Ostrum::Variant& answer, PatchmartDownloadTicket& ticket);
std::string readTraceJobTicket(const Ostrum::Variant& answer, PatchmartTraceJobTicket& ticket);
std::string readTraceJobState(const Ostrum::Variant& answer, PatchmartTraceJobState& state);

} // namespace Rigvale::Sharing
