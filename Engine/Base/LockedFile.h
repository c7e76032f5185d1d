// Files opened under an advisory whole-file lock (fcntl record locks). The
// locks exclude other holders of such locks, not the same process's other
// handles on the file. Taking a lock never blocks.
#pragma once

#include <cstdio>

// Open modes, as the stream library numbers them.
constexpr int kLockedFileRead = 1;      // "rb"
constexpr int kLockedFileWrite = 2;     // "wb"
constexpr int kLockedFileAppend = 3;    // "ab"
constexpr int kLockedFileUpdate = 4;    // "r+b"
constexpr int kLockedFileReadWrite = 5; // "w+b"

// Opens path with the mode and, unless noLock, takes a read lock (mode 1) or a
// write lock (the other modes) on the whole file. When the lock is held
// elsewhere the file is closed and null returned, its content untouched: the
// truncating modes empty the file only once the lock is ours. Null also for a
// null or empty path, a mode outside 1 to 5, or a failed open.
std::FILE* OpenLockedFile(const wchar_t* path, int mode, bool noLock);

// Releases the whole-file lock unless noUnlock, then closes the file; null is
// ignored.
void CloseLockedFile(std::FILE* file, bool noUnlock);
