/*
 * Carries out file-system work through POSIX calls, turning a failed call into a result code plus
 * the system's text. Copying, removing and enumerating are recursive walks that get their names
 * from List, which sorts them and closes the folder before the walk goes deeper, so a deep tree
 * does not pile up open folders. The walks look at entries with lstat, so a link is handled as a
 * link. Copy and Move check that the target is absent before they start.
 */
#include "Platform/Foundation/FileManager.h"

#include "Engine/Base/FileSystem.h"
#include "Platform/Foundation/FoundationResult.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace pf {

namespace {

// The default code is errno as it stands at the call, so a caller that does other system work
// first must save errno and pass it in.
int Failed(std::string* error, const std::string& what, int code = errno)
{
    if (error)
        *error = what + ": " + std::strerror(code);
    return kIOError;
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Copies in blocks of up to 64 KiB into a file it creates itself, and unlinks that file again on
// any error after its creation.
int CopyFileContent(const std::string& from, const std::string& to, mode_t mode, std::string* error)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return Failed(error, from);
    // O_EXCL makes the open fail on an existing target, so the unlink below cannot hit a file that
    // was there before. The mask drops the file type bits: 0100644 becomes 0644, which the
    // process's umask may narrow further.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (out < 0) {
        // close may change errno, so the reason for the failed open is kept first.
        const int code = errno;
        ::close(in);
        return Failed(error, to, code);
    }
    char buffer[65536];
    int result = kOk;
    for (;;) {
        size_t got = 0;
        if (const int code = ReadFully(in, buffer, sizeof buffer, &got); code != 0) {
            result = Failed(error, from, code);
            break;
        }
        if (got == 0)
            break;
        if (const int code = WriteFully(out, buffer, got); code != 0) {
            result = Failed(error, to, code);
            break;
        }
    }
    ::close(in);
    // A write error can surface as late as close, so its result counts too, unless an earlier
    // error is already recorded.
    if (::close(out) != 0 && result == kOk)
        result = Failed(error, to);
    if (result != kOk)
        ::unlink(to.c_str());
    return result;
}

int CopyTree(const std::string& from, const std::string& to, std::string* error)
{
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0)
        return Failed(error, from);
    if (S_ISLNK(st.st_mode)) {
        // Some file systems report a link size of 0, hence the 4096 fallback. readlink adds no
        // terminator, so the text is cut to the length it returns.
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
        if (n < 0)
            return Failed(error, from);
        target.resize(static_cast<size_t>(n));
        return ::symlink(target.c_str(), to.c_str()) == 0 ? kOk : Failed(error, to);
    }
    if (S_ISREG(st.st_mode))
        return CopyFileContent(from, to, st.st_mode, error);
    // Pipes, sockets and devices are refused, which fails the whole copy.
    if (!S_ISDIR(st.st_mode))
        return Failed(error, from, ENOTSUP);
    if (::mkdir(to.c_str(), st.st_mode & 07777) != 0)
        return Failed(error, to);
    std::vector<std::string> names;
    if (const int r = CFileManager::List(from, names, error); r != kOk)
        return r;
    for (const std::string& name : names) {
        if (const int r = CopyTree(Join(from, name), Join(to, name), error); r != kOk)
            return r;
    }
    return kOk;
}

// Works from the bottom up, since rmdir takes only an empty folder. The first failure ends the
// walk, and entries removed before it stay removed.
int RemoveTree(const std::string& path, std::string* error)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return Failed(error, path);
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        if (const int r = CFileManager::List(path, names, error); r != kOk)
            return r;
        for (const std::string& name : names) {
            if (const int r = RemoveTree(Join(path, name), error); r != kOk)
                return r;
        }
        return ::rmdir(path.c_str()) == 0 ? kOk : Failed(error, path);
    }
    return ::unlink(path.c_str()) == 0 ? kOk : Failed(error, path);
}

// Appends to paths in parent-first order: for a folder a holding b it adds "a", then calls itself
// with relative "a" and adds "a/b". An entry whose lstat fails stays listed but is not entered.
int Walk(const std::string& root, const std::string& relative, std::vector<std::string>& paths, int depth,
         std::string* error)
{
    // Deeper than any real container; stops a loop of bind mounts.
    if (depth > 256)
        return Failed(error, root, ELOOP);
    std::vector<std::string> names;
    if (const int r = CFileManager::List(relative.empty() ? root : Join(root, relative), names, error); r != kOk)
        return r;
    for (const std::string& name : names) {
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        paths.push_back(rel);
        struct stat st {};
        // lstat: a link to a folder is listed, never entered.
        if (::lstat(Join(root, rel).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (const int r = Walk(root, rel, paths, depth + 1, error); r != kOk)
                return r;
        }
    }
    return kOk;
}

} // namespace

