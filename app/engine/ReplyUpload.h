#pragma once

#include "corekit/DateTime.h"

#include <string>
#include <string_view>

namespace Engine {

class ComProcessWnd;

// Setting names of the reply-collection service; an empty URL turns the upload off.
inline constexpr const char* kReplyUploadUrlSetting = "ReplyUploadUrl";
inline constexpr const char* kReplyUploadKeySetting = "ReplyUploadKey";

// A setting of the service ("" when it cannot be read; that is logged).
std::string replyUploadSetting(const char* name);

// Form encoding of bytes: blank to "+", - . _ 0-9 A-Z a-z as they are, every
// other byte as %XX with upper-case hex digits.
std::string urlEncodeBytes(std::string_view bytes);

// "%.4d-%.2d-%.2d %.2d:%.2d:%.2d"; each number -1 for a time that is not valid.
std::string formatReceiveTime(const Common::DateTime& time);

// The form body of one reply. Texts are UTF-8; they go out in the service's
// code page, every field but receivetime form-encoded.
std::string buildReplyForm(const std::string& key, const std::string& sender,
                           const std::string& portMobileNo, const std::string& portUserId,
                           const Common::DateTime& time, const std::string& replyText);

// Queues one received reply of the link's port for the reply-collection
// service; nothing is queued when the port has no user id or no URL is set.
// The program's uploader thread sends it and retries until it is accepted.
void uploadReply(const std::string& sender, const std::string& replyText,
                 const Common::DateTime& time, const ComProcessWnd& link);

} // namespace Engine
