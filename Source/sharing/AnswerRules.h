#pragma once

#include "Source/sharing/SharingTransport.h"

#include "framework/core/Variant.h"

#include <string>

namespace Rigvale::Sharing
{

class PatchmartTokenState;

/** The error texts of the sharing requests, word for word. Every request yields one of them, or
    an empty text on success. */
namespace ErrorTexts
{
inline constexpr const char* connection = "An error has occurred while trying to connect to the Swapdeck Server.\n"
                                          "Please check you internet connection and try again.";
inline constexpr const char* loginFailed = "Login failed";
inline constexpr const char* registerUser = "Please register user";
inline constexpr const char* unexpectedError = "Unexpected error occurred.";
inline constexpr const char* authorizationHeader = "Couldn't parse authorization header.";
inline constexpr const char* serverError = "Unexpected server error. Please try again later.";
inline constexpr const char* unexpectedResponse = "Unexpected response from server";
inline constexpr const char* invalidResponse = "Invalid response";
inline constexpr const char* failedParsing = "Failed parsing response";
inline constexpr const char* noFileData = "No file data provided";

// The client's own refusals, which keep outside input from steering a request.
inline constexpr const char* answerTooLarge = "The answer of the server is too large.";
inline constexpr const char* addressRefused = "The server gave an address that is not allowed.";
inline constexpr const char* identifierRefused = "The item, user or job name is not valid.";
inline constexpr const char* accountTokenRefused = "The account token is not valid.";
} // namespace ErrorTexts

/** Rule C, the answer of every service request but login, register and file uploads: empty for
    2xx; a 401 clears the token state and then goes on as every other code: "detail" of a JSON
    object body, else "Unexpected response from server"; 500 the server error text. The parsed
    body is left in answer (null when it was no JSON). */
std::string readServiceAnswer(const SharingResponse& response, Ostrum::Variant& answer, PatchmartTokenState& tokens);

/** Rules L (login) and R (register): on 201 the token after "Bearer " in the "authorization"
    answer header (a token that could not be sent back safely counts as no token). Login never
    reads the body; register reads a "detail" from it for codes other than 201 and 500. */
std::string readLoginAnswer(const SharingResponse& response, std::string& serviceToken);
std::string readRegisterAnswer(const SharingResponse& response, std::string& serviceToken);

/** Rule F, a file upload to a storage address: 2xx empty, any other code the server error. */
std::string readUploadAnswer(const SharingResponse& response);

/** A plain download: the body when 2xx, the server error for any other code. */
std::string readDownloadAnswer(const SharingResponse& response);

} // namespace Rigvale::Sharing
