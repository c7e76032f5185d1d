// What a store connection tells its receiver: the finished exchange, its
// failure, and a file download's progress. Every callback is optional: the
// receiver names the ones it answers, and the connection calls no other.
#pragma once

#include "Platform/Net/HttpClient.h"

#include <cstdint>

class NetConnection;

class RequestSessionDelegate {
public:
    enum Callback : uint32_t {
        kDownloadDidFinish = 1u << 0,
        kDidFailWithError = 1u << 1,
        kDidReveiceData = 1u << 2,
    };

    virtual ~RequestSessionDelegate() = default;

    // The callbacks this receiver answers (a set of Callback bits).
    virtual uint32_t answeredCallbacks() const = 0;
    bool answers(Callback callback) const { return (answeredCallbacks() & callback) != 0; }

    // The finished exchange: its body, the URL as first asked and the current URL.
    virtual void downloadDidFinish(pf::CHttpRequest& /*request*/) {}
    // The exchange failed; the error's description is for the user.
    virtual void didFailWithError(NetConnection& /*connection*/, const pf::CHttpError& /*error*/) {}
    // The fraction of a file download received so far, 0 to 1.
    virtual void didReveiceData(float /*fraction*/) {}
};
