// The few file-system operations the engine needs, on wide paths. Paths are
// handed to the platform in the locale's code set; null, empty and
// unconvertible paths report failure without touching the file system.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies the engine's temporary folder ("/tmp") into buffer and returns its
// length; 0 (and "" when size allows) when size is below 5, the room that
// text and its terminator need, or buffer is null.
int GetTempDirectory(int size, wchar_t* buffer);

// Builds folder + "/" (unless folder ends with one) + prefix + "<seconds>-<n>"
// with n a process-wide counter, cut to size - 1 characters. Returns the
// length; 0 (nothing built) when size is 1 or less, an argument is null or the
// folder is empty. The name is only a name: create the file with
// CreateTempFile when it must not exist yet.
int MakeTempFileName(int size, wchar_t* buffer, const wchar_t* folder, const wchar_t* prefix);

// MakeTempFileName, then creates the file exclusively (it must not exist, a
// symbolic link in its place counts as existing), readable and writable by the
// owner only; a taken name is retried with the next counter value. Returns the
// name's length with the empty file created, or 0 when no file could be made.
int CreateTempFile(int size, wchar_t* buffer, const wchar_t* folder, const wchar_t* prefix);
// Creates the empty file exclusively, as CreateTempFile does: 0, or the
// errno of the failure (EEXIST for a taken name, EINVAL for a path that has
// no platform form).
int CreateNewFile(const wchar_t* path);

bool FileExists(const wchar_t* path);
// The size from stat; -1 for a missing or unexaminable path.
int64_t GetFileLength(const wchar_t* path);
// Creates one folder, permissions 0775.
bool MakeDirectory(const wchar_t* path);
bool RemoveFile(const wchar_t* path);
// Removes the folder with everything in it; symbolic links inside are removed,
// not followed. True when the folder itself was removed. The process's current
// directory is never changed.
bool RemoveDirectoryTree(const wchar_t* path);
// Puts a finished file in the place of another on the same file system:
// writes source's data to the disk, gives it target's permission bits when
// target exists, renames it over target and writes the folder entry to the
// disk. Either target keeps its old content or it has the new one, whenever
// the process or the machine stops. False (source left in place) on failure.
bool ReplaceFile(const wchar_t* source, const wchar_t* target);

// Reads from an open descriptor at its offset until count bytes are in or
// the file ends, past interrupted and short reads. 0, or the errno of the
// read that failed; *got holds the bytes read either way.
int ReadFully(int fd, void* buffer, size_t count, size_t* got);
// Writes all count bytes at the descriptor's offset, past interrupted and
// short writes. 0, or the errno of the write that failed (EIO for one that
// took nothing).
int WriteFully(int fd, const void* bytes, size_t count);
