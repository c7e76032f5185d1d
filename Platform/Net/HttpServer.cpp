/*
 * Serves HTTP/1.1 over non-blocking sockets driven by a CRunLoop. Accept wraps each admitted
 * socket in a connection whose phase steers the rest: OnReadable collects a head, Advance parses
 * it, StartBody and ConsumeBody take in the body, and Dispatch offers the request to the handlers
 * before falling back to ServeStatic. Respond queues the answer, OnWritable sends it, and
 * FinishRequest closes or returns to the head phase. These calls nest, so code after a call that
 * may answer must return or look at the phase again. Close merely marks a connection; Reap
 * destroys it later from the loop.
 */
#include "Platform/Net/HttpServer.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Net/NetResult.h"
#include "Platform/Net/Url.h"

#include <uuid/uuid.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace pf {

namespace {

// Reads per readiness call before other connections get their turn.
constexpr int kReadsPerTurn = 64;
// Bytes sent per write readiness call before other connections get theirs.
constexpr size_t kSendPerTurn = 4 << 20;

const char* ReasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    case 507:
        return "Insufficient Storage";
    default:
        return "Unknown";
    }
}

// The names come from fixed tables because strftime would take them from the process's locale, and
// HTTP wants the English ones.
std::string HttpDate(time_t when)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    tm t{};
    gmtime_r(&when, &t);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[t.tm_wday % 7], t.tm_mday,
                  kMonths[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

bool EndsWithNoCase(const std::string& s, std::string_view suffix)
{
    return s.size() >= suffix.size() &&
           EqualsIgnoringAsciiCase(std::string_view(s).substr(s.size() - suffix.size()), suffix);
}

std::string NewUuidText()
{
    uuid_t id;
    uuid_generate(id);
    // A UUID in text form has 36 characters, plus the terminating zero.
    char text[37];
    uuid_unparse_upper(id, text);
    return text;
}

std::string TemporaryFolder(const std::string& configured)
{
    if (!configured.empty())
        return configured;
    const char* env = std::getenv("TMPDIR");
    return env && *env ? env : "/tmp";
}

// Old browsers on Windows send the whole local path as the file name.
std::string StripWindowsPath(const std::string& fileName, const std::string& agent)
{
    // The path is cut for user agents that carry "MSIE " and later " Windows ", and just when it
    // starts like "C:\" or "\\". So "C:\docs\a.txt" becomes "a.txt", while a name from another
    // browser keeps its backslashes.
    const size_t msie = agent.find("MSIE ");
    if (msie == std::string::npos || agent.find(" Windows ", msie + 5) == std::string::npos)
        return fileName;
    const bool drive = fileName.size() >= 3 && std::isalpha(static_cast<unsigned char>(fileName[0])) &&
                       fileName[1] == ':' && fileName[2] == '\\';
    const bool share = fileName.size() >= 2 && fileName[0] == '\\' && fileName[1] == '\\';
    if (!drive && !share)
        return fileName;
    return fileName.substr(fileName.rfind('\\') + 1);
}

} // namespace

// The state of one connection. The phase goes from kHead to kBody (skipped without a body),
// kHandling and kWriting, then back to kHead or on to kClosed, which is final. FinishRequest
// resets the fields that belong to one request, so a new field of that kind must be reset there
// too.
struct CHttpConnection::Io {
    enum class Phase { kHead, kBody, kHandling, kWriting, kClosed };
    enum class Body { kNone, kForm, kMultipart, kDiscard };
    Phase phase = Phase::kHead;
    // Received bytes not used yet: a head still growing, body bytes that came along with it, or a
    // following request sent early.
    std::string in;
    Body body = Body::kNone;
    uint64_t contentLength = 0;
    uint64_t bodyRead = 0;
    std::string form;
    std::unique_ptr<CMultipartReader> multipart;
    std::string fieldName;
    std::string fileName;
    std::string plainValue;
    bool filePart = false;
    // Open just while the file part is being written. tempPath stays set longer, as it tells
    // FinishRequest and the destructor what to delete.
    int tempFd = -1;
    std::string tempPath;
    bool bodyFailed = false;
    // The file part's bytes could not be written (the disk or the file
    // size limit is full).
    bool writeFailed = false;
    // A file part has started and no handler has had it yet.
    bool uploadOpen = false;

    // The head and any in-memory body of the answer, sent from outPos on; the range of fileFd
    // follows once this is out.
    std::string out;
    size_t outPos = 0;
    int fileFd = -1;
    uint64_t fileOffset = 0;
    uint64_t fileLeft = 0;
    bool closeAfter = false;
    // The read source was removed because the input buffer is full; FinishRequest installs it
    // again.
    bool readPaused = false;

    CRunLoopToken readToken;
    CRunLoopToken writeToken;
    // Loop clock time of the last receipt or write turn, compared with idleTimeout by CheckIdle.
    double lastActivity = 0;

    // Resets both descriptors to -1, so that a second call, as from the destructor after Close,
    // cannot close a number the system has given out again.
    void CloseFiles()
    {
        if (tempFd >= 0)
            close(tempFd);
        tempFd = -1;
        if (fileFd >= 0)
            close(fileFd);
        fileFd = -1;
    }
};

