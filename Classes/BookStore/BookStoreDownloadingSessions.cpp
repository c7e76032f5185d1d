#include "Classes/BookStore/BookStoreDownloadingSessions.h"

#include "Classes/AppShell/Global/ORGloble.h"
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

pf::CValue EntryOf(const BookStoreDownloadSession& session)
{
    pf::CValue entry = pf::CValue::Dictionary();
    entry.Set(u"strIdentifier", pf::CValue::Text(session.strIdentifier));
    entry.Set(u"type", pf::CValue::Integer(session.type));
    entry.Set(u"requestSaveUrl", pf::CValue::Text(session.requestSaveUrl));
    entry.Set(u"filePath", pf::CValue::Text(session.filePath));
    return entry;
}

std::u16string TextOf(const pf::CValue& entry, std::u16string_view key)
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

std::shared_ptr<IBookStoreLibrary> BookStoreDownloadingSessions::Library() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return m_library.lock();
}

std::string BookStoreDownloadingSessions::getDownloadingStateFile()
{
    const std::string folder = ORGloble::getUserDataPath() + "/" + kStateFolder;
    if (!pf::CFileManager::Exists(folder)) {
        std::string error;
        if (pf::CFileManager::MakeFolder(folder, true, &error) != 0)
            pf::Log(pf::ELogLevel::kError, "Error:" + error);
    }
    return folder + "/" + kStateFile;
}

void BookStoreDownloadingSessions::readDownloadingStateList()
{
    pf::CValue list;
    pf::CPlistLimits limits;
    limits.maxBytes = kMaxStateBytes;
    if (pf::ReadPlistFile(getDownloadingStateFile(), list, limits) != 0 || list.Kind() != pf::EValueKind::kArray ||
        list.Count() == 0)
        return;
    std::vector<SessionPtr> restored;
    for (size_t i = 0; i < list.Count(); ++i) {
        const pf::CValue entry = list.At(i);
        if (entry.Kind() != pf::EValueKind::kDictionary)
            continue;
        auto session = std::make_shared<BookStoreDownloadSession>();
        session->strIdentifier = TextOf(entry, u"strIdentifier");
        if (session->strIdentifier.empty())
            continue;
        const pf::CValue type = entry.Get(u"type");
        session->type = type.Kind() == pf::EValueKind::kInteger
                            ? static_cast<int32_t>(std::clamp<int64_t>(type.AsInteger(), INT32_MIN, INT32_MAX))
                            : 0;
        session->requestSaveUrl = TextOf(entry, u"requestSaveUrl");
        session->filePath = TextOf(entry, u"filePath");
        restored.push_back(std::move(session));
    }
    const std::lock_guard<std::mutex> hold(m_guard);
    m_notStarted = std::move(restored);
}

bool BookStoreDownloadingSessions::saveDownloadingStateList()
{
    pf::CValue list = pf::CValue::Array();
    {
        const std::lock_guard<std::mutex> hold(m_guard);
        for (const SessionPtr& session : m_notStarted)
            list.Append(EntryOf(*session));
        for (const SessionPtr& session : m_started)
            list.Append(EntryOf(*session));
    }
    const std::string file = getDownloadingStateFile();
    if (pf::WritePlistFile(list, file) != 0) {
        pf::Log(pf::ELogLevel::kError, "Error: the download queue could not be saved to " + file);
        return false;
    }
    return true;
}

std::shared_ptr<BookStoreDownloadSession>
BookStoreDownloadingSessions::addDownloadSession(const std::u16string& identifier, int32_t type,
                                                 const std::shared_ptr<DRMParseDelegate>& delegate)
{
    auto session = std::make_shared<BookStoreDownloadSession>();
    session->strIdentifier = identifier;
    session->type = type;
    session->setDelegate(delegate);
    const std::lock_guard<std::mutex> hold(m_guard);
    m_started.push_back(session);
    return session;
}

