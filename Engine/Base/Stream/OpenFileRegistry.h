// The process-wide table of open file handles behind the file streams. Files
// are opened with the whole-file lock of OpenLockedFile; a few idle read-only
// handles of a path are kept for reuse while the path is still open elsewhere,
// so streams reopened on a file that stays open (archive entries read through
// clones of the archive stream) need not open and lock it again.
#pragma once

#include <cstdio>
#include <map>
#include <vector>

#include "Engine/Base/RWLock.h"
#include "Engine/Base/WideString.h"

class OpenFileRegistry {
public:
    static constexpr size_t kPoolLimit = 3; // idle read-only handles per path

    // The one registry of the process.
    static OpenFileRegistry& Instance();

    // A handle on the path opened with the mode (1 to 5) and, unless noLock,
    // the whole-file lock; null when it cannot be had. A read-only request
    // reuses an idle handle opened with the same lock choice.
    std::FILE* Acquire(const CWideString& path, int mode, bool noLock);
    // Gives a handle back. Read-only handles go idle while the pool has room;
    // the others are closed. When the path has no active handle left, its
    // idle handles are closed too. Unknown paths and handles are ignored.
    void Release(const CWideString& path, std::FILE* file);

    // The file at the path was replaced (a new file renamed over it): its
    // idle handles are closed, and its active ones, which still show the old
    // file, are closed instead of pooled when they come back.
    void Invalidate(const CWideString& path);

    // Diagnostics: the path's active and idle handle counts.
    void GetHandleCounts(const CWideString& path, size_t* active, size_t* idle);

    // Closes every handle (at process exit); the registry stays usable.
    void CloseAll();

private:
    OpenFileRegistry();
    ~OpenFileRegistry() = delete;

    struct Record {
        std::FILE* file;
        bool noLock;
        int mode;
        bool stale = false; // the path names another file now
    };
    struct PathEntry {
        std::map<std::FILE*, Record> active;
        std::vector<Record> pool;
    };

    static void CloseRecord(const Record& record);

    std::map<CWideString, PathEntry, CWideStringLess> m_paths;
    CRWLock m_lock;
};
