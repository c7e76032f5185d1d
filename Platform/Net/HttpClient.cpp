/*
 * Carries out HTTP exchanges with libcurl, several at a time on a client's network thread or one
 * on the caller's own. CHttpClient::Start copies a request's settings into a CHttpTransfer and
 * queues it under a mutex; Run configures and drives it, and Finish ends it. libcurl's callbacks
 * feed the transfer, which keeps the body in memory or writes it to a temporary file that is
 * renamed at the end. The results go back to the request in a closure posted to the main thread,
 * where Deliver calls the delegate.
 */
#include "Platform/Net/HttpClient.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Net/CurlLibrary.h"
#include "Platform/Net/NetResult.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace pf {

namespace {

constexpr char kNetDomain[] = "NetErrorDomain";
constexpr char kStatusDomain[] = "HTTPStatusDomain";
constexpr char kFileDomain[] = "FileErrorDomain";
constexpr long kMaxRedirects = 10;
// A body kept in memory beside a failed download, for the error's sake.
constexpr size_t kMaxErrorBody = 64 * 1024;
// How often the network thread looks at its transfers when nothing moves.
constexpr int kPollMilliseconds = 20;
// Easy handles kept for reuse at most.
constexpr size_t kSpareHandles = 4;

// A steady clock, so setting the system time cannot fire or hold back the inactivity limits.
double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

bool IsLoopback(const sockaddr* address)
{
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    return false;
}

std::string AddressText(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

} // namespace

// What the network thread keeps of one exchange; the guard and the address
// list are the client's.
struct CHttpTransfer {
    std::shared_ptr<CHttpRequest> request; // null for a blocking fetch
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_slist* connectTo = nullptr;
    // This pointer and the three below are borrowed; what they point to must outlive the transfer.
    const CHttpClientConfig* config = nullptr;
    std::atomic<uint64_t>* refused = nullptr;
    std::mutex* addressMutex = nullptr;
    std::vector<std::string>* addresses = nullptr;

    std::string url;
    std::string method;
    std::string postBody;
    HttpHeaders requestHeaders;
    double timeout = kStoreRequestTimeout;
    std::string destination;
    std::string temporary;
    bool allowResume = false;
    uint64_t maxBody = kMaxAnswerInMemory;

    // Results.
    int status = 0;
    HttpHeaders headers;
    std::string body;
    CHttpError error;
    std::string finalUrl;

    // The download file.
    int fd = -1;
    // Size of the temporary file when the exchange was set up, and so the first byte asked for; 0
    // when nothing is resumed.
    uint64_t resumeFrom = 0;
    bool decided = false;
    bool toFile = false;
    // Counts the resumed part too, so that it compares with expected.
    uint64_t received = 0;
    uint64_t expected = 0; // the whole file, 0 when unknown

    double lastActivity = 0;
    double lastProgress = 0;
    curl_off_t lastNow = -1;
    bool timedOut = false;
    bool refusedAddress = false;
    double progressInterval = 0.1;

    ~CHttpTransfer()
    {
        // The handle goes before the lists, which libcurl does not copy and the handle still
        // refers to.
        if (easy)
            CurlLibrary().curl_easy_cleanup(easy);
        CurlLibrary().curl_slist_free_all(headerList);
        CurlLibrary().curl_slist_free_all(connectTo);
        if (fd >= 0)
            close(fd);
    }

    void Fail(const char* domain, int code, std::string text)
    {
        // The first failure stands: a full disk is not overwritten by the write error libcurl then
        // reports for the stopped transfer.
        if (!error) {
            error.domain = domain;
            error.code = code;
            error.description = std::move(text);
        }
    }

    std::string Header(std::string_view name) const { return FindHeader(headers, name); }

