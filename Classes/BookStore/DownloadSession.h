// One book download from a store: the store client that runs it (which
// reports its requests, its parser's answers and its download handler's
// events here), the book's identifier, store kind and where the file comes
// from and goes. The session relays the events to the screen or cell that
// shows the download, adds the finished book to the library, announces it
// with "finishDownLoadBook" and leaves the queue when it ends.
//
// Main thread only. The session owns its client; the client's handler is
// released with it, which stops a transfer still running.
#pragma once

#include "Classes/BookStore/DRMParseDelegate.h"
#include "Classes/BookStore/Net/RequestSessionDelegate.h"
#include "Classes/BookStore/Parsers/CloudXMLParseDelegate.h"
#include "Classes/BookStore/Parsers/OrviaXMLParseDelegate.h"
#include "Classes/BookStore/Records/StoreText.h"

#include <cstdint>
#include <memory>
#include <string>

class BookStoreBaseProtocol;
class DownloadSession;

// The queue's side of a session: told when a session ends.
class DownloadingSessionsDelegate {
public:
    virtual ~DownloadingSessionsDelegate() = default;
    virtual void RemoveFinishSession(const std::shared_ptr<DownloadSession>& session) = 0;
};

class DownloadSession final : public RequestSessionDelegate,
                              public DRMParseDelegate,
                              public std::enable_shared_from_this<DownloadSession> {
public:
    // Store kinds of a session.
    static constexpr int32_t kTypeOrvia = 0;
    static constexpr int32_t kTypeShucang = 1;
    static constexpr int32_t kTypeCloud = 2;
    static constexpr int32_t kTypeOPDS = 3;
    // downloadType: the client signs in before it asks for the book, or it
    // asks at once.
    static constexpr int32_t kDownloadAfterLogin = 1;
    static constexpr int32_t kDownloadDirect = 2;
    // The notification of a finished download; its object is the identifier.
    static constexpr const char16_t* kFinishDownLoadBook = u"finishDownLoadBook";

    DownloadSession();
    ~DownloadSession() override;
    DownloadSession(const DownloadSession&) = delete;
    DownloadSession& operator=(const DownloadSession&) = delete;

    // The client of the download, made the reporter's receiver: its
    // requests, parser (store kinds 0 to 3) and handler report here.
    const std::shared_ptr<BookStoreBaseProtocol>& visitProtocol() const { return m_visitProtocol; }
    void setVisitProtocol(std::shared_ptr<BookStoreBaseProtocol> client);

    // The identifier in normalizeFileName form.
    std::u16string strIdentifier;
    int32_t type = 0;
    int32_t downloadType = 0;
    StoreText strToken;
    std::u16string requestSaveUrl;
    std::u16string filePath;

    std::shared_ptr<DRMParseDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<DRMParseDelegate>& delegate) { m_delegate = delegate; }
    DownloadingSessionsDelegate* delegateSessions() const { return m_delegateSessions; }
    void setDelegateSessions(DownloadingSessionsDelegate* queue) { m_delegateSessions = queue; }

    // The client's own requests (the sign-in, the Cloud download answer).
    uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError; }
    void downloadDidFinish(pf::CHttpRequest& request) override;
    void didFailWithError(NetConnection& connection, const pf::CHttpError& error) override;

    // The handler's events.
    void updateDownloadProgress(DRMParse& handler, float progress) override;
    void didDownloadBook(DRMParse& handler, const std::u16string& path) override;
    void downloadError(DRMParse& handler, const std::u16string& path) override;
    void parseError(DRMParse& handler, const std::u16string& message) override;

    // The parsers' events.
    void didLogin(const StoreText& token);
    void parseDownloadBookFailed(XMLParseElement& reader, const StoreText& message);
    void didParseDownloadBook(const StoreText& url, const StoreText& format);

private:
    class OrviaRelay;
    class CloudRelay;
    // The queue is told the session is done.
    void End();

    std::shared_ptr<BookStoreBaseProtocol> m_visitProtocol;
    std::weak_ptr<DRMParseDelegate> m_delegate;
    DownloadingSessionsDelegate* m_delegateSessions = nullptr;
    std::unique_ptr<OrviaRelay> m_orviaRelay;
    std::unique_ptr<CloudRelay> m_cloudRelay;
};
