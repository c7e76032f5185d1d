// The HTTP client: requests over libcurl, run by one multi handle on a
// network thread, their callbacks delivered on the main run loop.
//
// A request is a GET or a form POST with ordered headers. Its time-out is an
// inactivity limit (connecting, or no byte moving for that long), never a
// limit on the whole transfer, so a large book is not cut off. A download
// goes into a temporary file and can resume it ("Range: bytes=N-"): a 206
// whose Content-Range starts at N appends, a 200 starts the file again, and a
// 206 that starts anywhere else fails the download with the file untouched;
// success renames the file into place, any failure keeps it for the next try.
// Only http and https are spoken, also after redirects (at most 10), and
// certificates are verified.
//
// Cancel detaches the delegate at once: nothing of that request reaches it
// afterwards, even an answer already queued on the main loop.
#pragma once

#include "Platform/Net/HttpHeaders.h"
#include "Platform/Net/Url.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pf {

// Time-outs of the system's requests, in seconds.
constexpr double kStoreRequestTimeout = 10; // store requests, covers and logos
constexpr double kFileDownloadTimeout = 15; // book file downloads, second tries
constexpr double kMicroblogTimeout = 180;   // the microblog API

// The most an answer held in memory may grow to (a store answer, a cover, a
// feed): a server that never ends its body fails the request instead of
// filling the memory. A download goes to its file and has no such cap.
constexpr uint64_t kMaxAnswerInMemory = 32ull * 1024 * 1024;

struct CHttpError {
    std::string domain;      // "NetErrorDomain", "HTTPStatusDomain" or "FileErrorDomain"
    int code = 0;            // a kNet... code, or the HTTP status (HTTPStatusDomain)
    std::string description; // for the user
    explicit operator bool() const { return code != 0; }
};

class CHttpRequest;

// Every method is optional; all arrive on the main thread.
class IHttpRequestDelegate {
public:
    virtual ~IHttpRequestDelegate() = default;
    virtual void RequestFinished(CHttpRequest& /*request*/) {}
    virtual void RequestFailed(CHttpRequest& /*request*/) {}
    // The fraction of a download received so far, 0 to 1, at most every
    // progress interval and once at 1 when the body is complete.
    virtual void RequestProgress(CHttpRequest& /*request*/, double /*fraction*/) {}
};

// How the client reaches hosts; tests keep it on loopback.
struct CHttpClientConfig {
    // libcurl connect-to entries, "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT".
    std::vector<std::string> connectTo;
    // Refuse to open a socket to anything but a loopback address.
    bool loopbackOnly = false;
    // Certificate authorities file (empty: the system's).
    std::string caFile;
    double progressInterval = 0.1;
};

class CHttpClient;

class CHttpRequest : public std::enable_shared_from_this<CHttpRequest> {
public:
    static std::shared_ptr<CHttpRequest> Create(std::string url);
    ~CHttpRequest();
    CHttpRequest(const CHttpRequest&) = delete;
    CHttpRequest& operator=(const CHttpRequest&) = delete;

    // Before Start.
    void AddHeader(std::string name, std::string value);
    // A POST of the parameters as an "application/x-www-form-urlencoded" body.
    void SetPostForm(const UrlParameters& parameters);
    void SetTimeout(double seconds) { m_timeout = seconds; }
    double Timeout() const { return m_timeout; }
    // A download: the body goes to temporaryPath, then to destinationPath.
    void SetDownloadDestination(std::string destinationPath, std::string temporaryPath);
    void SetAllowResume(bool allow) { m_allowResume = allow; }
    // The cap on a body held in memory (kNetTooLarge past it).
    void SetMaxBodySize(uint64_t bytes) { m_maxBody = bytes; }
    uint64_t MaxBodySize() const { return m_maxBody; }
    void SetDelegate(IHttpRequestDelegate* delegate) { m_delegate = delegate; }
    IHttpRequestDelegate* Delegate() const { return m_delegate; }
    // Anything the caller keeps with the request (a cell's index).
    void SetTag(int tag) { m_tag = tag; }
    int Tag() const { return m_tag; }

    // Main thread: hands the request to the client (the shared one when null).
    void Start(CHttpClient* client = nullptr);
    // Main thread: stops the exchange and detaches the delegate.
    void Cancel();
    bool IsRunning() const { return m_running; }
    bool IsCancelled() const { return m_cancelled; }

    // After finish or failure.
    const std::string& OriginalUrl() const { return m_originalUrl; }
    const std::string& Url() const { return m_finalUrl; }
    int Status() const { return m_status; }
    const HttpHeaders& ResponseHeaders() const { return m_responseHeaders; }
    // The first header of that name (case ignored), or empty.
    std::string ResponseHeader(std::string_view name) const;
    const std::string& ResponseBody() const { return m_body; }
    const CHttpError& Error() const { return m_error; }
    const std::string& DestinationPath() const { return m_destination; }
    const std::string& TemporaryPath() const { return m_temporary; }
    const std::string& Method() const { return m_method; }
    const HttpHeaders& RequestHeaders() const { return m_headers; }

private:
    friend class CHttpClient;
    friend struct CHttpTransfer;
    explicit CHttpRequest(std::string url);
    void Deliver(bool ok);

    std::string m_originalUrl;
    std::string m_finalUrl;
    std::string m_method = "GET";
    std::string m_postBody;
    HttpHeaders m_headers;
    double m_timeout = kStoreRequestTimeout;
    std::string m_destination;
    std::string m_temporary;
    bool m_allowResume = false;
    uint64_t m_maxBody = kMaxAnswerInMemory;
    IHttpRequestDelegate* m_delegate = nullptr;
    int m_tag = 0;
    bool m_running = false;
    std::atomic<bool> m_cancelled{false};
    CHttpClient* m_client = nullptr;

    int m_status = 0;
    HttpHeaders m_responseHeaders;
    std::string m_body;
    CHttpError m_error;
};

// The blocking form, for background threads (a store's logo): the same
// rules, on the calling thread.
struct CHttpResponse {
    int status = 0;
    HttpHeaders headers;
    std::string body;
    std::string url; // after redirects
    CHttpError error;
};
CHttpResponse FetchBlocking(const std::string& url, double timeout = kStoreRequestTimeout,
                            const HttpHeaders& headers = {});

class CHttpClient {
public:
    explicit CHttpClient(CHttpClientConfig config = {});
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // The process's client, made on first use with the default configuration
    // (SetSharedConfig before that first use changes it).
    static CHttpClient& Shared();
    static void SetSharedConfig(CHttpClientConfig config);

    const CHttpClientConfig& Config() const { return m_config; }
    // Sockets the loopback guard refused, and the addresses it let through.
    uint64_t RefusedSockets() const { return m_refused; }
    std::vector<std::string> OpenedAddresses() const;
    int RunningCount() const;

private:
    friend class CHttpRequest;
    friend CHttpResponse FetchBlocking(const std::string&, double, const HttpHeaders&);
    struct Impl;
    void Start(const std::shared_ptr<CHttpRequest>& request);
    void Cancel(CHttpRequest* request);

    CHttpClientConfig m_config;
    std::atomic<uint64_t> m_refused{0};
    std::unique_ptr<Impl> m_impl;
};

// The network-activity indicator: visible while its count is above zero.
// The client counts each running request; callers may show it too.
class CNetworkActivity {
public:
    static void Show();
    static void Hide();
    static int Count();
    static bool IsVisible() { return Count() > 0; }
};

} // namespace pf