    // At the first body byte (or the end of an empty body): where the bytes go.
    bool Decide()
    {
        // Only the first call decides. False tells the caller to stop the transfer, the error
        // being set; true can also come with an error, when the body is still wanted.
        if (decided)
            return true;
        decided = true;
        if (destination.empty())
            return true;
        if (status == 206) {
            // "bytes A-B/T": the answer must continue exactly where the file ends.
            const std::string range = Header("Content-Range");
            unsigned long long first = 0;
            unsigned long long last = 0;
            unsigned long long total = 0;
            // With resumeFrom 1000, "bytes 1000-4999/5000" reads three numbers and expected
            // becomes 5000. A total of * reads only two, leaving it unknown, and a missing header
            // reads none and fails.
            const int n = std::sscanf(range.c_str(), "bytes %llu-%llu/%llu", &first, &last, &total);
            if (n < 2 || first != resumeFrom) {
                Fail(kNetDomain, kNetRangeMismatch,
                     "The server answered with a part that does not continue the file (" + range + ")");
                return false;
            }
            // No O_TRUNC, as the bytes already there are to be kept; ftruncate drops anything past
            // the resume point and lseek puts the next write there.
            fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0 || ftruncate(fd, static_cast<off_t>(resumeFrom)) != 0 ||
                lseek(fd, static_cast<off_t>(resumeFrom), SEEK_SET) < 0) {
                Fail(kFileDomain, kNetFileError, "The download file cannot be written: " + temporary);
                return false;
            }
            expected = n == 3 ? total : 0;
            received = resumeFrom;
        } else if (status >= 200 && status < 300) {
            // A server may ignore the Range header and send the whole file with 200, so what was
            // there before is discarded.
            fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) {
                Fail(kFileDomain, kNetFileError, "The download file cannot be written: " + temporary);
                return false;
            }
            received = 0;
            curl_off_t length = -1;
            CurlLibrary().curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            expected = length > 0 ? static_cast<uint64_t>(length) : 0;
        } else {
            // An error page is no part of the book: the file stays as it is.
            Fail(kStatusDomain, status, "The server answered with status " + std::to_string(status));
            // True in spite of the error: Write goes on to collect the start of the error page in
            // body, and toFile stays false.
            return true;
        }
        toFile = true;
        return true;
    }

    size_t Write(const char* data, size_t size)
    {
        // Returning less than size makes libcurl stop the transfer, so each 0 below comes after an
        // error was recorded.
        lastActivity = Seconds();
        if (!decided) {
            long code = 0;
            CurlLibrary().curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
            status = static_cast<int>(code);
            if (!Decide())
                return 0;
        }
        if (!toFile) {
            if (!destination.empty()) {
                // Past 64 KiB the rest is dropped but still reported as taken, so the exchange can
                // run to its end with the status error.
                const size_t room = kMaxErrorBody > body.size() ? kMaxErrorBody - body.size() : 0;
                body.append(data, std::min(room, size));
            } else {
                // Subtracting keeps the sum from overflowing: with a limit of 100 and 80 held, 30
                // more are refused because 80 > 70.
                if (size > maxBody || body.size() > maxBody - size) {
                    constexpr uint64_t kMiB = 1024 * 1024;
                    const std::string cap = maxBody % kMiB == 0 && maxBody > 0 ? std::to_string(maxBody / kMiB) + " MiB"
                                                                               : std::to_string(maxBody) + " bytes";
                    Fail(kNetDomain, kNetTooLarge, "The answer is larger than " + cap);
                    return 0;
                }
                body.append(data, size);
            }
            return size;
        }
        size_t done = 0;
        // write may take only part of the data, so it goes on from done; an interruption by a
        // signal is no failure.
        while (done < size) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                Fail(kFileDomain, kNetFileError, "The download file cannot be written: " + temporary);
                return 0;
            }
            done += static_cast<size_t>(n);
        }
        received += size;
        return size;
    }

    void HeaderLine(std::string_view line)
    {
        lastActivity = Seconds();
        if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
            // A new answer (after a redirect or a 100): its own headers.
            headers.clear();
            // Takes the three characters after the first space: "HTTP/1.1 206 Partial Content"
            // gives 206. They are copied because a string_view has no terminating null for atoi.
            const size_t sp = line.find(' ');
            status = sp == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(sp + 1, 3)).c_str());
            return;
        }
        // Splits at the first colon, so a value may hold more of them. The blank line that ends
        // the headers has none and is dropped.
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return;
        headers.emplace_back(TrimHttpSpace(line.substr(0, colon)), TrimHttpSpace(line.substr(colon + 1)));
    }

    int Progress(curl_off_t dlnow, curl_off_t ulnow);

    // Sets up the easy handle; false with the error filled in.
    bool Configure();
    // After libcurl is done: closes the file, moves it into place.
    void Complete(CURLcode code);
};