bool BookStoreDownloadingSessions::isLoading(const std::u16string& identifier) const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return std::any_of(m_started.begin(), m_started.end(),
                       [&](const SessionPtr& s) { return s->strIdentifier == identifier; });
}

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

void BookStoreDownloadingSessions::startDownloadingFormFile(const std::u16string& identifier,
                                                            const std::shared_ptr<DRMParseDelegate>& delegate)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    const auto found = std::find_if(m_notStarted.begin(), m_notStarted.end(),
                                    [&](const SessionPtr& s) { return s->strIdentifier == identifier; });
    if (found == m_notStarted.end())
        return;
    SessionPtr session = *found;
    m_notStarted.erase(found);
    session->setDelegate(delegate);
    m_started.push_back(std::move(session));
}

void BookStoreDownloadingSessions::removeDownLoadSession(const std::u16string& identifier)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    const auto found = std::find_if(m_started.begin(), m_started.end(),
                                    [&](const SessionPtr& s) { return s->strIdentifier == identifier; });
    if (found == m_started.end())
        return;
    m_notStarted.push_back(*found);
    m_started.erase(found);
}

void BookStoreDownloadingSessions::deleteBooks(const std::u16string& identifier)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    const auto named = [&](const SessionPtr& s) { return s->strIdentifier == identifier; };
    std::erase_if(m_started, named);
    std::erase_if(m_notStarted, named);
}

bool BookStoreDownloadingSessions::RemoveStarted(const BookStoreDownloadSession* session)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return std::erase_if(m_started, [session](const SessionPtr& s) { return s.get() == session; }) > 0;
}

void BookStoreDownloadingSessions::ReportStarted(const std::shared_ptr<BookStoreDownloadSession>& session,
                                                 const std::u16string& url, const std::u16string& path)
{
    if (!session)
        return;
    {
        const std::lock_guard<std::mutex> hold(m_guard);
        session->requestSaveUrl = url;
        session->filePath = path;
    }
    saveDownloadingStateList();
    if (const auto library = Library())
        library->addDownloadBook(path);
}

void BookStoreDownloadingSessions::ReportProgress(const std::shared_ptr<BookStoreDownloadSession>& session,
                                                  float progress)
{
    if (!session)
        return;
    if (const auto delegate = session->delegate())
        delegate->updateDownloadProgress(*session, std::clamp(progress, 0.0f, 1.0f));
}

void BookStoreDownloadingSessions::ReportBookDownloaded(const std::shared_ptr<BookStoreDownloadSession>& session,
                                                        const std::u16string& path)
{
    if (!session)
        return;
    if (const auto delegate = session->delegate())
        delegate->didDownloadBook(*session, path);
    if (const auto library = Library()) {
        library->addDownloadBook(path);
        library->addDownloadBookToShelf(path);
        library->didSelectGroupTableViewController(kDownloadedGroupID, kTempGroupName);
    }
    if (RemoveStarted(session.get()))
        saveDownloadingStateList();
}

void BookStoreDownloadingSessions::ReportDownloadError(const std::shared_ptr<BookStoreDownloadSession>& session,
                                                       const std::u16string& name)
{
    if (!session)
        return;
    if (const auto delegate = session->delegate())
        delegate->downloadError(*session, name);
    pf::Log(pf::ELogLevel::kError, "STRING_BOOKSTORE_DOWNLOADERROR: " + pf::ToUTF8(name));
    removeDownLoadSession(session->strIdentifier);
    saveDownloadingStateList();
}

void BookStoreDownloadingSessions::ReportParseError(const std::shared_ptr<BookStoreDownloadSession>& session,
                                                    const std::u16string& error)
{
    if (!session)
        return;
    if (const auto delegate = session->delegate())
        delegate->parseError(*session, error);
    if (RemoveStarted(session.get()))
        saveDownloadingStateList();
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
    const std::lock_guard<std::mutex> hold(m_guard);
    m_started.clear();
    m_notStarted.clear();
}