struct CHttpServer::Impl {
    CRunLoop& loop;
    CHttpServerConfig config;
    int listenFd = -1;
    uint16_t port = 0;
    CRunLoopToken listenToken;
    CRunLoopToken idleToken;
    std::vector<std::shared_ptr<IHttpHandler>> handlers;
    CHttpServerHooks hooks;
    // Held by pointer because loop callbacks and multipart listeners keep the address of a
    // connection, which must not change when the vector grows.
    std::vector<std::unique_ptr<CHttpConnection>> connections;
    bool reapPosted = false;
    // Carries no value: posted tasks hold a weak reference to it and so learn whether this object
    // still exists.
    std::shared_ptr<int> alive = std::make_shared<int>(0);

    Impl(CRunLoop& l, CHttpServerConfig c) : loop(l), config(std::move(c)) {}
    void Accept(CHttpServer& server);
    void Reap();
    void ScheduleReap();
    void CheckIdle();
};

// ---------------------------------------------------------------------------
// The connection's state machine.

struct CHttpConnectionOps {
    static bool IsClosed(const CHttpConnection& c) { return c.m_io->phase == CHttpConnection::Io::Phase::kClosed; }
    static double LastActivity(const CHttpConnection& c) { return c.m_io->lastActivity; }
    static void Watch(CHttpConnection& c, CRunLoop& loop);
    static void Close(CHttpConnection& c);
    static void OnReadable(CHttpConnection& c);
    static void OnWritable(CHttpConnection& c);
    static void Advance(CHttpConnection& c);
    static void StartBody(CHttpConnection& c);
    static bool ConsumeBody(CHttpConnection& c, const char* data, size_t size);
    static void Dispatch(CHttpConnection& c);
    static void ServeStatic(CHttpConnection& c);
    static void FinishRequest(CHttpConnection& c);
    static void Fail(CHttpConnection& c, int status);
    static void AbandonUpload(CHttpConnection& c, int status);
};

CHttpConnection::CHttpConnection(CHttpServer& server, int fd) : m_server(server), m_fd(fd), m_io(std::make_unique<Io>())
{
    m_io->lastActivity = server.m_impl->loop.Clock().Now();
}

// Reached through Reap after Close, or straight from Stop for a connection still open. The
// temporary file is deleted here if the request had reached Dispatch but never FinishRequest.
CHttpConnection::~CHttpConnection()
{
    m_io->readToken.Invalidate();
    m_io->writeToken.Invalidate();
    m_io->CloseFiles();
    if (!m_io->tempPath.empty())
        unlink(m_io->tempPath.c_str());
    if (m_fd >= 0)
        close(m_fd);
}

std::string CHttpConnection::DecodedPath() const { return PercentDecodeBytes(m_head.path); }

// The callback holds a plain pointer to the connection, so readToken must be invalidated before
// the connection goes; Close and the destructor do so.
void CHttpConnectionOps::Watch(CHttpConnection& c, CRunLoop& loop)
{
    CHttpConnection* conn = &c;
    c.m_io->readToken = loop.AddReadSource(c.m_fd, [conn] { OnReadable(*conn); });
}

// Ends an upload that no handler has received: deletes the temporary file and tells the hook, with
// status 0 when the connection closed and otherwise the status about to be sent. Clearing
// uploadOpen first makes a second call do nothing.
void CHttpConnectionOps::AbandonUpload(CHttpConnection& c, int status)
{
    auto& io = *c.m_io;
    if (!io.uploadOpen)
        return;
    io.uploadOpen = false;
    if (io.tempFd >= 0)
        close(io.tempFd);
    io.tempFd = -1;
    if (!io.tempPath.empty())
        unlink(io.tempPath.c_str());
    io.tempPath.clear();
    const CHttpServerHooks& hooks = c.m_server.m_impl->hooks;
    if (hooks.uploadAbandoned)
        hooks.uploadAbandoned(io.fileName, status);
}

// Often runs deep inside the connection's own callbacks, so it must not destroy the object. The
// descriptor stays open as well, until the destructor, which keeps its number from being reused
// while callers up the stack still hold the connection.
void CHttpConnectionOps::Close(CHttpConnection& c)
{
    auto& io = *c.m_io;
    if (io.phase == CHttpConnection::Io::Phase::kClosed)
        return;
    // Set before the hook in AbandonUpload runs, so that a nested Close returns at once and a
    // nested Respond sends nothing.
    io.phase = CHttpConnection::Io::Phase::kClosed;
    // A client gone (or idle) in the middle of an upload.
    AbandonUpload(c, 0);
    io.readToken.Invalidate();
    io.writeToken.Invalidate();
    io.CloseFiles();
    shutdown(c.m_fd, SHUT_RDWR);
    c.m_server.m_impl->ScheduleReap();
}

// Answers with an empty body and then closes, since after a refused request the start of the next
// one is unknown.
void CHttpConnectionOps::Fail(CHttpConnection& c, int status)
{
    CHttpServerResponse r;
    r.status = status;
    r.closeAfter = true;
    // Lets the error out even if the flag is already set; Respond still refuses when the phase is
    // kWriting or kClosed.
    c.m_responded = false;
    c.Respond(std::move(r));
}