namespace {

size_t WriteCallback(char* data, size_t size, size_t count, void* user)
{
    return static_cast<CHttpTransfer*>(user)->Write(data, size * count);
}

size_t HeaderCallback(char* data, size_t size, size_t count, void* user)
{
    static_cast<CHttpTransfer*>(user)->HeaderLine(std::string_view(data, size * count));
    return size * count;
}

int ProgressCallback(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    return static_cast<CHttpTransfer*>(user)->Progress(dlnow, ulnow);
}

// libcurl calls this for each connection it opens, after the name is resolved and for redirects
// too, so the loopback rule applies to the real address and not to the name in the URL.
curl_socket_t OpenSocketCallback(void* user, curlsocktype, curl_sockaddr* address)
{
    auto* t = static_cast<CHttpTransfer*>(user);
    const sockaddr* sa = &address->addr;
    if (t->config->loopbackOnly && !IsLoopback(sa)) {
        ++*t->refused;
        // libcurl sees only a failed connection; the flag lets Complete name the real cause.
        t->refusedAddress = true;
        return CURL_SOCKET_BAD;
    }
    {
        std::lock_guard<std::mutex> lock(*t->addressMutex);
        t->addresses->push_back(AddressText(sa));
    }
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

void PostProgress(const std::shared_ptr<CHttpRequest>& request, double fraction)
{
    // The closure's reference keeps the request alive until the main thread gets to it, and the
    // checks run there because a cancel may have come in between.
    PostToMain([request, fraction] {
        if (!request->IsCancelled() && request->Delegate())
            request->Delegate()->RequestProgress(*request, fraction);
    });
}

} // namespace

int CHttpTransfer::Progress(curl_off_t dlnow, curl_off_t ulnow)
{
    const double now = Seconds();
    // Bytes moved either way count as activity; a call with the same sum only lets the time run
    // on.
    if (dlnow + ulnow != lastNow) {
        lastNow = dlnow + ulnow;
        lastActivity = now;
    }
    // A non-zero result makes libcurl abort with a general code, so timedOut records why.
    if (now - lastActivity > timeout) {
        timedOut = true;
        return 1;
    }
    if (request && toFile && expected > 0 && now - lastProgress >= progressInterval) {
        lastProgress = now;
        // Where libcurl decodes a compressed body, more bytes can arrive than the Content-Length
        // announced, hence the cap at 1.
        PostProgress(request, std::min(1.0, double(received) / double(expected)));
    }
    return 0;
}

bool CHttpTransfer::Configure()
{
    const std::optional<CUrl> parsed = CUrl::Parse(url);
    if (!parsed) {
        Fail(kNetDomain, kNetBadUrl, "The address is not a valid http or https address: " + url);
        return false;
    }
    if (!easy)
        easy = CurlLibrary().curl_easy_init();
    if (!easy) {
        Fail(kNetDomain, kOutOfMemory, "Out of memory");
        return false;
    }
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Lets Run get from a finished libcurl handle back to its transfer.
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!config->caFile.empty())
        CurlLibrary().curl_easy_setopt(easy, CURLOPT_CAINFO, config->caFile.c_str());
    // Matches every host, so a proxy set in the environment is not used.
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Inactivity, never the whole transfer: a connect limit and a floor of
    // one byte a second (libcurl counts it in whole seconds; the progress
    // callback enforces the finer limit).
    const long ms = std::max(1L, static_cast<long>(std::lround(timeout * 1000)));
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, ms);
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(std::ceil(timeout))));
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteCallback);
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, HeaderCallback);
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, OpenSocketCallback);
    CurlLibrary().curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    // Large reads for a book file; a store answer of a few KiB needs no
    // 256 KiB buffer.
    if (!destination.empty())
        CurlLibrary().curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
    // libcurl does not copy this list or the header list, so both stay in the transfer until it is
    // destroyed.
    for (const std::string& entry : config->connectTo)
        connectTo = CurlLibrary().curl_slist_append(connectTo, entry.c_str());
    if (connectTo)
        CurlLibrary().curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo);
    if (method == "POST") {
        CurlLibrary().curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The size is given because the body may hold a null byte, and postBody must stay
        // unchanged while the transfer runs, as libcurl keeps only the pointer.
        CurlLibrary().curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody.size()));
        CurlLibrary().curl_easy_setopt(easy, CURLOPT_POSTFIELDS, postBody.data());
    }
    HttpHeaders all = requestHeaders;
    if (!destination.empty() && allowResume) {
        struct stat st {};
        // A temporary file of 1000 bytes asks for "bytes=1000-"; an empty or missing one starts
        // from the beginning. Decide later checks that the answer continues it.
        if (stat(temporary.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            resumeFrom = static_cast<uint64_t>(st.st_size);
            all.emplace_back("Range", "bytes=" + std::to_string(resumeFrom) + "-");
        }
    }
    for (const auto& [name, value] : all) {
        // In libcurl's header list "Name;" sends a header without a value, while "Name:" would
        // take it out.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        headerList = CurlLibrary().curl_slist_append(headerList, line.c_str());
    }
    if (headerList)
        CurlLibrary().curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    // The inactivity clock starts here, so time spent in the queue does not count.
    lastActivity = Seconds();
    return true;
}

