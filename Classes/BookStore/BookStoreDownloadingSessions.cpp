/*
 * Moves download sessions between a started and a not-started list and mirrors both into one
 * property list file. A new session enters the started list, pausing moves it to the not-started
 * one, and resuming moves it back with a fresh client. The file does not say which list an entry
 * came from, so after a restart every saved session is read back as not started. The mutex guards
 * the lists and is not recursive: methods that take it release it before they save, call the
 * library or touch a transfer.
 */
#include "Classes/BookStore/BookStoreDownloadingSessions.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookStore/BookbodyDelegate.h"
#include "Classes/BookStore/Clients/BookStoreOrviaProtocol.h"
#include "Classes/BookStore/DRMParse.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>

namespace {

constexpr const char* kStateFolder = "Outlines";
constexpr const char* kStateFile = "downloadingsessions.plist";

// The saved list is small; a larger file is no list of ours.
constexpr size_t kMaxStateBytes = size_t(4) << 20;

// readDownloadingStateList looks the entries up by these same key names, so a key renamed on one
// side only makes that field come back empty or 0.
pf::CValue SavedEntryOf(const DownloadSession& session)
{
    pf::CValue entry = pf::CValue::Dictionary();
    entry.Set(u"strIdentifier", pf::CValue::Text(session.strIdentifier));
    entry.Set(u"type", pf::CValue::Integer(session.type));
    entry.Set(u"downloadtype", pf::CValue::Integer(session.downloadType));
    entry.Set(u"requestSaveUrl", pf::CValue::Text(session.requestSaveUrl));
    entry.Set(u"filePath", pf::CValue::Text(session.filePath));
    return entry;
}

// A missing or wrongly typed field gives empty text, so one damaged field does not cost the whole
// entry.
std::u16string SavedTextOf(const pf::CValue& entry, std::u16string_view key)
{
    const pf::CValue value = entry.Get(key);
    return value.Kind() == pf::EValueKind::kText ? value.AsText() : std::u16string();
}

} // namespace

BookStoreDownloadingSessions& BookStoreDownloadingSessions::getCurrentDownloadSessions()
{
    static BookStoreDownloadingSessions shared;
    return shared;
}

void BookStoreDownloadingSessions::setLibrary(const std::shared_ptr<IBookStoreLibrary>& library)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    m_library = library;
}

// Promotes the weak reference, so the result is null when no library was set or it is gone, and
// the caller's pointer keeps it alive during its calls.
std::shared_ptr<IBookStoreLibrary> BookStoreDownloadingSessions::library() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return m_library.lock();
}

std::string BookStoreDownloadingSessions::getDownloadingStateFile()
{
    const std::string folder = ORGloble::getUserDataPath() + "/" + kStateFolder;
    if (!pf::CFileManager::Exists(folder)) {
        std::string error;
        // A failure is only logged and the path is returned all the same; it is left to the
        // caller's read or write to cope with the absent folder.
        if (pf::CFileManager::MakeFolder(folder, true, &error) != 0)
            pf::Log(pf::ELogLevel::kError, "Error:" + error);
    }
    return folder + "/" + kStateFile;
}

void BookStoreDownloadingSessions::readDownloadingStateList()
{
    // The new list is built aside without the lock and put in place in one step at the end, so
    // other threads see either the old list or the complete new one. It also replaces the old list
    // when nothing could be read.
    std::vector<SessionPtr> restored;
    pf::CValue list;
    pf::CPlistLimits limits;
    limits.maxBytes = kMaxStateBytes;
    if (pf::ReadPlistFile(getDownloadingStateFile(), list, limits) == 0 && list.Kind() == pf::EValueKind::kArray) {
        for (size_t i = 0; i < list.Count(); ++i) {
            const pf::CValue entry = list.At(i);
            if (entry.Kind() != pf::EValueKind::kDictionary)
                continue;
            auto session = std::make_shared<DownloadSession>();
            session->strIdentifier = SavedTextOf(entry, u"strIdentifier");
            const pf::CValue type = entry.Get(u"type");
            // The saved number has 64 bits; clamping before the cast keeps it in range, so
            // 3000000000 becomes 2147483647 instead of wrapping to a negative type. A value that
            // is not an integer gives 0.
            session->type = type.Kind() == pf::EValueKind::kInteger
                                ? static_cast<int32_t>(std::clamp<int64_t>(type.AsInteger(), INT32_MIN, INT32_MAX))
                                : 0;
            session->requestSaveUrl = SavedTextOf(entry, u"requestSaveUrl");
            session->filePath = SavedTextOf(entry, u"filePath");
            restored.push_back(std::move(session));
        }
    }
    const std::lock_guard<std::mutex> hold(m_guard);
    m_notStarted = std::move(restored);
}

