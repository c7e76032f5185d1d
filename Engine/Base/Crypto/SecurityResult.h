// Status codes of the document security handlers.
#pragma once

namespace SecurityResult {
constexpr int kOk = 0;
constexpr int kStepFailed = 1;
constexpr int kInvalidArgument = 5;
constexpr int kDigestOutOfMemory = 8; // inside the cipher handler's digests
constexpr int kOutOfMemory = 2001;
constexpr int kIndexNotWritable = 2002;
constexpr int kCodecFailed = 2100; // Base64 or cipher
constexpr int kDigestFailed = 2111;
} // namespace SecurityResult

// Roles of a key given to the content-key cipher.
namespace SecurityRole {
constexpr int kUser = 10;
constexpr int kOwner = 99;
} // namespace SecurityRole
