// The book file download handler: every store client owns one. It fetches
// one book file from its URL into the store's folder under the caches
// directory through a ".temp" file beside it that survives a cut, tells the
// download queue URL and path before the transfer starts, and reports
// progress, completion and failure to its delegate (the download's session).
// A handler serves one download: a restart of a saved one (from the queue)
// continues the temporary file an earlier attempt left.
//
// The base gives no destination and starts nothing; the OPDS, Shucang and
// Cloud handlers name their folders by file type. Main thread only.
#pragma once

#include "Classes/BookStore/BookStoreBookTemporaryInfo.h"
#include "Classes/BookStore/DRMParseDelegate.h"
#include "Classes/BookStore/Net/NetConnection.h"
#include "Classes/BookStore/Records/StoreText.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class DRMParse : public RequestSessionDelegate, public std::enable_shared_from_this<DRMParse> {
public:
    // drmStatus while a book file is fetched: progress and completion are
    // reported only then.
    static constexpr int kFetching = 2;
    // The book formats of filetype (the store items' codes).
    static constexpr int kFileTypePDF = 4;
    static constexpr int kFileTypeEPUB = 5;
    static constexpr int kFileTypeVELM = 6;
    static constexpr int kFileTypeTXT = 7;

    DRMParse() = default;
    // Cancels a transfer still running: nothing of it arrives afterwards.
    ~DRMParse() override;
    DRMParse(const DRMParse&) = delete;
    DRMParse& operator=(const DRMParse&) = delete;

    std::shared_ptr<DRMParseDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<DRMParseDelegate>& delegate) { m_delegate = delegate; }
    int drmStatus() const { return m_drmStatus; }
    void setDrmStatus(int status) { m_drmStatus = status; }
    // The book's identifier as the store gave it.
    const StoreText& strIdentifier() const { return m_strIdentifier; }
    void setStrIdentifier(StoreText identifier) { m_strIdentifier = std::move(identifier); }
    // The store screens' action text for the book, kept for them.
    const StoreText& strAction() const { return m_strAction; }
    void setStrAction(StoreText action) { m_strAction = std::move(action); }
    int filetype() const { return m_filetype; }
    void setFiletype(int type) { m_filetype = type; }
    NetConnection* netSession() const { return m_netSession.get(); }
    // Cancels the held connection when it is still loading, then holds this one.
    void setNetSession(std::unique_ptr<NetConnection> connection);
    // The destination of a restarted download.
    const std::u16string& path() const { return m_path; }
    bool downloadFromBackUp() const { return m_downloadFromBackUp; }

    // Every "/" as "_": the form in which the queue keeps identifiers.
    static std::u16string normalizeFileName(std::u16string_view identifier);
    // The identifier without \ | " * : < > ? and with "/" as "-".
    static std::u16string FilterISBNName(std::u16string_view identifier);
    // The identifier as a file name that stays inside its folder: white
    // space and control characters trimmed, "..", "\" and NUL removed, "/"
    // as "_", cut to 200 bytes with a digest when longer; none for what is
    // left empty, "." or "..".
    static std::optional<std::u16string> SafeFileName(std::u16string_view identifier);
    // Whether a path lies in a store's book folder (Caches/OnlineShop/...)
    // with no "." or ".." step: the only places a restart may write.
    static bool IsStoreBookPath(std::u16string_view path);

    // The destination path of the book file; none in the base.
    virtual StoreText ContentFileName();
    // Starts the download of the book at the URL; true when a transfer
    // started. Without a destination the failure is reported
    // (DRMParse:parseError:); a file already at the destination is reported
    // finished at once (no transfer). The base starts nothing.
    virtual bool HandleTriggerAgentFromString(const StoreText& url);
    // Takes the store's title, author and publisher of this download's book
    // out of the shared record (BookStoreBookTemporaryInfo) when the book is
    // asked for before its file's address is known, so that a download
    // started meanwhile cannot title this one; they go back just before the
    // library records the book.
    void keepBookTemporaryInfo();
    // Restarts a saved download from its temporary file. An empty URL or a
    // path outside the store folders is reported as a failure.
    void downloadBookFromBackUpFile(const std::u16string& url, const std::u16string& path);

    // The connection's callbacks.
    uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError | kDidReveiceData; }
    void downloadDidFinish(pf::CHttpRequest& request) override;
    void didFailWithError(NetConnection& connection, const pf::CHttpError& error) override;
    void didReveiceData(float fraction) override;

protected:
    // Caches + folder + "/" + the identifier's safe name + extension, the
    // folder made when missing; none without an identifier or a safe name.
    StoreText DestinationIn(std::u16string_view folder, std::u16string_view extension) const;
    // The start steps of the handlers that fetch a URL.
    bool StartDownload(const StoreText& url);
    // DRMParse:parseError: to the delegate.
    void ReportParseError(const std::u16string& message);

private:
    void StartTransfer(const std::u16string& url, const std::u16string& destination);

    std::weak_ptr<DRMParseDelegate> m_delegate;
    std::optional<BookStoreBookTemporaryInfo::Values> m_keptBookInfo;
    int m_drmStatus = 0;
    StoreText m_strIdentifier;
    int m_filetype = 0;
    StoreText m_strAction;
    std::unique_ptr<NetConnection> m_netSession;
    std::u16string m_path;
    bool m_downloadFromBackUp = false;
};
