// Status codes of the platform's network services, below the foundation's.
#pragma once

#include "Platform/Foundation/FoundationResult.h"

namespace pf {

constexpr int kNetBase = EngineResult::Range::kNet.first;

constexpr int kNetBadUrl = kNetBase + 1;        // not an http or https address
constexpr int kNetConnectFailed = kNetBase + 2; // no connection could be made
constexpr int kNetTimedOut = kNetBase + 3;      // nothing moved for the time-out
constexpr int kNetProtocolError = kNetBase + 5; // the peer broke HTTP, TLS or the redirect rules
constexpr int kNetRangeMismatch = kNetBase + 6; // a partial answer that does not continue the file
constexpr int kNetFileError = kNetBase + 8;     // the temporary or destination file failed
constexpr int kNetAddressInUse = kNetBase + 9;
constexpr int kNetRefusedAddress = kNetBase + 10; // the loopback guard refused the address
constexpr int kNetTooLarge = kNetBase + 11;       // an answer held in memory passed its cap
static_assert(EngineResult::Range::Contains(EngineResult::Range::kNet, kNetTooLarge));

} // namespace pf
