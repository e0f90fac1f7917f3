#pragma once

#include "framework/core/Variant.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Rigvale::Sharing
{

// The records the client fills from the service's answers and the ones its callers fill to ask
// for something. Fields named in quotes in the comments take the answer members of those names.
// Every statusCode is the HTTP status of the answer, 0 when no answer came.

/** One user: the signed-in user, a search page's "user_info" or an element of a follower list. */
struct PatchmartUserInfo
{
    std::string name;      // "name"
    std::string user_type; // "user_type": every value but "regular" is shown as verified
    int32_t num_followers = 0;
    int32_t num_followees = 0;
    std::string image;                // "image": the picture's name
    std::string bio;                  // "bio"
    std::string image_url;            // "image_url"
    std::optional<bool> is_following; // only when the answer held a JSON boolean
};

/** One shared item of a search page. */
struct PatchmartItemInfo
{
    std::string id;
    std::string name;
    std::string entity_type;
    int32_t download_count = 0;
    int32_t like_count = 0;
    Ostrum::Variant entity_metadata; // whatever the answer held; null when it held none
    std::string user_name;
    std::string user_type;
    std::string created_at;
    bool liked = false;
    bool downloaded = false;
    bool belongs = false;
};

struct PatchmartAuthResult
{
    int32_t statusCode = 0;
    std::string serviceToken;
};

/** What a search asks for; empty texts are not sent. Sort codes: 1 "desc_relevance", 2
    "asc_relevance", 3 "desc_datetime", 4 "asc_datetime", 5 "desc_popularity", any other none. */
struct PatchmartSearchQuery
{
    int32_t page = 1;
    int32_t pageSize = 33;
    int32_t sortOrder = 0;
    std::string searchText;
    std::string userName;
    std::string entityType;
};

struct PatchmartSearchPage
{
    int32_t statusCode = 0;
    int32_t page_size = 0;
    int32_t current_page = 0;
    int32_t total_pages = 0; // as the service sent it: its users bound it before use
    std::vector<PatchmartItemInfo> items;
    std::shared_ptr<PatchmartUserInfo> user_info; // null when the answer has none
};

struct PatchmartDownloadTicket
{
    int32_t statusCode = 0;
    std::string url;
};

struct PatchmartUploadRequest
{
    std::string entityType;
    std::string name;
    Ostrum::Variant entityMetadata;
    std::vector<uint8_t> fileData;
    std::string fileName;
};

struct PatchmartProfileUpdate
{
    std::optional<std::string> bio;
    std::optional<std::vector<uint8_t>> profilePicture;
};

struct PatchmartUserInfoResult
{
    PatchmartUserInfo user;
    int32_t statusCode = 0;
};

struct PatchmartUserList
{
    int32_t statusCode = 0;
    std::vector<PatchmartUserInfo> users;
};

/** A cloud training job to register: its name and the training settings object. */
struct PatchmartTraceJobRequest
{
    std::string name;
    Ostrum::Variant traceParameters;
};

struct PatchmartTraceJobTicket
{
    int32_t statusCode = 0;
    std::string id;
    std::string url; // where the recording is to be uploaded
};

struct PatchmartTraceJobState
{
    int32_t statusCode = 0;
    std::string id;
    std::string name;
    std::string status;
    int32_t progress = 0; // percent
    std::string url;      // the result's address once the job has succeeded
};

struct PatchmartFileUpload
{
    std::string url;
    std::vector<uint8_t> fileData;
};

} // namespace Rigvale::Sharing
