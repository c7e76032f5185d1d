// Status codes of the platform's network services, below the foundation's.
#pragma once

#include "Platform/Foundation/FoundationResult.h"

namespace pf {

constexpr int kNetBadUrl = 6401;          // not an http or https address
constexpr int kNetConnectFailed = 6402;   // no connection could be made
constexpr int kNetTimedOut = 6403;        // nothing moved for the time-out
constexpr int kNetProtocolError = 6405;   // the peer broke HTTP, TLS or the redirect rules
constexpr int kNetRangeMismatch = 6406;   // a partial answer that does not continue the file
constexpr int kNetFileError = 6408;       // the temporary or destination file failed
constexpr int kNetAddressInUse = 6409;
constexpr int kNetRefusedAddress = 6410;  // the loopback guard refused the address

} // namespace pf
