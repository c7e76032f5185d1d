// A download in the shared queue whose handler events a test plays by hand:
// a session with a plain client whose handler counts as fetching, a loopback
// URL and a destination in the OPDS book folder, so that a pause and resume
// restart a real (unanswered) transfer rather than a refused one.
#pragma once

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"
#include "Classes/BookStore/DRMParse.h"
#include "Platform/Foundation/Text.h"

#include <memory>
#include <string>

struct CTestDownload {
    std::shared_ptr<DownloadSession> session;

    static CTestDownload Add(BookStoreDownloadingSessions& queue, const std::u16string& identifier, int32_t type,
                             const std::shared_ptr<DRMParseDelegate>& delegate)
    {
        CTestDownload download;
        download.session = queue.addDownloadSession(identifier, type, DownloadSession::kDownloadDirect,
                                                    std::make_shared<BookStoreBaseProtocol>(), delegate);
        download.session->requestSaveUrl = u"http://127.0.0.1:9/book";
        download.session->filePath = pf::FromUTF8(ORGloble::getCachesPath()) + u"/OnlineShop/OPDS/Books/EPUB/" +
                                     DRMParse::normalizeFileName(identifier) + u".epub";
        return download;
    }
    // The handler of the session's current client (a resume gives it a new one).
    DRMParse& Handler() const
    {
        DRMParse& handler = *session->visitProtocol()->drmParse();
        handler.setDrmStatus(DRMParse::kFetching);
        return handler;
    }
    void Progress(float fraction) const { session->updateDownloadProgress(Handler(), fraction); }
    void Failed(const std::u16string& path) const { session->downloadError(Handler(), path); }
    void Finished(const std::u16string& path) const { session->didDownloadBook(Handler(), path); }
    void Unusable(const std::u16string& message) const { session->parseError(Handler(), message); }
};
