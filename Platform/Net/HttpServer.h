// A small HTTP/1.1 server, single-threaded on a run loop's file-descriptor
// sources: a static root with a default page for paths ending "/", handlers
// asked CanHandle(method, path) first, URL-encoded and multipart bodies read
// into parameters (the first file part streamed into a temporary file the
// server creates exclusively), hooks while a request is read.
//
// Limits: the request line and headers (64 KiB), URL-encoded bodies (1 MiB),
// other bodies (when set: refused with 413 before they are read), the free
// space an upload must leave in the temporary folder (507), open
// connections and idle time. The static root never serves outside
// itself: the path is decoded and normalised, ".." is refused, and links are
// resolved and must stay inside.
#pragma once

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Net/HttpRequestParser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pf {

struct CHttpServerConfig {
    std::string address = "0.0.0.0";
    uint16_t port = 8080; // 0: any free port (Port() tells which)
    std::string documentRoot;
    std::string defaultPage = "index.html";
    // Where uploaded files land (empty: $TMPDIR or /tmp).
    std::string temporaryFolder;
    size_t maxHeadBytes = 64 * 1024;
    size_t maxFormBody = 1024 * 1024;
    // The largest body of any other kind (0: no limit); a longer announced
    // Content-Length is answered 413 and nothing of it is read.
    uint64_t maxBody = 0;
    // An upload whose Content-Length would leave less than this free in the
    // temporary folder's file system is answered 507 before it is read.
    uint64_t minFreeBytes = 0;
    size_t maxConnections = 32;
    double idleTimeout = 60;
};

// Told on the loop's thread while a request is read.
struct CHttpServerHooks {
    // The head is in (with its Content-Length when it has one).
    std::function<void(const CHttpRequestHead&)> headersComplete;
    // The header of a multipart upload's file part is read.
    std::function<void(const std::string& fileName)> uploadStarted;
    // Before the first body byte (read 0) and after each read of at most
    // kServerReadChunk bytes.
    std::function<void(uint64_t read, uint64_t contentLength)> bodyRead;
    // An upload whose file part had started reached no handler: the body
    // was cut or malformed, the temporary file could not be written, or the
    // client went away. Its temporary file is gone. status: the answer sent
    // (400, 507), or 0 when the connection closed first.
    std::function<void(const std::string& fileName, int status)> uploadAbandoned;
};

constexpr size_t kServerReadChunk = 8190;

struct CHttpServerResponse {
    int status = 200;
    HttpHeaders headers; // as sent, in order; Content-Length is added
    std::string body;
    // A file body (instead of body): its path and the byte window.
    std::string filePath;
    uint64_t fileOffset = 0;
    uint64_t fileLength = 0;
    bool closeAfter = false;
    bool headOnly = false; // a HEAD: headers only
};

class CHttpServer;
struct CHttpConnectionOps;

// One client connection; a handler answers through it, at most once per
// request (or not at all, and the connection waits).
class CHttpConnection {
public:
    const CHttpRequestHead& Request() const { return m_head; }
    // The request's parameters, complete when the handler runs.
    const HttpParameters& Parameters() const { return m_parameters; }
    // The path without its query, percent-decoded as bytes.
    std::string DecodedPath() const;

    void Respond(CHttpServerResponse response);
    // 200, "<type>; charset=utf-8", no caching, the connection closed after.
    void RespondText(std::string body, const std::string& type = "text/plain");
    // 302 to target with a short HTML body, the connection closed after.
    void RespondRedirect(const std::string& target);
    // The file (byte ranges honoured) with the content type (none when
    // empty); 404 when it is missing, empty or no regular file.
    // closeAfter: the connection is closed after the answer (a 404 too).
    void RespondFile(const std::string& path, const std::string& contentType, bool closeAfter = false);
    // An empty answer of that status (404, 405, 503 ...).
    void RespondStatus(int status, bool closeAfter = false);
    bool HasResponded() const { return m_responded; }

    CHttpConnection(CHttpServer& server, int fd);
    ~CHttpConnection();
    CHttpConnection(const CHttpConnection&) = delete;
    CHttpConnection& operator=(const CHttpConnection&) = delete;

private:
    friend class CHttpServer;
    friend struct CHttpConnectionOps;
    struct Io;

    CHttpServer& m_server;
    int m_fd;
    CHttpRequestHead m_head;
    HttpParameters m_parameters;
    bool m_responded = false;
    std::unique_ptr<Io> m_io;
};

class IHttpHandler {
public:
    virtual ~IHttpHandler() = default;
    virtual bool CanHandle(const std::string& method, const std::string& path) = 0;
    virtual void Handle(CHttpConnection& connection) = 0;
};

class CHttpServer {
public:
    CHttpServer(CRunLoop& loop, CHttpServerConfig config);
    ~CHttpServer();
    CHttpServer(const CHttpServer&) = delete;
    CHttpServer& operator=(const CHttpServer&) = delete;

    // 0, kNetAddressInUse, kInvalidArgument (a bad address) or kIOError.
    int Start();
    void Stop();
    bool IsRunning() const;
    uint16_t Port() const;

    void AddHandler(std::shared_ptr<IHttpHandler> handler);
    void SetHooks(CHttpServerHooks hooks);
    const CHttpServerConfig& Config() const;
    size_t ConnectionCount() const;

    // The type of a file name by its extension, or empty.
    static std::string ContentTypeOf(const std::string& name);

private:
    friend class CHttpConnection;
    friend struct CHttpConnectionOps;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace pf