// Uses stat, which follows links, so a link whose target is gone counts as missing here, while
// Move and Copy still see it as an occupied target.
bool CFileManager::Exists(const std::string& path, bool* isFolder)
{
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (isFolder)
        *isFolder = exists && S_ISDIR(st.st_mode);
    return exists;
}

int CFileManager::MakeFolder(const std::string& path, bool withParents, std::string* error)
{
    if (path.empty())
        return Failed(error, path, ENOENT);
    if (!withParents)
        return ::mkdir(path.c_str(), 0755) == 0 ? kOk : Failed(error, path);
    // Makes every prefix that ends before a slash, then the whole path: "/a/b" gives "/a" and
    // "/a/b". Starting at 1 skips the empty prefix before a leading slash.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/')
            continue;
        const std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return Failed(error, part);
    }
    bool isFolder = false;
    // EEXIST was let through above and may have meant a plain file, so the final path is checked
    // to be a folder.
    return Exists(path, &isFolder) && isFolder ? kOk : Failed(error, path, ENOTDIR);
}

int CFileManager::Remove(const std::string& path, std::string* error) { return RemoveTree(path, error); }

int CFileManager::Move(const std::string& from, const std::string& to, std::string* error)
{
    struct stat st {};
    // rename would silently replace an existing file, so an occupied target is refused first.
    // rename also fails across file systems; nothing here falls back to copying.
    if (::lstat(to.c_str(), &st) == 0)
        return Failed(error, to, EEXIST);
    return ::rename(from.c_str(), to.c_str()) == 0 ? kOk : Failed(error, from);
}

int CFileManager::Copy(const std::string& from, const std::string& to, std::string* error)
{
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0)
        return Failed(error, to, EEXIST);
    const int r = CopyTree(from, to, error);
    // The target was absent at the check above, so what stands there after a failure is a partial
    // copy. Passing nullptr leaves *error describing the copy's failure, not the cleanup's.
    if (r != kOk && ::lstat(to.c_str(), &st) == 0)
        RemoveTree(to, nullptr);
    return r;
}

int CFileManager::List(const std::string& folder, std::vector<std::string>& names, std::string* error)
{
    names.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return Failed(error, folder);
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return kOk;
}

int CFileManager::Enumerate(const std::string& folder, std::vector<std::string>& paths, std::string* error)
{
    paths.clear();
    return Walk(folder, std::string(), paths, 0, error);
}

int CFileManager::Attributes(const std::string& path, CFileAttributes& out, std::string* error)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return Failed(error, path);
    // Must be set before the second stat, which overwrites st with the target's facts; size, time
    // and isFolder then describe the target.
    out.isLink = S_ISLNK(st.st_mode);
    if (out.isLink)
        ::stat(path.c_str(), &st); // what the link points to, when it does
    out.isFolder = S_ISDIR(st.st_mode);
    out.size = static_cast<int64_t>(st.st_size);
    out.modified = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
    return kOk;
}

bool CFileManager::IsDeletable(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    // Removing an entry needs write and search permission on its parent, not on the entry. The
    // parent of "a" is ".", of "/a" is "/", and of "/x/a" is "/x".
    const size_t slash = path.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    return ::access(parent.c_str(), W_OK | X_OK) == 0;
}

int CFileManager::SetExcludedFromBackup(const std::string& path, bool excluded)
{
    int r;
    if (excluded)
        r = ::setxattr(path.c_str(), kExcludeFromBackupAttribute, "1", 1, 0);
    else
        r = ::removexattr(path.c_str(), kExcludeFromBackupAttribute);
    // Taking away a mark that is not there (ENODATA) already leaves the wanted state, so it counts
    // as success.
    if (r == 0 || errno == ENOTSUP || (!excluded && errno == ENODATA))
        return kOk;
    return kIOError;
}

bool CFileManager::IsExcludedFromBackup(const std::string& path)
{
    char value[4];
    return ::getxattr(path.c_str(), kExcludeFromBackupAttribute, value, sizeof value) > 0;
}

} // namespace pf
