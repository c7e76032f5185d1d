// The wifi transfer's web interface: the requests under "/files" and
// "/progress" (the list as JSON, the progress of the upload under way, one
// file's download, a delete and an upload), answered for the open transfer
// screen, its delegate. The server faces the local network, so every name
// that comes in is checked to be a plain name of a regular file in the
// transfer folder before anything is read, deleted or written, and every
// request is answered.
//
// One FileResource serves one request and is dropped after; the handler
// that the screen adds to its server makes one per request. Main thread.
#pragma once

#include "Classes/WifiTransfer/WebFileResourceDelegate.h"
#include "Platform/Net/HttpServer.h"

#include <memory>
#include <string>
#include <string_view>

class FileResource {
public:
    // The request's second path piece, before its first ".", is "files" or
    // "progress" (case ignored): "/files", "/FILES/a.pdf", "/files.json".
    static bool canHandle(std::string_view path);
    static bool canHandle(const pf::CHttpRequestHead& request) { return canHandle(request.path); }

    explicit FileResource(pf::CHttpConnection& connection);
    static std::unique_ptr<FileResource> initWithConnection(pf::CHttpConnection& connection)
    {
        return std::make_unique<FileResource>(connection);
    }

    std::shared_ptr<WebFileResourceDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<WebFileResourceDelegate> delegate) { m_delegate = std::move(delegate); }

    // Answers the request, always (405 for a method other than GET and
    // POST, 404 for a path without a name where one is needed).
    void handleRequest();

    void actionList();
    void getProgress();
    void actionShow(const std::string& escapedName);
    void actionDelete(const std::string& escapedName);
    void actionNew();

    // A name the interface accepts: not empty, ".", "..", and without "/",
    // "\" or NUL.
    static bool IsPlainName(std::string_view name);
    // The name as a JSON string (quotes included).
    static std::string JsonString(std::string_view text);

    // Content types of the files served.
    static std::string ContentTypeOf(std::string_view name);

private:
    // The unescaped name, when it is plain and names a regular file (not a
    // link, not a folder) in the transfer folder; empty otherwise.
    std::string RegularFileName(const std::string& escapedName, std::string& path) const;
    void RespondRefusal(int status, std::string_view reason);

    pf::CHttpConnection& m_connection;
    const pf::CHttpRequestHead& m_request;
    const pf::HttpParameters& m_parameters;
    std::weak_ptr<WebFileResourceDelegate> m_delegate;
};

// The server's handler of the interface's paths: a FileResource per
// request, told the delegate the screen registered (none once the screen
// has gone: list, progress and downloads answer 404, deletes and uploads
// 503).
class FileResourceHandler final : public pf::IHttpHandler {
public:
    explicit FileResourceHandler(std::weak_ptr<WebFileResourceDelegate> delegate = {}) : m_delegate(std::move(delegate))
    {
    }
    void setDelegate(std::weak_ptr<WebFileResourceDelegate> delegate) { m_delegate = std::move(delegate); }

    bool CanHandle(const std::string& method, const std::string& path) override;
    void Handle(pf::CHttpConnection& connection) override;

private:
    std::weak_ptr<WebFileResourceDelegate> m_delegate;
};
