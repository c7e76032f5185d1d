// Status codes of the document security handlers.
#pragma once

#include "Engine/Base/EngineResult.h"

namespace SecurityResult {
constexpr int kOk = EngineResult::kOk;
constexpr int kStepFailed = EngineResult::kFailed;
constexpr int kInvalidArgument = EngineResult::kInvalidArgument;
constexpr int kDigestOutOfMemory = EngineResult::kOutOfMemory; // inside the cipher handler's digests
// The handlers' own codes (2001-2111), with an out-of-memory code of their own.
constexpr int kBase = EngineResult::Range::kSecurity.first;
constexpr int kOutOfMemory = kBase + 1;
constexpr int kIndexNotWritable = kBase + 2;
constexpr int kCodecFailed = kBase + 100; // Base64 or cipher
constexpr int kDigestFailed = kBase + 111;
static_assert(EngineResult::Range::Contains(EngineResult::Range::kSecurity, kDigestFailed));
} // namespace SecurityResult

// Roles of a key given to the content-key cipher.
namespace SecurityRole {
constexpr int kUser = 10;
constexpr int kOwner = 99;
} // namespace SecurityRole