// With B not started and A started, the file holds B, then A; the next readDownloadingStateList
// puts both, in that order, into the not-started list.
bool BookStoreDownloadingSessions::saveDownloadingStateList()
{
    pf::CValue list = pf::CValue::Array();
    {
        // The lock covers only the copying into list. The file is written after it is released, so
        // slow disk work does not block the other methods.
        const std::lock_guard<std::mutex> hold(m_guard);
        for (const SessionPtr& session : m_notStarted)
            list.Append(SavedEntryOf(*session));
        for (const SessionPtr& session : m_started)
            list.Append(SavedEntryOf(*session));
    }
    const std::string file = getDownloadingStateFile();
    if (pf::WritePlistFile(list, file) != 0) {
        pf::Log(pf::ELogLevel::kError, "Error: the download queue could not be saved to " + file);
        return false;
    }
    return true;
}

std::shared_ptr<DownloadSession>
BookStoreDownloadingSessions::addDownloadSession(const std::u16string& identifier, int32_t type, int32_t downloadType,
                                                 const std::shared_ptr<BookStoreBaseProtocol>& client,
                                                 const std::shared_ptr<DRMParseDelegate>& delegate)
{
    auto session = std::make_shared<DownloadSession>();
    // The handler gets the identifier as the caller spelled it while the session keeps the
    // normalised form; CompleMissinfo bridges the two by normalising what it is given.
    if (client && client->drmParse())
        client->drmParse()->setStrIdentifier(identifier);
    session->strIdentifier = DRMParse::normalizeFileName(identifier);
    session->type = type;
    session->setDelegate(delegate);
    session->setDelegateSessions(this);
    session->downloadType = downloadType;
    session->setVisitProtocol(client);
    // The session is filled in completely before it joins the list, so a lookup from another
    // thread cannot find one without its client or delegate.
    const std::lock_guard<std::mutex> hold(m_guard);
    m_started.push_back(session);
    return session;
}

void BookStoreDownloadingSessions::startDownloadingFormFile(const std::u16string& identifier,
                                                            const std::shared_ptr<DRMParseDelegate>& delegate)
{
    SessionPtr session;
    {
        const std::lock_guard<std::mutex> hold(m_guard);
        // The comparison is exact, so the identifier must already be in the normalised form that
        // sessions keep.
        const auto found = std::find_if(m_notStarted.begin(), m_notStarted.end(),
                                        [&](const SessionPtr& s) { return s->strIdentifier == identifier; });
        if (found == m_notStarted.end())
            return;
        session = *found;
        // Out of the not-started list before the restart, which may end the
        // session at once.
        m_notStarted.erase(found);
    }
    addDownloadSessionFromUnstartSession(session, session->type, delegate);
}

void BookStoreDownloadingSessions::addDownloadSessionFromUnstartSession(
    const std::shared_ptr<DownloadSession>& session, int32_t type, const std::shared_ptr<DRMParseDelegate>& delegate)
{
    if (!session)
        return;
    // Only a carrier of the download handler, whatever the store.
    auto client = std::make_shared<BookStoreOrviaProtocol>(std::u16string());
    // Only the normalised identifier survives in a session, so a resumed handler works with that
    // form rather than with the store's spelling.
    client->drmParse()->setStrIdentifier(session->strIdentifier);
    session->type = type;
    session->setDelegate(delegate);
    session->setDelegateSessions(this);
    session->setVisitProtocol(client);
    {
        const std::lock_guard<std::mutex> hold(m_guard);
        // Finds nothing when startDownloadingFormFile has already taken the session out; for a
        // direct call it keeps the session from standing in both lists.
        std::erase(m_notStarted, session);
        m_started.push_back(session);
    }
    // Comes last and outside the lock: the handler may report back through CompleMissinfo or
    // RemoveFinishSession, which take the mutex and look in the started list. A session added only
    // afterwards would be missed by them and stay listed after its end.
    client->drmParse()->downloadBookFromBackUpFile(session->requestSaveUrl, session->filePath);
}

void BookStoreDownloadingSessions::removeDownLoadSession(const std::u16string& identifier)
{
    SessionPtr session;
    {
        const std::lock_guard<std::mutex> hold(m_guard);
        const auto found = std::find_if(m_started.begin(), m_started.end(),
                                        [&](const SessionPtr& s) { return s->strIdentifier == identifier; });
        if (found == m_started.end())
            return;
        // Copied before the erase, because found points into the started list and is invalid
        // afterwards; the copy also serves the cancel below. No save is needed for the move, as
        // the file does not tell the two lists apart.
        session = *found;
        m_notStarted.push_back(session);
        m_started.erase(found);
    }
    // The transfer is cancelled after the move and without the lock, so a callback during the
    // cancel can use the queue and already finds the session paused. A session without a client,
    // handler or network session has nothing to stop.
    if (const auto& client = session->visitProtocol()) {
        if (const auto& handler = client->drmParse(); handler && handler->netSession())
            handler->netSession()->cancel();
    }
}