void CHttpTransfer::Complete(CURLcode code)
{
    if (easy) {
        long http = 0;
        CurlLibrary().curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &http);
        if (http)
            status = static_cast<int>(http);
        char* effective = nullptr;
        if (CurlLibrary().curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            finalUrl = effective;
    }
    if (finalUrl.empty())
        finalUrl = url;
    // With an empty body Write was not called, so the file is created here, or the error for a bad
    // status recorded.
    if (code == CURLE_OK && !error)
        Decide();
    // An error recorded by the transfer itself is the cause of libcurl's and stays. The refused
    // address and the timeout are tested first, because both can reach this point under a more
    // general code.
    if (code != CURLE_OK && !error) {
        if (refusedAddress)
            Fail(kNetDomain, kNetRefusedAddress, "The address is not allowed: " + url);
        else if (timedOut || code == CURLE_OPERATION_TIMEDOUT)
            Fail(kNetDomain, kNetTimedOut, "The request timed out.");
        else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
                 code == CURLE_COULDNT_RESOLVE_PROXY)
            Fail(kNetDomain, kNetConnectFailed,
                 std::string("Could not connect to the server: ") + CurlLibrary().curl_easy_strerror(code));
        else if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT)
            Fail(kNetDomain, kNetBadUrl,
                 std::string("The address cannot be followed: ") + CurlLibrary().curl_easy_strerror(code));
        else
            Fail(kNetDomain, kNetProtocolError,
                 std::string("The exchange failed: ") + CurlLibrary().curl_easy_strerror(code));
    }
    if (fd >= 0) {
        // close can report a write that failed late, so it comes before the rename.
        if (close(fd) != 0)
            Fail(kFileDomain, kNetFileError, "The download file cannot be written: " + temporary);
        fd = -1;
    }
    // Only a file finished without an error takes the destination's name; after a failure the
    // temporary one stays and can be resumed.
    if (!error && toFile && std::rename(temporary.c_str(), destination.c_str()) != 0)
        Fail(kFileDomain, kNetFileError, "The download cannot be moved to " + destination);
}

// ---------------------------------------------------------------------------

CHttpRequest::CHttpRequest(std::string url) : m_originalUrl(std::move(url)) {}

CHttpRequest::~CHttpRequest() = default;

std::shared_ptr<CHttpRequest> CHttpRequest::Create(std::string url)
{
    return std::shared_ptr<CHttpRequest>(new CHttpRequest(std::move(url)));
}

void CHttpRequest::AddHeader(std::string name, std::string value)
{
    // Headers of the same name are kept side by side. Like the other settings it has to come
    // before Start, which copies them.
    m_headers.emplace_back(std::move(name), std::move(value));
}

void CHttpRequest::SetPostForm(const UrlParameters& parameters)
{
    m_method = "POST";
    m_postBody = FormEncode(parameters);
    m_headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
}

void CHttpRequest::SetDownloadDestination(std::string destinationPath, std::string temporaryPath)
{
    // An empty destination keeps the body in memory. Both paths must lie on one file system, since
    // rename cannot cross to another.
    m_destination = std::move(destinationPath);
    m_temporary = std::move(temporaryPath);
}

std::string CHttpRequest::ResponseHeader(std::string_view name) const { return FindHeader(m_responseHeaders, name); }

