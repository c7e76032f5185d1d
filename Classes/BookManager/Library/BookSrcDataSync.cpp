// The file-sharing synchronisation of the library model: books copied into
// or removed from Documents while the application runs.
//
// The state lives in an object the passes share, so a pass still sleeping
// when the model goes ends on its own. Passes hold one lock for their whole
// run: they run one at a time, in the order they started, and the arriving
// list is only ever touched by the pass holding it.
#include "Classes/BookManager/Library/BookSrcData.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/Kit/Engines/Base/BookFormats.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Seconds a removal is given to finish before the rescan, and the steps of
// waiting for a copy (one more for a file still empty).
constexpr double kRemovalSettle = 2.0;
constexpr double kGrowthStep = 1.0;

bool IsSharedBookName(const std::string& relative)
{
    return !relative.empty() && relative.find('/') == std::string::npos && CMKBookFormatOfPath(relative) != nullptr;
}

int64_t SharedFileSize(const std::string& path)
{
    pf::CFileAttributes attributes;
    return pf::CFileManager::Attributes(path, attributes) == 0 ? attributes.size : 0;
}

} // namespace

class CSharingSync {
public:
    std::atomic<bool> uploading{false};
    std::atomic<int> uploadCount{0};

    void SetCalls(BookSrcData::SharingCalls calls)
    {
        const std::lock_guard<std::mutex> hold(m_callsGuard);
        m_calls = std::move(calls);
    }
    // The screen's call handed to the main thread.
    void Ask(bool rescan)
    {
        std::function<void()> call;
        {
            const std::lock_guard<std::mutex> hold(m_callsGuard);
            call = rescan ? m_calls.checkBookState : m_calls.directoryDidChange;
        }
        if (call)
            pf::PostToMain(std::move(call));
    }

    void Pass(const std::shared_ptr<BookDatabase>& database)
    {
        const std::lock_guard<std::mutex> hold(m_passGuard);
        if (!database) {
            uploading = false;
            return;
        }
        if (!RemovalCheck(*database))
            ArrivalCheck(*database);
    }

    bool RemovalCheck(BookDatabase& database)
    {
        std::vector<std::string> names;
        pf::CFileManager::List(ORGloble::getDocumentsPath(), names);
        const auto books = std::count_if(names.begin(), names.end(), IsSharedBookName);
        if (books >= database.getLocalFileCount())
            return false;
        pf::SleepFor(kRemovalSettle);
        Ask(true);
        uploading = false;
        return true;
    }

    void ArrivalCheck(BookDatabase& database)
    {
        const std::string documents = ORGloble::getDocumentsPath();
        std::vector<std::string> entries;
        pf::CFileManager::Enumerate(documents, entries);
        size_t skipped = 0, recorded = 0;
        for (const std::string& entry : entries) {
            if (!IsSharedBookName(entry)) {
                ++skipped;
                continue;
            }
            const std::string path = documents + "/" + entry;
            if (database.fileExistsAtPathInDatabase(pf::FromUTF8(path))) {
                ++recorded;
                continue;
            }
            if (std::find(m_arriving.begin(), m_arriving.end(), path) != m_arriving.end())
                continue;
            m_arriving.push_back(path);
            ++uploadCount;
            WaitForCopy(path);
        }
        uploading = false;
        std::vector<std::string> again;
        pf::CFileManager::Enumerate(documents, again);
        // A file that went away before it was taken in (deleted over wifi
        // right after its upload) no longer counts as arriving: kept, it
        // would make every later pass find a count it can never match and
        // ask for another pass without end.
        std::erase_if(m_arriving, [&](const std::string& path) {
            return std::none_of(again.begin(), again.end(),
                                [&](const std::string& entry) { return documents + "/" + entry == path; });
        });
        if (recorded + m_arriving.size() + skipped == again.size() && again.size() == entries.size()) {
            m_arriving.clear();
            Ask(true);
        } else {
            Ask(false);
        }
    }

    void WaitForCopy(const std::string& path)
    {
        for (;;) {
            const int64_t size = SharedFileSize(path);
            if (size == 0)
                pf::SleepFor(kGrowthStep);
            pf::SleepFor(kGrowthStep);
            if (SharedFileSize(path) <= size)
                break;
        }
        --uploadCount;
    }

    // Passes started and not yet ended.
    void Started()
    {
        const std::lock_guard<std::mutex> hold(m_runningGuard);
        ++m_running;
    }
    void Ended()
    {
        const std::lock_guard<std::mutex> hold(m_runningGuard);
        --m_running;
    }
    int Running()
    {
        const std::lock_guard<std::mutex> hold(m_runningGuard);
        return m_running;
    }

private:
    std::mutex m_callsGuard;
    BookSrcData::SharingCalls m_calls;
    std::mutex m_passGuard;
    std::vector<std::string> m_arriving;
    std::mutex m_runningGuard;
    int m_running = 0;
};

std::shared_ptr<CSharingSync> BookSrcData::Sync()
{
    if (!m_sync)
        m_sync = std::make_shared<CSharingSync>();
    return m_sync;
}

void BookSrcData::setSharingCalls(SharingCalls calls) { Sync()->SetCalls(std::move(calls)); }

bool BookSrcData::startSharingPass()
{
    const std::shared_ptr<CSharingSync> sync = Sync();
    if (sync->uploading)
        return false;
    // Set here, on the main thread, before the pass starts: a change
    // reported meanwhile starts no second pass.
    sync->uploading = true;
    sync->Started();
    std::shared_ptr<BookDatabase> database = m_database;
    pf::DetachThread([sync, database] {
        sync->Pass(database);
        sync->Ended();
    });
    return true;
}

void BookSrcData::importBookFromiTunesCompleted() { Sync()->Pass(m_database); }

bool BookSrcData::scanDeleteBooksByiTunes() { return m_database && Sync()->RemovalCheck(*m_database); }

void BookSrcData::scanUploadBooksByiTunes()
{
    if (m_database)
        Sync()->ArrivalCheck(*m_database);
}

void BookSrcData::checkBookUploadStatus(const std::string& path) { Sync()->WaitForCopy(path); }

bool BookSrcData::isUploadingByiTunes() const { return m_sync && m_sync->uploading; }

void BookSrcData::setIsUploadingByiTunes(bool on) { Sync()->uploading = on; }

int BookSrcData::iTunesUploadFilesCount() const { return m_sync ? m_sync->uploadCount.load() : 0; }

void BookSrcData::setITunesUploadFilesCount(int count) { Sync()->uploadCount = count; }

int BookSrcData::sharingPassesRunning() const { return m_sync ? m_sync->Running() : 0; }
