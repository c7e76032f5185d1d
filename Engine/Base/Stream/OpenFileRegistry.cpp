#include "Engine/Base/Stream/OpenFileRegistry.h"

#include <sys/stat.h>

#include <memory>

#include "Engine/Base/Charset.h"
#include "Engine/Base/LockedFile.h"

namespace {

// Whether the open handle still shows the file that the path names: a file
// renamed over the path (a book saved through a file beside it) leaves
// handles on the old one, which must not serve a new open of the path.
bool StillAtPath(std::FILE* file, const CWideString& path)
{
    std::unique_ptr<char[]> narrow(WideToNarrowPath(path.GetString(), kCodePageLocale));
    struct stat open {};
    struct stat named {};
    return narrow != nullptr && fstat(fileno(file), &open) == 0 && stat(narrow.get(), &named) == 0
        && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Closes the registry's handles when the process ends. The registry itself
// is never destroyed, so a stream released later still finds it in order.
struct ExitCloser {
    ~ExitCloser() { OpenFileRegistry::Instance().CloseAll(); }
};

} // namespace

OpenFileRegistry& OpenFileRegistry::Instance()
{
    static OpenFileRegistry* registry = new OpenFileRegistry();
    static ExitCloser closer;
    return *registry;
}

OpenFileRegistry::OpenFileRegistry()
{
    CRWLock::Create(&m_lock);
}

void OpenFileRegistry::CloseRecord(const Record& record)
{
    CloseLockedFile(record.file, record.noLock);
}

std::FILE* OpenFileRegistry::Acquire(const CWideString& path, int mode, bool noLock)
{
    if (path.IsEmpty())
        return nullptr;
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    try {
        PathEntry& entry = m_paths[path];
        if (mode == kLockedFileRead) {
            for (size_t i = entry.pool.size(); i-- > 0;) {
                if (entry.pool[i].noLock != noLock)
                    continue;
                const Record record = entry.pool[i];
                entry.pool.erase(entry.pool.begin() + static_cast<std::ptrdiff_t>(i));
                if (!StillAtPath(record.file, path)) {
                    CloseRecord(record);
                    continue;
                }
                entry.active.emplace(record.file, record);
                return record.file;
            }
        }
        std::FILE* file = OpenLockedFile(path.GetString(), mode, noLock);
        if (file == nullptr)
            return nullptr;
        try {
            entry.active.emplace(file, Record{file, noLock, mode});
        } catch (...) {
            CloseLockedFile(file, noLock);
            return nullptr;
        }
        return file;
    } catch (...) {
        return nullptr;
    }
}

void OpenFileRegistry::Release(const CWideString& path, std::FILE* file)
{
    if (file == nullptr || path.IsEmpty())
        return;
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    auto pathIt = m_paths.find(path);
    if (pathIt == m_paths.end())
        return;
    PathEntry& entry = pathIt->second;
    auto it = entry.active.find(file);
    if (it == entry.active.end())
        return;
    const Record record = it->second;
    entry.active.erase(it);

    bool pooled = false;
    if (record.mode == kLockedFileRead && !record.stale && entry.pool.size() < kPoolLimit && !entry.active.empty()) {
        try {
            entry.pool.push_back(record);
            pooled = true;
        } catch (...) {
        }
    }
    if (!pooled)
        CloseRecord(record);
    if (entry.active.empty()) {
        for (const Record& idle : entry.pool)
            CloseRecord(idle);
        entry.pool.clear();
    }
}

void OpenFileRegistry::Invalidate(const CWideString& path)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    auto it = m_paths.find(path);
    if (it == m_paths.end())
        return;
    for (const Record& idle : it->second.pool)
        CloseRecord(idle);
    it->second.pool.clear();
    for (auto& [file, record] : it->second.active)
        record.stale = true;
}

void OpenFileRegistry::GetHandleCounts(const CWideString& path, size_t* active, size_t* idle)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    auto it = m_paths.find(path);
    if (active != nullptr)
        *active = it == m_paths.end() ? 0 : it->second.active.size();
    if (idle != nullptr)
        *idle = it == m_paths.end() ? 0 : it->second.pool.size();
}

void OpenFileRegistry::CloseAll()
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    for (auto& [path, entry] : m_paths) {
        for (const auto& [file, record] : entry.active)
            CloseRecord(record);
        for (const Record& idle : entry.pool)
            CloseRecord(idle);
        entry.active.clear();
        entry.pool.clear();
    }
}
