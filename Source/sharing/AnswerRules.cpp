/*
 * Decides what each kind of service answer means, from the transport outcome, the status code and,
 * for some, the body or a header. Each function returns an error text, empty on success, and tests
 * for no answer first. The order of the later tests matters, because an answer that was too large
 * still carries a status.
 */
#include "Source/sharing/AnswerRules.h"

#include "Source/sharing/AnswerReading.h"
#include "Source/sharing/PatchmartTokenState.h"
#include "Source/sharing/ServiceToken.h"

namespace Rigvale::Sharing
{

using Ostrum::Variant;
using Outcome = SharingResponse::Outcome;

namespace
{

bool isSuccess(int32_t statusCode) { return statusCode >= 200 && statusCode <= 299; }

/** The "detail" text of a JSON object body, or "Unexpected response from server". */
std::string detailOf(const Variant& answer, bool parsed)
{
    // A number or boolean here is turned into text too; null, an object or an array reads as empty
    // and falls through to the general text.
    if (parsed && answer.isObject())
        if (std::string detail = textOf(*answer.getObject()->getProperty("detail")); !detail.empty())
            return detail;
    return ErrorTexts::unexpectedResponse;
}

/** The token of a 201 answer's "authorization" header: exactly "Bearer " and then a token that
    can safely be sent back in a header line. */
std::string readIssuedToken(const SharingResponse& response, std::string& serviceToken)
{
    static constexpr std::string_view prefix = "Bearer ";
    const std::string* header = response.findHeader("authorization");
    // The comparison is case-sensitive, and a header shorter than the prefix fails it as well.
    if (header == nullptr || header->compare(0, prefix.size(), prefix) != 0)
        return ErrorTexts::authorizationHeader;
    std::string token = header->substr(prefix.size());
    if (!isTokenTextSafe(token))
        return ErrorTexts::authorizationHeader;
    // Assigned after both checks, so on an error the caller's token is unchanged.
    serviceToken = std::move(token);
    return {};
}

} // namespace

std::string readServiceAnswer(const SharingResponse& response, Variant& answer, PatchmartTokenState& tokens)
{
    if (response.outcome == Outcome::noAnswer)
        return ErrorTexts::connection;
    // Done before the size test, so a 401 whose body was too large still drops the rejected token.
    if (response.statusCode == 401)
        tokens.clear();
    if (response.outcome == Outcome::tooLarge)
        return ErrorTexts::answerTooLarge;
    bool parsed = false;
    answer = parseAnswerBody(response.body, parsed);
    // A success is not refused for a body that is not JSON: the answer is then null, and the
    // record readers reject it where they need an object or array.
    if (isSuccess(response.statusCode))
        return {};
    if (response.statusCode == 500)
        return ErrorTexts::serverError;
    return detailOf(answer, parsed);
}

std::string readLoginAnswer(const SharingResponse& response, std::string& serviceToken)
{
    if (response.outcome == Outcome::noAnswer)
        return ErrorTexts::connection;
    switch (response.statusCode)
    {
        // The token comes from a header, so an oversized body does not spoil a 201.
        case 201: return readIssuedToken(response, serviceToken);
        case 401: return ErrorTexts::loginFailed;
        case 404: return ErrorTexts::registerUser;
        default: return ErrorTexts::unexpectedError;
    }
}

std::string readRegisterAnswer(const SharingResponse& response, std::string& serviceToken)
{
    if (response.outcome == Outcome::noAnswer)
        return ErrorTexts::connection;
    if (response.statusCode == 201)
        return readIssuedToken(response, serviceToken);
    // A 500 gets the fixed text even when its body has a "detail".
    if (response.statusCode == 500)
        return ErrorTexts::serverError;
    if (response.outcome == Outcome::tooLarge)
        return ErrorTexts::answerTooLarge;
    bool parsed = false;
    const Variant answer = parseAnswerBody(response.body, parsed);
    return detailOf(answer, parsed);
}

std::string readUploadAnswer(const SharingResponse& response)
{
    if (response.outcome == Outcome::noAnswer)
        return ErrorTexts::connection;
    return isSuccess(response.statusCode) ? std::string() : ErrorTexts::serverError;
}

std::string readDownloadAnswer(const SharingResponse& response)
{
    if (response.outcome == Outcome::noAnswer)
        return ErrorTexts::connection;
    // Status comes before size: an oversized 404 reports a server error, an oversized 200 that the
    // answer is too large.
    if (!isSuccess(response.statusCode))
        return ErrorTexts::serverError;
    return response.outcome == Outcome::tooLarge ? std::string(ErrorTexts::answerTooLarge) : std::string();
}

} // namespace Rigvale::Sharing
