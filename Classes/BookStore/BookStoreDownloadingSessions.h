// The one download queue of the process: started entries and not-started
// (paused, or read back after a restart) entries, each named by its book's
// store identifier. The queue saves both lists to
// UserData/Outlines/downloadingsessions.plist so that an interrupted
// download can be resumed from its partial file.
//
// No transfer is made here (downloads are not built): the network side of
// an entry reports its events through the Report* operations, which relay
// them to the entry's delegate and to the library.
//
// Thread-safe; delegates and the library are called outside the queue's lock.
#pragma once

#include "Classes/BookStore/BookStoreLibrary.h"
#include "Classes/BookStore/DRMParseDelegate.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One download: the book's store identifier, the store kind, where the file
// comes from and where it goes.
class BookStoreDownloadSession {
public:
    std::u16string strIdentifier;
    int32_t type = 0;
    std::u16string requestSaveUrl;
    std::u16string filePath;

    std::shared_ptr<DRMParseDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<DRMParseDelegate>& delegate) { m_delegate = delegate; }

private:
    std::weak_ptr<DRMParseDelegate> m_delegate;
};

class BookStoreDownloadingSessions {
public:
    // The group the library shows downloaded books in, and the name that
    // marks a switch requested by code.
    static constexpr int32_t kDownloadedGroupID = 2;
    static constexpr const char16_t* kTempGroupName = u"tempGroupParameter";

    // The queue of the process, made on first use.
    static BookStoreDownloadingSessions& getCurrentDownloadSessions();

    void setLibrary(const std::shared_ptr<IBookStoreLibrary>& library);

    // UserData/Outlines/downloadingsessions.plist; the folder is made when
    // missing.
    static std::string getDownloadingStateFile();
    // Empties the not-started list and refills it from the file (entries
    // with "requestSaveUrl", "type", "filePath", "strIdentifier"; an entry
    // without an identifier is skipped). A file without entries changes
    // nothing.
    void readDownloadingStateList();
    // Writes both lists, not-started first; false when the file cannot be
    // written (logged).
    bool saveDownloadingStateList();

    // A new started entry (the store screens' start of a download).
    std::shared_ptr<BookStoreDownloadSession> addDownloadSession(const std::u16string& identifier, int32_t type,
                                                                 const std::shared_ptr<DRMParseDelegate>& delegate);
    // A started entry has the identifier (paused ones are not loading).
    bool isLoading(const std::u16string& identifier) const;
    // Gives the first started entry with the identifier the delegate; false
    // when there is none.
    bool setDelegate(const std::u16string& identifier, const std::shared_ptr<DRMParseDelegate>& delegate);
    // Resumes the first not-started entry with the identifier.
    void startDownloadingFormFile(const std::u16string& identifier, const std::shared_ptr<DRMParseDelegate>& delegate);
    // Pauses the first started entry with the identifier.
    void removeDownLoadSession(const std::u16string& identifier);
    // Drops every entry with the identifier from both lists.
    void deleteBooks(const std::u16string& identifier);

    // ---- events of an entry's transfer ----
    // URL and path known, the transfer about to start: saved, and the book
    // recorded by the library (its default record).
    void ReportStarted(const std::shared_ptr<BookStoreDownloadSession>& session, const std::u16string& url,
                       const std::u16string& path);
    void ReportProgress(const std::shared_ptr<BookStoreDownloadSession>& session, float progress);
    // The file is complete: the delegate told, the library records the book
    // again from the file, the library screen adds it and shows the
    // downloaded group, the entry ends.
    void ReportBookDownloaded(const std::shared_ptr<BookStoreDownloadSession>& session, const std::u16string& path);
    // The transfer failed: the delegate told, the entry paused so that it
    // can be resumed.
    void ReportDownloadError(const std::shared_ptr<BookStoreDownloadSession>& session, const std::u16string& name);
    // The file is unusable: the delegate told, the entry ends.
    void ReportParseError(const std::shared_ptr<BookStoreDownloadSession>& session, const std::u16string& error);

    // The lists' identifiers, in order (for the library's cells and tests).
    std::vector<std::u16string> startedIdentifiers() const;
    std::vector<std::u16string> notStartedIdentifiers() const;
    // Both lists emptied (a test's fresh start).
    void clearAll();

private:
    using SessionPtr = std::shared_ptr<BookStoreDownloadSession>;
    // Removes the session from the started list; true when it was there.
    bool RemoveStarted(const BookStoreDownloadSession* session);
    std::shared_ptr<IBookStoreLibrary> Library() const;

    mutable std::mutex m_guard;
    std::vector<SessionPtr> m_started;
    std::vector<SessionPtr> m_notStarted;
    std::weak_ptr<IBookStoreLibrary> m_library;
};