void BookStoreDownloadingSessions::deleteBooks(const std::u16string& identifier)
{
    // The loops run over copies, because RemoveFinishSession and RemoveUnFinishSession erase from
    // the lists themselves. Each match also rewrites the file, so two sessions of one book mean
    // two saves.
    for (const SessionPtr& session : arrayStartedSessions()) {
        if (session->strIdentifier == identifier)
            RemoveFinishSession(session);
    }
    for (const SessionPtr& session : arrayNoStartSessions()) {
        if (session->strIdentifier == identifier)
            RemoveUnFinishSession(session);
    }
}

bool BookStoreDownloadingSessions::isLoading(const std::u16string& identifier) const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return std::any_of(m_started.begin(), m_started.end(),
                       [&](const SessionPtr& s) { return s->strIdentifier == identifier; });
}

// Paused sessions are not searched; they receive their delegate when startDownloadingFormFile
// resumes them. A null delegate is accepted and is how removeDelegate detaches one.
bool BookStoreDownloadingSessions::setDelegate(const std::u16string& identifier,
                                               const std::shared_ptr<DRMParseDelegate>& delegate)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    for (const SessionPtr& session : m_started) {
        if (session->strIdentifier == identifier) {
            session->setDelegate(delegate);
            return true;
        }
    }
    return false;
}

void BookStoreDownloadingSessions::CompleMissinfo(const std::u16string& identifier, const std::u16string& url,
                                                  const std::u16string& path)
{
    // Sessions keep the normalizeFileName form; the handler the store's. One
    // form on both sides, so that identifiers holding any of \|"*:<>?/ find
    // their session.
    const std::u16string key = DRMParse::normalizeFileName(identifier);
    SessionPtr session;
    {
        const std::lock_guard<std::mutex> hold(m_guard);
        const auto found = std::find_if(m_started.begin(), m_started.end(),
                                        [&](const SessionPtr& s) { return s->strIdentifier == key; });
        if (found == m_started.end())
            return;
        session = *found;
        // Written under the lock because saveDownloadingStateList reads the same fields under it,
        // possibly on another thread.
        session->requestSaveUrl = url;
        session->filePath = path;
    }
    // The block above has to end first, since saving takes the mutex again and would deadlock.
    // Saving before the library and the delegate are called puts the URL and path on disk before
    // any of their work begins.
    saveDownloadingStateList();
    const std::shared_ptr<IBookStoreLibrary> shelf = library();
    if (shelf)
        shelf->addDownloadBook(path);
    // The cast gives null both for a missing delegate and for one that is no BookbodyDelegate, so
    // in either case no cover is written.
    if (auto* covers = dynamic_cast<BookbodyDelegate*>(session->delegate().get()))
        covers->saveCoverImage(path);
    // Follows addDownloadBook so that the book is already recorded when the library switches to
    // the group.
    if (shelf)
        shelf->didSelectGroupTableViewController(kDownloadedGroupID, kTempGroupName);
}

void BookStoreDownloadingSessions::RemoveFinishSession(const std::shared_ptr<DownloadSession>& session)
{
    {
        const std::lock_guard<std::mutex> hold(m_guard);
        // Compares pointers, not identifiers, so another session for the same book stays. A
        // session that is not in the list changes nothing, yet the file is still saved.
        std::erase(m_started, session);
    }
    saveDownloadingStateList();
}

void BookStoreDownloadingSessions::RemoveUnFinishSession(const std::shared_ptr<DownloadSession>& session)
{
    {
        const std::lock_guard<std::mutex> hold(m_guard);
        std::erase(m_notStarted, session);
    }
    saveDownloadingStateList();
}

// The vector is a copy but the sessions in it are shared: a caller may loop over it while the
// queue changes, and changes made to a session are seen by the queue.
std::vector<std::shared_ptr<DownloadSession>> BookStoreDownloadingSessions::arrayStartedSessions() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return m_started;
}

std::vector<std::shared_ptr<DownloadSession>> BookStoreDownloadingSessions::arrayNoStartSessions() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return m_notStarted;
}

std::vector<std::u16string> BookStoreDownloadingSessions::startedIdentifiers() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    std::vector<std::u16string> ids;
    for (const SessionPtr& s : m_started)
        ids.push_back(s->strIdentifier);
    return ids;
}

std::vector<std::u16string> BookStoreDownloadingSessions::notStartedIdentifiers() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    std::vector<std::u16string> ids;
    for (const SessionPtr& s : m_notStarted)
        ids.push_back(s->strIdentifier);
    return ids;
}

void BookStoreDownloadingSessions::clearAll()
{
    // Declared outside the locked block, so the sessions are released only after the mutex is
    // free; a destructor that reached back into the queue would otherwise deadlock. The saved file
    // is left alone, so readDownloadingStateList can still bring its entries back.
    std::vector<SessionPtr> started, notStarted;
    {
        const std::lock_guard<std::mutex> hold(m_guard);
        started.swap(m_started);
        notStarted.swap(m_notStarted);
    }
}
