// The one download queue of the process: sessions whose download was
// started or resumed in this run, and not-started ones (paused, or read back
// after a restart), each named by its book's identifier in
// normalizeFileName form. The queue saves both lists to
// UserData/Outlines/downloadingsessions.plist whenever a session learns its
// URL and path, ends or is deleted, so that an interrupted download can be
// resumed from its temporary file after the application ends.
//
// Main thread; the lists themselves sit under a lock, and delegates and the
// library are called outside it.
#pragma once

#include "Classes/BookStore/BookStoreLibrary.h"
#include "Classes/BookStore/DownloadSession.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BookStoreDownloadingSessions final : public DownloadingSessionsDelegate {
public:
    // The group the library shows downloaded books in, and the name that
    // marks a switch requested by code.
    static constexpr int32_t kDownloadedGroupID = 2;
    static constexpr const char16_t* kTempGroupName = u"tempGroupParameter";

    // The queue of the process, made on first use.
    static BookStoreDownloadingSessions& getCurrentDownloadSessions();

    // The library the queue records books in (the library screen installs
    // it at launch).
    void setLibrary(const std::shared_ptr<IBookStoreLibrary>& library);
    std::shared_ptr<IBookStoreLibrary> library() const;

    // UserData/Outlines/downloadingsessions.plist; the folder and an empty
    // file are made when missing.
    static std::string getDownloadingStateFile();
    // Replaces the not-started list by the sessions of the file (none for a
    // missing, empty or unreadable file).
    void readDownloadingStateList();
    // Writes both lists, not-started first; false when the file cannot be
    // written (logged; the lists stay as they are).
    bool saveDownloadingStateList();

    // A new started session for the book with the client and the delegate;
    // nothing is started or saved.
    std::shared_ptr<DownloadSession> addDownloadSession(const std::u16string& identifier, int32_t type,
                                                        int32_t downloadType,
                                                        const std::shared_ptr<BookStoreBaseProtocol>& client,
                                                        const std::shared_ptr<DRMParseDelegate>& delegate);
    // Resumes the first not-started session with the identifier.
    void startDownloadingFormFile(const std::u16string& identifier, const std::shared_ptr<DRMParseDelegate>& delegate);
    // Gives a not-started session a new client (one that only carries a
    // download handler), appends it to the started list and restarts its
    // transfer from its temporary file.
    void addDownloadSessionFromUnstartSession(const std::shared_ptr<DownloadSession>& session, int32_t type,
                                              const std::shared_ptr<DRMParseDelegate>& delegate);
    // Pauses the first started session with the identifier: its transfer
    // stops, the temporary file stays.
    void removeDownLoadSession(const std::u16string& identifier);
    // Removes every session with the identifier from both lists.
    void deleteBooks(const std::u16string& identifier);
    // A started session has the identifier (paused ones are not loading).
    bool isLoading(const std::u16string& identifier) const;
    // Gives the first started session with the identifier the delegate;
    // false when there is none.
    bool setDelegate(const std::u16string& identifier, const std::shared_ptr<DRMParseDelegate>& delegate);
    void removeDelegate(const std::u16string& identifier) { setDelegate(identifier, nullptr); }

    // A handler knows URL and destination of its book (identifier as it
    // holds it): the session keeps them, the queue is saved, the library
    // records the book at once and shows its downloaded group, and a
    // delegate that writes covers writes this book's.
    void CompleMissinfo(const std::u16string& identifier, const std::u16string& url, const std::u16string& path);
    // The session leaves the started list; the file is saved.
    void RemoveFinishSession(const std::shared_ptr<DownloadSession>& session) override;
    // The session leaves the not-started list; the file is saved.
    void RemoveUnFinishSession(const std::shared_ptr<DownloadSession>& session);

    // Copies of the lists, in order.
    std::vector<std::shared_ptr<DownloadSession>> arrayStartedSessions() const;
    std::vector<std::shared_ptr<DownloadSession>> arrayNoStartSessions() const;
    std::vector<std::u16string> startedIdentifiers() const;
    std::vector<std::u16string> notStartedIdentifiers() const;
    // Both lists emptied (a test's fresh start).
    void clearAll();

private:
    using SessionPtr = std::shared_ptr<DownloadSession>;

    mutable std::mutex m_guard;
    std::vector<SessionPtr> m_started;
    std::vector<SessionPtr> m_notStarted;
    std::weak_ptr<IBookStoreLibrary> m_library;
};
