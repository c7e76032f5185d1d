/*
 * Hands out file handles by path and keeps some idle read-only ones for reuse. Acquire moves a
 * matching handle from the path's pool to its active table or opens a new one; Release pools or
 * closes it. When the last active handle goes, the pool is emptied, so idle handles do not hold a
 * file open by themselves. One read-write lock guards the whole table in every public operation.
 */
#include "Engine/Base/Stream/OpenFileRegistry.h"

#include "Engine/Base/LockedFile.h"

namespace {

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

OpenFileRegistry::OpenFileRegistry() { CRWLock::Create(&m_lock); }

void OpenFileRegistry::CloseRecord(const Record& record) { CloseLockedFile(record.file, record.noLock); }

std::FILE* OpenFileRegistry::Acquire(const CWideString& path, int mode, bool noLock)
{
    if (path.IsEmpty())
        return nullptr;
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    try {
        // Creates the path's entry on first use. It stays when the open fails and simply counts no
        // handles.
        PathEntry& entry = m_paths[path];
        if (mode == kLockedFileRead) {
            for (auto it = entry.pool.rbegin(); it != entry.pool.rend(); ++it) {
                if (it->noLock != noLock)
                    continue;
                // Copied first, because erasing destroys the pooled element.
                const Record record = *it;
                // A reverse iterator's base is one element further on, so the next one's base
                // points at the element found.
                entry.pool.erase(std::next(it).base());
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
            // A handle missing from the active table would be ignored by Release and stay open, so
            // it is closed here.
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
    // A handle given back twice is not found the second time and is not closed again.
    auto it = entry.active.find(file);
    if (it == entry.active.end())
        return;
    const Record record = it->second;
    entry.active.erase(it);

    bool pooled = false;
    // The handle has already left the active table, so the last one of a path is never pooled.
    // With three idle handles, a fourth is closed.
    if (record.mode == kLockedFileRead && !record.stale && entry.pool.size() < kPoolLimit && !entry.active.empty()) {
        try {
            entry.pool.push_back(record);
            // Set only after the insertion; if that throws, the handle is closed below.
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
    // Active handles are still in use by their holders, so they are only marked, and Release
    // closes them.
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
        // Once the tables are empty, a stream released later finds no record, and its handle is
        // not closed twice.
        entry.active.clear();
        entry.pool.clear();
    }
}
