// File-system operations on UTF-8 paths with integer results and the
// system's error text. Folder walks never follow a symbolic link into a
// folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pf {

struct CFileAttributes {
    bool isFolder = false;
    bool isLink = false;
    int64_t size = 0;
    double modified = 0; // seconds since 1970 UTC
};

class CFileManager {
public:
    static bool Exists(const std::string& path, bool* isFolder = nullptr);
    // 0, or kIOError with the system's text in *error when given.
    static int MakeFolder(const std::string& path, bool withParents, std::string* error = nullptr);
    // Removes a file, a link (not what it points to) or a folder with its content.
    static int Remove(const std::string& path, std::string* error = nullptr);
    // Renames; the target must not exist.
    static int Move(const std::string& from, const std::string& to, std::string* error = nullptr);
    // Copies a file or a folder tree (links copied as links); the target must not exist.
    static int Copy(const std::string& from, const std::string& to, std::string* error = nullptr);
    // Names in a folder, sorted, without "." and "..".
    static int List(const std::string& folder, std::vector<std::string>& names, std::string* error = nullptr);
    // Every entry below a folder as a relative path joined with "/", folders
    // included (before their content), sorted per folder.
    static int Enumerate(const std::string& folder, std::vector<std::string>& paths, std::string* error = nullptr);
    static int Attributes(const std::string& path, CFileAttributes& out, std::string* error = nullptr);
    // True when the entry's folder lets this process remove it.
    static bool IsDeletable(const std::string& path);
    // Marks a file or folder as not to be backed up (an extended attribute);
    // a file system without such attributes is not an error.
    static int SetExcludedFromBackup(const std::string& path, bool excluded);
    static bool IsExcludedFromBackup(const std::string& path);
};

// The name of the backup-exclusion attribute.
inline constexpr const char* kExcludeFromBackupAttribute = "user.orvia.exclude-from-backup";

} // namespace pf
