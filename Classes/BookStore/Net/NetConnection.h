// One HTTP exchange of the store: a query, a feed, a cover or a book file.
// The connection joins its host and request into one URL escaped in
// GB18030, adds the optional "User-Agent" and "Authorization" headers,
// starts the exchange on the platform's HTTP client and reports its end to
// its receiver (RequestSessionDelegate), on the main run loop.
//
// A finished exchange whose status is not 2xx is reported as a failure
// naming the status, so that an error page never reaches a parser as an
// answer. An address the escaping leaves unusable fails on the next turn of
// the loop. After cancel (or once the connection is gone) nothing of its
// exchanges reaches the receiver. Main thread only.
#pragma once

#include "Classes/BookStore/Net/RequestSessionDelegate.h"
#include "Platform/Net/HttpClient.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NetConnection final : private pf::IHttpRequestDelegate {
public:
    using Text = std::optional<std::u16string>;

    NetConnection();
    ~NetConnection() override;
    NetConnection(const NetConnection&) = delete;
    NetConnection& operator=(const NetConnection&) = delete;

    // Not owned: the owner of the connection keeps the receiver alive or clears it.
    RequestSessionDelegate* delegate() const { return m_delegate; }
    void setDelegate(RequestSessionDelegate* delegate) { m_delegate = delegate; }
    const Text& strHost() const { return m_strHost; }
    void setStrHost(Text host) { m_strHost = std::move(host); }
    const Text& strRequest() const { return m_strRequest; }
    void setStrRequest(Text request) { m_strRequest = std::move(request); }
    const Text& strUserAgent() const { return m_strUserAgent; }
    void setStrUserAgent(Text agent) { m_strUserAgent = std::move(agent); }
    const Text& strAuthorization() const { return m_strAuthorization; }
    void setStrAuthorization(Text authorization) { m_strAuthorization = std::move(authorization); }
    // The escaped URL of the latest send.
    const std::string& strUrl() const { return m_strUrl; }
    void setStrUrl(std::string url) { m_strUrl = std::move(url); }
    const std::shared_ptr<pf::CHttpRequest>& request() const { return m_request; }
    bool loading() const { return m_loading; }

    // A GET of the built URL, line feeds removed, with the store time-out.
    void sendRequestByGET();
    // A resumable download of the built URL (line feeds kept) through the
    // temporary file, with the download time-out.
    void downLoadFile(const std::u16string& destinationPath, const std::u16string& tempDownLoadPath);
    // A GET of strUrl as it stands, with the download time-out.
    void sendRequestByGETFromBackUp();
    // Stops the running exchange; nothing of it is reported afterwards.
    void cancel();

    // The URL of host and request: escaped in GB18030 (reserved characters
    // kept, "%" to "%25"), every "%25" back to "%", and for a GET every
    // "%0A" removed. No value when a character has no GB18030 form.
    static std::optional<std::string> buildUrl(const Text& host, const Text& request, bool removeLineFeeds);
    // The URL with every query value replaced by "*", for logs.
    static std::string redactedUrl(const std::string& url);

    // The client the exchanges run on (the shared one when null).
    void setClient(pf::CHttpClient* client) { m_client = client; }
    // A time-out in place of the send's own (0: the send's), for tests.
    void setTimeoutOverride(double seconds) { m_timeoutOverride = seconds; }
    // The largest answer a GET takes into memory (0: the platform's cap);
    // a larger one fails without being held.
    void setMaxAnswerSize(uint64_t bytes) { m_maxAnswer = bytes; }

private:
    // Replaces the current request, keeping a running one reachable so that
    // the connection can detach it when it goes.
    std::shared_ptr<pf::CHttpRequest> newRequest(const std::string& url);
    void addHeaders(pf::CHttpRequest& request) const;
    // Starts the request, or fails on the next loop turn when its address
    // could not be escaped or is no http or https one.
    void start(const std::shared_ptr<pf::CHttpRequest>& request, double timeout, bool escaped = true);
    void failLater(pf::CHttpError error);
    void fail(const pf::CHttpError& error);

    void RequestFinished(pf::CHttpRequest& request) override;
    void RequestFailed(pf::CHttpRequest& request) override;
    void RequestProgress(pf::CHttpRequest& request, double fraction) override;

    RequestSessionDelegate* m_delegate = nullptr;
    Text m_strHost;
    Text m_strRequest;
    Text m_strUserAgent;
    Text m_strAuthorization;
    std::string m_strUrl;
    std::shared_ptr<pf::CHttpRequest> m_request;
    std::vector<std::shared_ptr<pf::CHttpRequest>> m_earlier;
    bool m_loading = false;
    pf::CHttpClient* m_client = nullptr;
    double m_timeoutOverride = 0;
    uint64_t m_maxAnswer = 0;
    // A failure posted for the next loop turn holds a weak reference: a
    // cancel, a new send or the connection's end drops it.
    std::shared_ptr<int> m_pendingFailure;
};
