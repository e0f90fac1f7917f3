/*
 * Trades a password or a stored refresh token for an access token and reports failures as text fit
 * to show the user. signIn and refreshAccessToken each build a JSON body, send it through post,
 * turn a bad answer into text with accountErrorText and a good one into tokens with readTokens,
 * then replace the shared state and the file under the lock. getAccessToken never renews anything,
 * so callers run refreshAccessToken first and go on when its text is empty.
 */
#include "Source/sharing/AccountService.h"

#include "Source/sharing/SecretText.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace Rigvale::Sharing
{

namespace
{

constexpr int32_t connectTimeoutMs = 10000;
constexpr int32_t requestTimeLimitMs = 20000;
constexpr int64_t answerLimitBytes = 64 * 1024;
// An access token is renewed when it has less than this left.
constexpr int64_t renewMarginMs = 60000;
// Counted in bytes, before the dots are added: a 301-byte text becomes 300 bytes plus "...", 303
// in all.
constexpr size_t maxErrorTextLength = 300;

int64_t systemMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

nlohmann::json parsedObject(const std::string& text)
{
    // The false turns exceptions off: malformed text gives a discarded value, which is not an
    // object and so becomes an empty one. Callers can then look up members without checking first.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    return value.is_object() ? value : nlohmann::json::object();
}

std::string textMember(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

std::string accountErrorText(const SharingResponse& answer)
{
    // Tested before the general case below, which would also match this outcome and report the
    // service as unreachable.
    if (answer.outcome == SharingResponse::Outcome::tooLarge)
        return AccountService::tooLargeText; // it was reached: it said too much
    if (answer.outcome != SharingResponse::Outcome::answered)
        return AccountService::unreachableText;
    const nlohmann::json body = parsedObject(answer.body);
    std::string text = textMember(body, "error");
    // "detail" is consulted when "error" is missing, empty or not a string.
    if (text.empty())
        text = textMember(body, "detail");
    if (text.empty())
        return answer.statusCode == 401 ? "Wrong e-mail address or password." : AccountService::unexpectedText;
    return text.size() > maxErrorTextLength ? text.substr(0, maxErrorTextLength) + "..." : text;
}

AccountService::AccountService(std::string base, std::unique_ptr<SharingTransport> transportToUse, AccountFile accountFile, Clock now)
    : baseAddress(std::move(base))
    , transport(std::move(transportToUse))
    , file(std::move(accountFile))
    , clock(now ? std::move(now) : Clock(systemMilliseconds))
{
    // No lock is needed, as no other thread can hold the object yet. Just the refresh token is
    // restored, so the first refreshAccessToken call finds no access token and goes to the
    // network.
    if (auto record = file.read())
    {
        email = std::move(record->email);
        tokens.refresh = std::move(record->refreshToken);
    }
}

SharingResponse AccountService::post(const char* endpoint, std::string body) const
{
    SharingRequest request;
    request.method = SharingRequest::Method::post;
    request.url = baseAddress + endpoint;
    request.headers = { { "Content-Type", "application/json" } };
    request.body = SharingRequest::Body::bytes;
    request.bytes.assign(body.begin(), body.end());
    // The bytes were copied into the request, so there are two copies to wipe: this one now, the
    // request's once send has returned.
    wipeSecret(body);
    request.connectTimeoutMs = connectTimeoutMs;
    request.timeLimitMs = requestTimeLimitMs;
    request.answerLimitBytes = answerLimitBytes;
    SharingResponse answer = transport->send(request);
    wipeSecret(request.bytes);
    return answer;
}

std::string AccountService::readTokens(const SharingResponse& answer, Tokens& read, bool* verified) const
{
    const nlohmann::json body = parsedObject(answer.body);
    read.access = textMember(body, "access_token");
    read.refresh = textMember(body, "refresh_token");
    const auto expires = body.find("expires_in");
    const int64_t seconds = expires != body.end() && expires->is_number_integer() ? expires->get<int64_t>() : 0;
    // The upper bound of 366 days also keeps the multiplication below far from overflow. A
    // lifetime of 3600 gives an expiry 3,600,000 ms from now; a missing or non-integer one counts
    // as 0 and is refused.
    if (read.access.empty() || seconds <= 0 || seconds > int64_t{ 366 } * 24 * 3600)
        return unexpectedText;
    read.expiresAtMs = clock() + seconds * 1000;
    if (verified != nullptr)
    {
        // A service that sends no flag counts the address as verified; a flag that is not a
        // boolean counts as unverified.
        const auto flag = body.find("verified");
        *verified = flag == body.end() || (flag->is_boolean() && flag->get<bool>());
    }
    return {};
}

void AccountService::storeFile(const std::string& address, const std::string& refreshToken)
{
    // A file that cannot be written only costs the next session a new sign-in.
    file.write(AccountRecord{ address, refreshToken });
}

SignInOutcome AccountService::signIn(const std::string& address, const std::string& password)
{
    nlohmann::json body = { { "email", address }, { "password", password } };
    const SharingResponse answer = post("/account/signin", body.dump());
    wipeSecret(body["password"].get_ref<std::string&>()); // the JSON value's copy goes too
    if (answer.outcome != SharingResponse::Outcome::answered || answer.statusCode != 200)
        return { accountErrorText(answer), false };

    Tokens fresh;
    bool verified = true;
    if (std::string error = readTokens(answer, fresh, &verified); !error.empty())
        return { error, false };

    const std::lock_guard<std::mutex> hold(lock);
    email = address;
    if (!verified)
    {
        // This also ends any earlier session. The file keeps the address with an empty refresh
        // token, so the next start remembers the e-mail but is not signed in.
        tokens = {}; // the account exists, but the address must be confirmed first
        storeFile(email, {});
        return { {}, false };
    }
    tokens = std::move(fresh);
    storeFile(email, tokens.refresh);
    return { {}, true };
}

std::string AccountService::rememberedEmail() const
{
    const std::lock_guard<std::mutex> hold(lock);
    return email;
}

bool AccountService::isSignedIn() const
{
    const std::lock_guard<std::mutex> hold(lock);
    // A refresh token alone is enough, which is the state right after a start from a stored
    // record. Expiry is not looked at here.
    return !tokens.access.empty() || !tokens.refresh.empty();
}

std::string AccountService::getAccessToken() const
{
    const std::lock_guard<std::mutex> hold(lock);
    return tokens.access;
}

std::string AccountService::refreshAccessToken()
{
    std::string refresh;
    {
        const std::lock_guard<std::mutex> hold(lock);
        // With a token that expires at 3,600,000 ms, a call at 3,540,000 still reuses it (exactly
        // 60,000 left) and one a millisecond later renews it.
        if (!tokens.access.empty() && tokens.expiresAtMs - clock() >= renewMarginMs)
            return {};
        if (tokens.refresh.empty())
            return tokens.access.empty() ? notSignedInText : expiredText;
        // Copied so that the lock can be released before the request blocks.
        refresh = tokens.refresh;
    }
    const SharingResponse answer = post("/account/refresh", nlohmann::json{ { "refresh_token", refresh } }.dump());
    wipeSecret(refresh);
    if (answer.outcome == SharingResponse::Outcome::answered && (answer.statusCode == 401 || answer.statusCode == 403))
    {
        // signOut takes the same non-recursive mutex, so it must be called while this thread does
        // not hold it.
        signOut(); // the account service no longer knows that refresh token
        return expiredText;
    }
    // Other failures leave the tokens alone, so a lost connection or a 500 does not sign the user
    // out and a later call can try again.
    if (answer.outcome != SharingResponse::Outcome::answered || answer.statusCode != 200)
        return accountErrorText(answer);

    Tokens fresh;
    if (std::string error = readTokens(answer, fresh, nullptr); !error.empty())
        return error;
    const std::lock_guard<std::mutex> hold(lock);
    // Without this the assignment below would replace a still valid refresh token with an empty
    // one.
    if (fresh.refresh.empty())
        fresh.refresh = tokens.refresh; // the service kept the old one
    // Compared before the move overwrites the old token; the file is rewritten just when the
    // refresh token has changed.
    const bool rotated = fresh.refresh != tokens.refresh;
    tokens = std::move(fresh);
    if (rotated)
        storeFile(email, tokens.refresh);
    return {};
}

void AccountService::signOut()
{
    const std::lock_guard<std::mutex> hold(lock);
    tokens = {};
    storeFile(email, {});
}

} // namespace Rigvale::Sharing