void CHttpRequest::Start(CHttpClient* client)
{
    // A second call while running does nothing, which keeps Show and Hide in pairs.
    if (m_running)
        return;
    m_client = client ? client : &CHttpClient::Shared();
    m_running = true;
    m_cancelled = false;
    CNetworkActivity::Show();
    m_client->Start(shared_from_this());
}

void CHttpRequest::Cancel()
{
    m_delegate = nullptr;
    m_cancelled = true;
    if (!m_running)
        return;
    m_running = false;
    CNetworkActivity::Hide();
    m_client->Cancel(this);
}

void CHttpRequest::Deliver(bool ok)
{
    // After a cancel Hide was already called there, so it must not be called again.
    if (m_cancelled || !m_running)
        return;
    m_running = false;
    CNetworkActivity::Hide();
    // Keep the request alive through the delegate's call, which may drop it.
    const std::shared_ptr<CHttpRequest> self = shared_from_this();
    if (!m_delegate)
        return;
    if (ok) {
        // A download ends with a fraction of 1 even when its length was unknown or the last step
        // fell inside the interval.
        if (!m_destination.empty())
            m_delegate->RequestProgress(*this, 1.0);
        // The delegate may have cancelled the request during the call above.
        if (m_delegate && !m_cancelled)
            m_delegate->RequestFinished(*this);
    } else {
        m_delegate->RequestFailed(*this);
    }
}

// ---------------------------------------------------------------------------

struct CHttpClient::Impl {
    CHttpClient* owner = nullptr;
    CURLM* multi = nullptr;
    std::thread thread;
    // Guards toAdd, toCancel and stop, which callers share with the network thread; active and
    // spare belong to that thread alone.
    std::mutex mutex;
    std::vector<std::unique_ptr<CHttpTransfer>> toAdd;
    // Only compared, never dereferenced: the request may be gone by the time the thread looks.
    std::vector<const CHttpRequest*> toCancel;
    bool stop = false;
    std::vector<std::unique_ptr<CHttpTransfer>> active;
    std::mutex addressMutex;
    std::vector<std::string> addresses;
    std::atomic<int> running{0};

    // Easy handles of ended transfers, reset for the next ones: making and
    // freeing a handle costs about a fifth of a small request's own work.
    std::vector<CURL*> spare;

    void Run();
    void Finish(CHttpTransfer* transfer, CURLcode code);
    CURL* TakeSpare();
    // After the handle has left the multi handle and its results are read.
    void Recycle(CHttpTransfer& transfer);
};

CURL* CHttpClient::Impl::TakeSpare()
{
    if (spare.empty())
        return nullptr;
    CURL* easy = spare.back();
    spare.pop_back();
    return easy;
}

void CHttpClient::Impl::Recycle(CHttpTransfer& transfer)
{
    if (!transfer.easy)
        return;
    if (spare.size() < kSpareHandles) {
        // The reset drops the options, among them the pointers to this transfer and its lists,
        // which are about to go.
        CurlLibrary().curl_easy_reset(transfer.easy);
        spare.push_back(transfer.easy);
    } else {
        CurlLibrary().curl_easy_cleanup(transfer.easy);
    }
    // Keeps the transfer's destructor from freeing a handle that is now in spare or already freed.
    transfer.easy = nullptr;
}

void CHttpClient::Impl::Finish(CHttpTransfer* transfer, CURLcode code)
{
    // The order matters: out of the multi handle first, then Complete reads the status and the
    // final address from the easy handle, and only then may Recycle reset it.
    CurlLibrary().curl_multi_remove_handle(multi, transfer->easy);
    transfer->Complete(code);
    Recycle(*transfer);
    auto it = std::find_if(active.begin(), active.end(), [&](const auto& t) { return t.get() == transfer; });
    std::unique_ptr<CHttpTransfer> owned = std::move(*it);
    active.erase(it);
    --running;
    std::shared_ptr<CHttpRequest> request = owned->request;
    const bool ok = !owned->error;
    // The results move to the request on the main thread, where it is read.
    std::shared_ptr<CHttpTransfer> results(std::move(owned));
    PostToMain([request, results, ok] {
        CHttpTransfer* t = results.get();
        if (request->IsCancelled())
            return;
        request->m_status = t->status;
        request->m_responseHeaders = std::move(t->headers);
        request->m_body = std::move(t->body);
        request->m_error = t->error;
        request->m_finalUrl = t->finalUrl;
        request->Deliver(ok);
    });
}