// Reads until the socket is empty, the turn is used up or the phase forbids more. In the body
// phase bytes go straight to ConsumeBody; otherwise they are collected in the input buffer.
void CHttpConnectionOps::OnReadable(CHttpConnection& c)
{
    auto& io = *c.m_io;
    using Phase = CHttpConnection::Io::Phase;
    const CHttpServerConfig& config = c.m_server.m_impl->config;
    for (int turn = 0; turn < kReadsPerTurn && io.phase != Phase::kClosed; ++turn) {
        if (io.phase == Phase::kBody) {
            char buffer[kServerReadChunk];
            // Never zero in this phase, because the last body byte moves the phase on. A recv
            // result of 0 therefore means that the peer has ended its side. Reading no more than
            // this leaves a following request in the socket.
            const uint64_t left = io.contentLength - io.bodyRead;
            const size_t want = static_cast<size_t>(std::min<uint64_t>(left, sizeof buffer));
            const ssize_t n = recv(c.m_fd, buffer, want, 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return;
            if (n <= 0) {
                Close(c);
                return;
            }
            io.lastActivity = c.m_server.m_impl->loop.Clock().Now();
            // False means that the request was answered, dispatched or closed, and the phase may
            // by now belong to a following request.
            if (!ConsumeBody(c, buffer, static_cast<size_t>(n)))
                return;
            continue;
        }
        // Head, or bytes of a next request while this one is answered.
        if (io.in.size() > config.maxHeadBytes + kServerReadChunk) {
            // A client that keeps sending while it is answered waits: reading
            // pauses (rather than the loop spinning on a full socket) until
            // this answer is out.
            io.readToken.Invalidate();
            io.readPaused = true;
            return;
        }
        char buffer[16384];
        const ssize_t n = recv(c.m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (n <= 0) {
            Close(c);
            return;
        }
        io.lastActivity = c.m_server.m_impl->loop.Clock().Now();
        io.in.append(buffer, static_cast<size_t>(n));
        // In the other phases the bytes just wait; FinishRequest calls Advance for them.
        if (io.phase == Phase::kHead)
            Advance(c);
    }
}

// Takes one request head off the input buffer, if a whole one is there. Called after new bytes and
// again from FinishRequest, so requests sent back to back are served in order, one at a time.
void CHttpConnectionOps::Advance(CHttpConnection& c)
{
    auto& io = *c.m_io;
    using Phase = CHttpConnection::Io::Phase;
    CHttpServer::Impl& server = *c.m_server.m_impl;
    if (io.phase != Phase::kHead || io.in.empty())
        return;
    size_t headLength = 0;
    switch (ParseRequestHead(io.in, server.config.maxHeadBytes, c.m_head, headLength)) {
    case EHeadParse::kNeedMore:
        return;
    case EHeadParse::kBad:
        Fail(c, 400);
        return;
    case EHeadParse::kTooLarge:
        Fail(c, 431);
        return;
    case EHeadParse::kBadVersion:
        Fail(c, 505);
        return;
    case EHeadParse::kDone:
        break;
    }
    // What stays in the buffer is the start of the body or, without a body, the next request.
    io.in.erase(0, headLength);
    if (server.hooks.headersComplete)
        server.hooks.headersComplete(c.m_head);
    // Read again after the hook, so that nothing more is done for a connection closed in the
    // meantime.
    if (io.phase == Phase::kClosed)
        return;
    // Bodies are measured by Content-Length alone, so a request with a transfer coding is told to
    // send a length.
    if (c.m_head.chunked) {
        Fail(c, 411);
        return;
    }
    StartBody(c);
}

// Chooses how the body is taken in and refuses what is too large before reading it. The refusals
// happen while the phase is still kHead, which makes Respond close the connection and leave the
// unread body behind.
void CHttpConnectionOps::StartBody(CHttpConnection& c)
{
    auto& io = *c.m_io;
    using Phase = CHttpConnection::Io::Phase;
    using Body = CHttpConnection::Io::Body;
    CHttpServer::Impl& server = *c.m_server.m_impl;
    io.contentLength = c.m_head.hasContentLength ? c.m_head.contentLength : 0;
    io.bodyRead = 0;
    if (io.contentLength == 0) {
        Dispatch(c);
        return;
    }
    const std::string type = c.m_head.Header("Content-Type");
    const std::string boundary = MultipartBoundary(type);
    const bool form = boundary.empty() && type.rfind("application/x-www-form-urlencoded", 0) == 0;
    // A maxBody of 0 means no limit. Form bodies are held in memory and have their own limit,
    // maxFormBody, tested further down.
    if (!form && server.config.maxBody > 0 && io.contentLength > server.config.maxBody) {
        Fail(c, 413);
        return;
    }
    if (!boundary.empty() && server.config.minFreeBytes > 0) {
        // Refused before a byte is read: an upload that would fill the disk
        // is lost anyway, and the library's own files need the room.
        struct statvfs fs {};
        const std::string folder = TemporaryFolder(server.config.temporaryFolder);
        if (statvfs(folder.c_str(), &fs) == 0) {
            const uint64_t free = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
            // The first test keeps the unsigned subtraction from wrapping. With 150 bytes free and
            // 100 to be kept, 50 remain, so a body of 60 is refused with 507. If statvfs itself
            // fails the check is passed over.
            if (free < server.config.minFreeBytes || free - server.config.minFreeBytes < io.contentLength) {
                Fail(c, 507);
                return;
            }
        }
    }
    if (!boundary.empty()) {
        io.body = Body::kMultipart;
        CMultipartReader::Listener listener;
        // The listeners may keep a plain pointer because the reader that owns them belongs to this
        // connection's own state.
        CHttpConnection* conn = &c;
        listener.partHeader = [conn](const std::string& name, const std::string& fileName) {
            auto& state = *conn->m_io;
            state.fieldName = name;
            if (fileName.empty())
                return true;
            state.filePart = true;
            state.fileName = StripWindowsPath(fileName, conn->m_head.Header("User-Agent"));
            const std::string folder = TemporaryFolder(conn->m_server.m_impl->config.temporaryFolder);
            // O_EXCL makes open fail on a name that exists, and each attempt draws a new one. Mode
            // 0600 keeps the upload readable by the server's own user alone.
            for (int attempt = 0; attempt < 8 && state.tempFd < 0; ++attempt) {
                state.tempPath = folder + "/" + NewUuidText();
                state.tempFd = open(state.tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            }
            if (state.tempFd < 0) {
                Log(ELogLevel::kError, "HTTP server: no temporary file for an upload in " + folder);
                // The last name tried was not created here, so it must not be left for the
                // destructor to delete.
                state.tempPath.clear();
                return false;
            }
            state.uploadOpen = true;
            CHttpServer::Impl& impl = *conn->m_server.m_impl;
            if (impl.hooks.uploadStarted)
                impl.hooks.uploadStarted(state.fileName);
            return true;
        };
        listener.partData = [conn](const char* data, size_t size) {
            auto& state = *conn->m_io;
            if (!state.filePart) {
                // A plain field: bounded like a form body.
                if (state.plainValue.size() + size > conn->m_server.m_impl->config.maxFormBody)
                    return false;
                state.plainValue.append(data, size);
                return true;
            }
            size_t done = 0;
            // write may take fewer bytes than asked, so the rest is offered again. An error other
            // than EINTR sets writeFailed, which turns the final status from 400 into 507.
            while (done < size) {
                const ssize_t n = ::write(state.tempFd, data + done, size - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    state.writeFailed = true;
                    return false;
                }
                done += static_cast<size_t>(n);
            }
            return true;
        };
        io.multipart = std::make_unique<CMultipartReader>(boundary, std::move(listener), server.config.maxHeadBytes);
    } else if (form) {
        if (io.contentLength > server.config.maxFormBody) {
            Fail(c, 413);
            return;
        }
        io.body = Body::kForm;
    } else {
        io.body = Body::kDiscard;
    }
    io.phase = Phase::kBody;
    // A client that waits for leave to send its body (curl does for large
    // uploads) gets it at once rather than after its own pause.
    if (EqualsIgnoringAsciiCase(c.m_head.Header("Expect"), "100-continue") && io.in.empty()) {
        static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        // Sent directly, as the output buffer is not in use in this phase. The result is ignored:
        // a client that misses this line can still send its body after its own wait. When body
        // bytes have already arrived, nothing is sent.
        [[maybe_unused]] const ssize_t n = send(c.m_fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // Announces the expected length with 0 bytes read, before the first chunk.
    if (server.hooks.bodyRead)
        server.hooks.bodyRead(0, io.contentLength);
    // Body bytes that came with the head, in reads of the same size.
    while (io.phase == Phase::kBody && !io.in.empty()) {
        const size_t take =
            static_cast<size_t>(std::min<uint64_t>({io.contentLength - io.bodyRead, io.in.size(), kServerReadChunk}));
        // Copied and erased before use, because ConsumeBody may finish this request and start
        // parsing the next one out of the same buffer.
        const std::string chunk = io.in.substr(0, take);
        io.in.erase(0, take);
        if (!ConsumeBody(c, chunk.data(), chunk.size()))
            return;
    }
}

// Takes the next body bytes, at most what is left of Content-Length, which both callers ensure.
// Returns false when the caller must stop touching this request: it was closed, refused or
// dispatched.
bool CHttpConnectionOps::ConsumeBody(CHttpConnection& c, const char* data, size_t size)
{
    auto& io = *c.m_io;
    using Body = CHttpConnection::Io::Body;
    CHttpServer::Impl& server = *c.m_server.m_impl;
    switch (io.body) {
    case Body::kForm:
        io.form.append(data, size);
        break;
    case Body::kMultipart:
        // After a failure the rest of the body is still read and counted but no longer fed, so the
        // error goes out once the whole body is in.
        if (!io.bodyFailed && !io.multipart->Feed(data, size))
            io.bodyFailed = true;
        break;
    case Body::kNone:
    case Body::kDiscard:
        break;
    }
    io.bodyRead += size;
    if (server.hooks.bodyRead)
        server.hooks.bodyRead(io.bodyRead, io.contentLength);
    if (io.phase == CHttpConnection::Io::Phase::kClosed)
        return false;
    if (io.bodyRead >= io.contentLength) {
        // A body that ends without the closing boundary fails here too, even though Feed accepted
        // each piece of it.
        if (io.body == Body::kMultipart && (io.bodyFailed || !io.multipart->PartComplete())) {
            // A cut or malformed upload, or one the disk could not hold: no
            // handler sees a half file.
            const int status = io.writeFailed ? 507 : 400;
            AbandonUpload(c, status);
            Fail(c, status);
            return false;
        }
        // The handler may have answered already and the next request may be under way, hence
        // false.
        Dispatch(c);
        return false;
    }
    return true;
}

// Builds the parameters and gives the request to the first handler that accepts it. The handler
// may answer within Handle or later; until then the phase stays kHandling and further input is
// just collected.
void CHttpConnectionOps::Dispatch(CHttpConnection& c)
{
    auto& io = *c.m_io;
    using Body = CHttpConnection::Io::Body;
    io.phase = CHttpConnection::Io::Phase::kHandling;
    c.m_parameters.clear();
    if (io.body == Body::kForm)
        ParseUrlEncodedBody(io.form, c.m_parameters);
    // Only the server names the upload's temporary file.
    c.m_parameters.erase("tmpfilename");
    if (io.body == Body::kMultipart) {
        if (io.tempFd >= 0) {
            // Closed before a handler runs, as handlers are given the path and not the descriptor.
            close(io.tempFd);
            io.tempFd = -1;
        }
        if (io.filePart) {
            c.m_parameters[io.fieldName] = io.fileName;
            c.m_parameters["tmpfilename"] = io.tempPath;
        } else if (!io.fieldName.empty()) {
            c.m_parameters[io.fieldName] = io.plainValue;
        }
    }
    io.form.clear();
    io.multipart.reset();
    // From here on the upload no longer counts as abandoned; the file is deleted by FinishRequest
    // or the destructor.
    io.uploadOpen = false;
    // A copy, so that a handler which calls AddHandler does not disturb the loop, and each handler
    // stays alive while it runs.
    const std::vector<std::shared_ptr<IHttpHandler>> handlers = c.m_server.m_impl->handlers;
    for (const auto& handler : handlers) {
        if (handler->CanHandle(c.m_head.method, c.m_head.path)) {
            handler->Handle(c);
            return;
        }
    }
    ServeStatic(c);
}

// Maps the decoded path to a file under documentRoot in two steps: the segments are checked as
// text, then the real paths are compared, which covers symbolic links.
void CHttpConnectionOps::ServeStatic(CHttpConnection& c)
{
    const CHttpServerConfig& config = c.m_server.m_impl->config;
    const std::string& method = c.m_head.method;
    if (method != "GET" && method != "HEAD") {
        CHttpServerResponse r;
        r.status = 405;
        r.headers.emplace_back("Allow", "GET, HEAD");
        c.Respond(std::move(r));
        return;
    }
    // Decoded before the segments are checked, so an escaped ".." is seen as "..". A zero byte is
    // refused because it would cut the path short in the C calls below.
    const std::string decoded = c.DecodedPath();
    if (config.documentRoot.empty() || decoded.empty() || decoded.front() != '/' ||
        decoded.find('\0') != std::string::npos) {
        c.RespondStatus(404);
        return;
    }
    std::string relative;
    size_t start = 1;
    while (start <= decoded.size()) {
        size_t end = decoded.find('/', start);
        if (end == std::string::npos)
            end = decoded.size();
        const std::string_view segment(decoded.data() + start, end - start);
        if (segment == ".." || segment.find('\\') != std::string_view::npos) {
            c.RespondStatus(403);
            return;
        }
        // Empty and "." segments are dropped, so "/a//./b" becomes "/a/b".
        if (!segment.empty() && segment != ".") {
            relative += '/';
            relative += segment;
        }
        start = end + 1;
    }
    std::string full = config.documentRoot + relative;
    // The loop above drops a trailing slash, so the decoded path is asked whether a folder was
    // meant.
    if (decoded.back() == '/')
        full += "/" + config.defaultPage;
    char rootReal[PATH_MAX];
    char fileReal[PATH_MAX];
    // realpath fails for a path that does not exist, so a missing file ends here with 404.
    if (!realpath(config.documentRoot.c_str(), rootReal) || !realpath(full.c_str(), fileReal)) {
        c.RespondStatus(404);
        return;
    }
    const std::string root(rootReal);
    const std::string file(fileReal);
    // The character after the root must be a slash: with root "/srv/www" the file "/srv/www2/a"
    // shares the prefix but has "2" there and is refused. The size test comes first so that the
    // index is in range.
    if (file.size() <= root.size() || file.compare(0, root.size(), root) != 0 || file[root.size()] != '/') {
        // A link that leads out of the root.
        c.RespondStatus(403);
        return;
    }
    c.RespondFile(file, CHttpServer::ContentTypeOf(file));
}

// Sends the buffered head and body, then the file range, until all is out, the socket is full or
// the turn's budget is spent. Called directly by Respond and later by the write source.
void CHttpConnectionOps::OnWritable(CHttpConnection& c)
{
    auto& io = *c.m_io;
    using Phase = CHttpConnection::Io::Phase;
    size_t budget = kSendPerTurn;
    while (io.phase == Phase::kWriting && budget > 0) {
        if (io.outPos < io.out.size()) {
            const ssize_t n = send(c.m_fd, io.out.data() + io.outPos, io.out.size() - io.outPos, MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                break;
            if (n <= 0) {
                Close(c);
                return;
            }
            io.outPos += static_cast<size_t>(n);
            // send is not limited to the budget and may take more than is left of it, so the
            // subtraction stops at zero.
            budget -= std::min(budget, static_cast<size_t>(n));
            continue;
        }
        if (io.fileLeft > 0) {
            off_t offset = static_cast<off_t>(io.fileOffset);
            const size_t want = static_cast<size_t>(std::min<uint64_t>(io.fileLeft, budget));
            // Given an offset, sendfile leaves the descriptor's own position alone, so the
            // progress is kept in fileOffset and fileLeft.
            const ssize_t n = sendfile(c.m_fd, io.fileFd, &offset, want);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                break;
            if (n <= 0) {
                // The file shrank or the peer went away: the length promised
                // can no longer be kept.
                Close(c);
                return;
            }
            io.fileOffset += static_cast<uint64_t>(n);
            io.fileLeft -= static_cast<uint64_t>(n);
            budget -= std::min(budget, static_cast<size_t>(n));
            continue;
        }
        FinishRequest(c);
        return;
    }
    if (io.phase != Phase::kWriting)
        return;
    // Runs only when the socket was writable or an answer was begun, so a client that stops
    // reading still becomes idle.
    io.lastActivity = c.m_server.m_impl->loop.Clock().Now();
    // The write source is added when an answer does not go out in one go; small answers finish
    // inside Respond without one.
    if (!io.writeToken.IsValid()) {
        CHttpConnection* conn = &c;
        io.writeToken =
            c.m_server.m_impl->loop.AddWriteSource(c.m_fd, [conn] { CHttpConnectionOps::OnWritable(*conn); });
    }
}

// Runs when the answer is fully handed to the socket. It may be called from within Respond, so a
// handler must take the uploaded file before it responds: afterwards the file may be gone.
void CHttpConnectionOps::FinishRequest(CHttpConnection& c)
{
    auto& io = *c.m_io;
    io.writeToken.Invalidate();
    if (io.fileFd >= 0) {
        close(io.fileFd);
        io.fileFd = -1;
    }
    // An upload nobody took away is not left lying in the temporary folder.
    if (!io.tempPath.empty()) {
        // If a handler has moved the file elsewhere, the old name no longer exists and unlink
        // changes nothing.
        unlink(io.tempPath.c_str());
        io.tempPath.clear();
    }
    if (io.closeAfter || EqualsIgnoringAsciiCase(c.m_head.Header("Connection"), "close")) {
        Close(c);
        return;
    }
    // Keep-alive: the next request may already be waiting in the buffer.
    io.phase = CHttpConnection::Io::Phase::kHead;
    io.body = CHttpConnection::Io::Body::kNone;
    io.out.clear();
    io.outPos = 0;
    io.closeAfter = false;
    io.filePart = false;
    io.bodyFailed = false;
    io.writeFailed = false;
    io.uploadOpen = false;
    io.fieldName.clear();
    io.fileName.clear();
    io.plainValue.clear();
    c.m_responded = false;
    // Must come before Advance, which may start another answer: the buffer can hold less than a
    // whole request, and then just new input moves the connection on.
    if (io.readPaused) {
        io.readPaused = false;
        Watch(c, c.m_server.m_impl->loop);
    }
    Advance(c);
}

// ---------------------------------------------------------------------------

void CHttpConnection::Respond(CHttpServerResponse response)
{
    auto& io = *m_io;
    using Phase = Io::Phase;
    // The first answer counts. A later one, or one for a closed connection, is dropped without
    // notice to the caller.
    if (m_responded || io.phase == Phase::kClosed || io.phase == Phase::kWriting)
        return;
    m_responded = true;
    uint64_t length = response.body.size();
    if (!response.filePath.empty()) {
        // Opened before the status line is built, so that a file that has vanished can still be
        // answered with 404.
        io.fileFd = open(response.filePath.c_str(), O_RDONLY | O_CLOEXEC);
        if (io.fileFd < 0) {
            response = CHttpServerResponse{};
            response.status = 404;
        } else {
            io.fileOffset = response.fileOffset;
            io.fileLeft = response.fileLength;
            length = response.fileLength;
        }
    }
    // A request whose body was not read to its end cannot be followed by
    // another on this connection.
    if (io.phase == Phase::kHead || io.phase == Phase::kBody)
        response.closeAfter = true;
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonOf(response.status) + "\r\n";
    bool hasLength = false;
    for (const auto& [k, v] : response.headers) {
        head += k + ": " + v + "\r\n";
        if (EqualsIgnoringAsciiCase(k, "Content-Length"))
            hasLength = true;
    }
    // A length given by the caller is kept, so that the header does not appear twice.
    if (!hasLength)
        head += "Content-Length: " + std::to_string(length) + "\r\n";
    if (response.closeAfter)
        head += "Connection: close\r\n";
    head += "\r\n";
    io.out = std::move(head);
    // An answer to HEAD keeps the length of the full content but sends none of it; FinishRequest
    // closes the file that was opened.
    if (!response.headOnly)
        io.out += response.body;
    else
        io.fileLeft = 0;
    io.outPos = 0;
    io.closeAfter = response.closeAfter;
    io.phase = Phase::kWriting;
    // Tries to send at once. The whole request may be finished, and a next one begun, before this
    // returns.
    CHttpConnectionOps::OnWritable(*this);
}

void CHttpConnection::RespondText(std::string body, const std::string& type)
{
    CHttpServerResponse r;
    r.headers.emplace_back("Content-Type", type + "; charset=utf-8");
    // Taken before the body is moved into the response below.
    r.headers.emplace_back("Content-Length", std::to_string(body.size()));
    r.headers.emplace_back("Cache-Control", "private, max-age=0, must-revalidate");
    r.headers.emplace_back("Date", HttpDate(std::time(nullptr)));
    r.headers.emplace_back("Accept-Ranges", "bytes");
    r.body = std::move(body);
    r.closeAfter = true;
    Respond(std::move(r));
}

void CHttpConnection::RespondRedirect(const std::string& target)
{
    CHttpServerResponse r;
    r.status = 302;
    r.headers.emplace_back("Location", target);
    r.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    r.body = "<html><body>You are being <a href=\"" + target + "\">redirected</a>.</body></html>";
    r.closeAfter = true;
    Respond(std::move(r));
}

void CHttpConnection::RespondStatus(int status, bool closeAfter)
{
    CHttpServerResponse r;
    r.status = status;
    r.closeAfter = closeAfter;
    Respond(std::move(r));
}

void CHttpConnection::RespondFile(const std::string& path, const std::string& contentType, bool closeAfter)
{
    struct stat st {};
    // An empty file counts as not found, which also keeps size - 1 below from wrapping around.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        RespondStatus(404, closeAfter);
        return;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    CHttpServerResponse r;
    r.closeAfter = closeAfter;
    r.filePath = path;
    r.fileLength = size;
    r.headOnly = m_head.method == "HEAD";
    if (!contentType.empty())
        r.headers.emplace_back("Content-Type", contentType);
    r.headers.emplace_back("Accept-Ranges", "bytes");
    r.headers.emplace_back("Date", HttpDate(std::time(nullptr)));
    const std::string range = m_head.Header("Range");
    // One range is honoured; several are answered with the whole file.
    if (range.rfind("bytes=", 0) == 0 && range.find(',') == std::string::npos) {
        const std::string spec = range.substr(6);
        const size_t dash = spec.find('-');
        bool valid = dash != std::string::npos;
        uint64_t first = 0;
        uint64_t last = size - 1;
        auto number = [](const std::string& s, uint64_t& out) {
            // At most 19 digits always fit 64 bits, so stoull cannot throw; longer numbers make
            // the range invalid.
            if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos)
                return false;
            out = std::stoull(s);
            return true;
        };
        if (valid) {
            const std::string a = spec.substr(0, dash);
            const std::string b = spec.substr(dash + 1);
            uint64_t value = 0;
            if (a.empty()) {
                // "bytes=-N" asks for the last N bytes: with 1000 bytes and N = 300, first is 700
                // and last stays 999. An N beyond the size gives the whole file, and 0 is invalid.
                valid = number(b, value) && value > 0;
                first = value >= size ? 0 : size - value;
            } else {
                valid = number(a, first) && (b.empty() || (number(b, value) && value >= first));
                // An end past the file is cut back: "bytes=900-2000" of 1000 bytes gives 900 to
                // 999.
                if (valid && !b.empty())
                    last = std::min(value, size - 1);
                // A well-formed range that starts past the end gets 416 with the real size, while
                // a malformed one is ignored and the whole file is sent with 200.
                if (valid && first >= size) {
                    CHttpServerResponse bad;
                    bad.status = 416;
                    bad.closeAfter = closeAfter;
                    bad.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
                    Respond(std::move(bad));
                    return;
                }
            }
        }
        if (valid) {
            r.status = 206;
            r.fileOffset = first;
            // Both ends are inclusive, so "bytes=0-99" is 100 bytes.
            r.fileLength = last - first + 1;
            r.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                                        "/" + std::to_string(size));
        }
    }
    Respond(std::move(r));
}

// ---------------------------------------------------------------------------

void CHttpServer::Impl::ScheduleReap()
{
    // One posted task serves however many connections close before it runs.
    if (reapPosted)
        return;
    reapPosted = true;
    std::weak_ptr<int> weak = alive;
    loop.Post([this, weak] {
        // The server may be destroyed before the task runs; the token is tested before this object
        // is touched.
        if (weak.expired())
            return;
        Reap();
    });
}

// Must run from the loop and not from a connection's callback, as it destroys the closed
// connections. The flag is cleared so that a later Close can post again.
void CHttpServer::Impl::Reap()
{
    reapPosted = false;
    std::erase_if(connections,
                  [](const std::unique_ptr<CHttpConnection>& c) { return CHttpConnectionOps::IsClosed(*c); });
}

// Closes connections in whatever phase they are, so a handler that answers later than idleTimeout
// after the last byte finds its connection closed. Close leaves the vector alone, which keeps this
// loop valid.
void CHttpServer::Impl::CheckIdle()
{
    const double now = loop.Clock().Now();
    for (auto& c : connections) {
        if (!CHttpConnectionOps::IsClosed(*c) && now - CHttpConnectionOps::LastActivity(*c) > config.idleTimeout)
            CHttpConnectionOps::Close(*c);
    }
}

// Takes all waiting connections in one go and stops when accept4 has none left or fails.
void CHttpServer::Impl::Accept(CHttpServer& server)
{
    for (;;) {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        // Closed connections still waiting for Reap do not use up a place.
        size_t open = 0;
        for (const auto& c : connections)
            open += !CHttpConnectionOps::IsClosed(*c);
        if (open >= config.maxConnections) {
            static constexpr char kBusy[] =
                "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            [[maybe_unused]] const ssize_t n = send(fd, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            close(fd);
            continue;
        }
        // An answer goes out as its head and then its body: with Nagle's
        // delay the body would wait for the client's delayed acknowledgement
        // of the head (some 40 ms an answer).
        const int noDelay = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        // The connection owns the descriptor from here on and closes it in its destructor.
        auto connection = std::make_unique<CHttpConnection>(server, fd);
        CHttpConnectionOps::Watch(*connection, loop);
        connections.push_back(std::move(connection));
    }
}

CHttpServer::CHttpServer(CRunLoop& loop, CHttpServerConfig config)
    : m_impl(std::make_unique<Impl>(loop, std::move(config)))
{
}

CHttpServer::~CHttpServer() { Stop(); }

// Does nothing when already listening. On an error the new socket is closed and listenFd stays -1,
// so Start can be tried again.
int CHttpServer::Start()
{
    if (m_impl->listenFd >= 0)
        return kOk;
    // An upload that meets the process's file size limit fails its write
    // (EFBIG) and is refused, rather than the signal ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_impl->config.port);
    // Takes a numeric IPv4 address; a host name gives kInvalidArgument.
    if (inet_pton(AF_INET, m_impl->config.address.c_str(), &address.sin_addr) != 1)
        return kInvalidArgument;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return kIOError;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        close(fd);
        return error == EADDRINUSE ? kNetAddressInUse : kIOError;
    }
    if (listen(fd, 64) != 0) {
        close(fd);
        return kIOError;
    }
    // With a configured port of 0 the system picks one, and this asks which, for Port to report.
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_impl->port = ntohs(address.sin_port);
    m_impl->listenFd = fd;
    m_impl->listenToken = m_impl->loop.AddReadSource(fd, [this] { m_impl->Accept(*this); });
    // Four checks within the timeout, but between 0.05 and 1 apart: a timeout of 2 gives 0.5, and
    // one of 30 gives 1.
    const double tick = std::clamp(m_impl->config.idleTimeout / 4, 0.05, 1.0);
    m_impl->idleToken = m_impl->loop.ScheduleTimer(tick, true, [this] { m_impl->CheckIdle(); });
    return kOk;
}

// Destroys the connections at once and not through Close, so it must not be called from a handler
// or hook, whose connection is still in use up the stack. The tokens go first, as their callbacks
// point to this server. Calling it twice does no harm.
void CHttpServer::Stop()
{
    m_impl->listenToken.Invalidate();
    m_impl->idleToken.Invalidate();
    if (m_impl->listenFd >= 0)
        close(m_impl->listenFd);
    m_impl->listenFd = -1;
    m_impl->connections.clear();
}

bool CHttpServer::IsRunning() const { return m_impl->listenFd >= 0; }

uint16_t CHttpServer::Port() const { return m_impl->port; }

void CHttpServer::AddHandler(std::shared_ptr<IHttpHandler> handler) { m_impl->handlers.push_back(std::move(handler)); }

void CHttpServer::SetHooks(CHttpServerHooks hooks) { m_impl->hooks = std::move(hooks); }

const CHttpServerConfig& CHttpServer::Config() const { return m_impl->config; }

// Counts open connections, without those that are closed and waiting to be destroyed.
size_t CHttpServer::ConnectionCount() const
{
    size_t open = 0;
    for (const auto& c : m_impl->connections)
        open += !CHttpConnectionOps::IsClosed(*c);
    return open;
}

// An unknown ending gives an empty string, for which RespondFile leaves out the Content-Type
// header.
std::string CHttpServer::ContentTypeOf(const std::string& name)
{
    static const std::pair<const char*, const char*> kTypes[] = {
        {".epub", "application/epub+zip"},
        {".txt", "text/plain"},
        {".velm", "application/x-velm"},
        {".html", "text/html"},
        {".htm", "text/html"},
        {".css", "text/css"},
        {".js", "application/javascript"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".pdf", "application/pdf"},
    };
    for (const auto& [suffix, type] : kTypes) {
        if (EndsWithNoCase(name, suffix))
            return type;
    }
    return std::string();
}

} // namespace pf