void CHttpClient::Impl::Run()
{
    for (;;) {
        std::vector<std::unique_ptr<CHttpTransfer>> adds;
        std::vector<const CHttpRequest*> cancels;
        {
            // Held only for the swaps, so Start and Cancel on other threads do not wait for
            // libcurl's work.
            std::lock_guard<std::mutex> lock(mutex);
            if (stop)
                break;
            adds.swap(toAdd);
            cancels.swap(toCancel);
        }
        for (auto& t : adds) {
            t->easy = TakeSpare();
            if (!t->Configure()) {
                // Never reached libcurl: the failure goes straight back
                // (the spare handle holds nothing of this request).
                Recycle(*t);
                t->Complete(CURLE_OK);
                --running;
                std::shared_ptr<CHttpRequest> request = t->request;
                std::shared_ptr<CHttpTransfer> results(std::move(t));
                PostToMain([request, results] {
                    const CHttpTransfer* done = results.get();
                    if (request->IsCancelled())
                        return;
                    request->m_error = done->error;
                    request->m_finalUrl = done->finalUrl;
                    request->Deliver(false);
                });
                continue;
            }
            CurlLibrary().curl_multi_add_handle(multi, t->easy);
            active.push_back(std::move(t));
        }
        // Cancel drops a transfer that is still queued, so these had been taken over already. One
        // not found has ended or failed to configure, and its posted results check IsCancelled.
        for (const CHttpRequest* r : cancels) {
            auto it = std::find_if(active.begin(), active.end(), [&](const auto& t) { return t->request.get() == r; });
            if (it == active.end())
                continue;
            CurlLibrary().curl_multi_remove_handle(multi, (*it)->easy);
            Recycle(**it);
            // The temporary file keeps what arrived, for a later resume.
            active.erase(it);
            --running;
        }
        int still = 0;
        CurlLibrary().curl_multi_perform(multi, &still);
        while (CURLMsg* msg = CurlLibrary().curl_multi_info_read(multi, &still)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            CHttpTransfer* transfer = nullptr;
            CurlLibrary().curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &transfer);
            // The result is read before the call is entered, because removing the handle in Finish
            // invalidates msg.
            Finish(transfer, msg->data.result);
        }
        // The inactivity limit, to the millisecond: libcurl's own floor
        // counts whole seconds.
        const double now = Seconds();
        // Finish erases entry i and the next one slides into its place, so i moves on only when
        // nothing was erased.
        for (size_t i = 0; i < active.size();) {
            CHttpTransfer* t = active[i].get();
            if (now - t->lastActivity > t->timeout) {
                t->timedOut = true;
                Finish(t, CURLE_OPERATION_TIMEDOUT);
                continue;
            }
            ++i;
        }
        // Returns early when a socket is ready or when Start, Cancel or the destructor wakes it.
        CurlLibrary().curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
    // The handles have to leave the multi handle before they are freed. Transfers still active
    // here are dropped without a result, so their delegates are not called.
    for (auto& t : active)
        CurlLibrary().curl_multi_remove_handle(multi, t->easy);
    active.clear();
    for (CURL* easy : spare)
        CurlLibrary().curl_easy_cleanup(easy);
    spare.clear();
}

CHttpClient::CHttpClient(CHttpClientConfig config) : m_config(std::move(config)), m_impl(std::make_unique<Impl>())
{
    // Loads libcurl and initialises it, once per process.
    (void)CurlLibrary();
    m_impl->owner = this;
    m_impl->multi = CurlLibrary().curl_multi_init();
    m_impl->thread = std::thread([this] { m_impl->Run(); });
}

CHttpClient::~CHttpClient()
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->stop = true;
    }
    // Cuts the poll short; the multi handle is cleaned up only after the join, when the easy
    // handles have left it.
    CurlLibrary().curl_multi_wakeup(m_impl->multi);
    m_impl->thread.join();
    m_impl->toAdd.clear();
    CurlLibrary().curl_multi_cleanup(m_impl->multi);
}

namespace {
std::mutex g_sharedMutex;
CHttpClientConfig g_sharedConfig;
} // namespace

CHttpClient& CHttpClient::Shared()
{
    // The configuration is copied once, at the first call; a later SetSharedConfig has no effect
    // on this client.
    static CHttpClient* shared = [] {
        std::lock_guard<std::mutex> lock(g_sharedMutex);
        // Never destroyed: requests may still be in flight at exit.
        return new CHttpClient(g_sharedConfig);
    }();
    return *shared;
}

void CHttpClient::SetSharedConfig(CHttpClientConfig config)
{
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    g_sharedConfig = std::move(config);
}

std::vector<std::string> CHttpClient::OpenedAddresses() const
{
    // Returns a copy, as the network thread may be adding to the list, which grows for as long as
    // the client lives.
    std::lock_guard<std::mutex> lock(m_impl->addressMutex);
    return m_impl->addresses;
}

int CHttpClient::RunningCount() const { return m_impl->running; }

void CHttpClient::Start(const std::shared_ptr<CHttpRequest>& request)
{
    // The settings are copied, so the network thread does not read fields that the main thread may
    // change.
    auto t = std::make_unique<CHttpTransfer>();
    t->request = request;
    t->config = &m_config;
    t->refused = &m_refused;
    t->addressMutex = &m_impl->addressMutex;
    t->addresses = &m_impl->addresses;
    t->url = request->m_originalUrl;
    t->method = request->m_method;
    t->postBody = request->m_postBody;
    t->requestHeaders = request->m_headers;
    t->timeout = request->m_timeout;
    t->destination = request->m_destination;
    t->temporary = request->m_temporary;
    t->allowResume = request->m_allowResume;
    t->maxBody = request->m_maxBody;
    t->progressInterval = m_config.progressInterval;
    // Counted before the push, or the network thread could finish and subtract first.
    ++m_impl->running;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->toAdd.push_back(std::move(t));
    }
    CurlLibrary().curl_multi_wakeup(m_impl->multi);
}

void CHttpClient::Cancel(CHttpRequest* request)
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        auto it = std::find_if(m_impl->toAdd.begin(), m_impl->toAdd.end(),
                               [&](const auto& t) { return t->request.get() == request; });
        // Still in the queue: libcurl knows nothing of it, so it is dropped here and the thread
        // need not be told.
        if (it != m_impl->toAdd.end()) {
            m_impl->toAdd.erase(it);
            --m_impl->running;
            return;
        }
        m_impl->toCancel.push_back(request);
    }
    CurlLibrary().curl_multi_wakeup(m_impl->multi);
}

// ---------------------------------------------------------------------------

CHttpResponse FetchBlocking(const std::string& url, double timeout, const HttpHeaders& headers)
{
    // Loads libcurl and initialises it, once per process.
    (void)CurlLibrary();
    // Borrows the shared client's configuration and its count of refused addresses, but runs a
    // handle of its own on this thread.
    CHttpClient& client = CHttpClient::Shared();
    CHttpTransfer t;
    std::mutex addressMutex;
    std::vector<std::string> addresses;
    t.config = &client.m_config;
    t.refused = &client.m_refused;
    t.addressMutex = &addressMutex;
    t.addresses = &addresses;
    t.url = url;
    t.method = "GET";
    t.requestHeaders = headers;
    t.timeout = timeout;
    CURLcode code = CURLE_OK;
    // When Configure fails, code stays CURLE_OK and Complete leaves the recorded error as it is.
    if (t.Configure()) {
        code = CurlLibrary().curl_easy_perform(t.easy);
        if (t.timedOut)
            code = CURLE_OPERATION_TIMEDOUT;
    }
    t.Complete(code);
    CHttpResponse response;
    response.status = t.status;
    response.headers = std::move(t.headers);
    response.body = std::move(t.body);
    response.url = t.finalUrl;
    response.error = t.error;
    return response;
}

// ---------------------------------------------------------------------------

namespace {
std::atomic<int> g_activity{0};
} // namespace

void CNetworkActivity::Show() { ++g_activity; }

void CNetworkActivity::Hide()
{
    // Never below zero: a hide without its show (a connection cancelled
    // after it finished) must not hide a later request's indicator.
    int value = g_activity.load();
    // A failed exchange reloads value, so the loop tests it again and ends if another thread has
    // brought it to 0.
    while (value > 0 && !g_activity.compare_exchange_weak(value, value - 1)) {
    }
}

int CNetworkActivity::Count() { return g_activity.load(); }

} // namespace pf
