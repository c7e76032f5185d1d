/*
 * Wraps POSIX file calls for wide paths, converting each path to its narrow form first and failing
 * early when there is none. Temporary files are made by building a candidate name and creating it
 * exclusively, repeating while names are taken. A folder tree is emptied through open descriptors,
 * one level at a time, before the folder itself is removed. Replacing a file depends on order:
 * data to disk, then the rename, then the folder entry. The read and write loops at the end work
 * on descriptors that stay the caller's.
 */
#include "Engine/Base/FileSystem.h"

#include "Engine/Base/Charset.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const wchar_t* const kTempDirectory = L"/tmp";
// Must match the text above: copies take this many characters plus the terminator, 5 in all.
constexpr int kTempDirectoryLength = 4;
constexpr int kCreateTempAttempts = 100;

// Atomic, so threads building names within the same second still get different numbers.
std::atomic<long> g_tempNameCounter{0};

// The narrow form of a path for the platform's file functions; null for a
// null, empty or unconvertible path.
std::unique_ptr<char[]> NarrowPath(const wchar_t* path)
{
    if (path == nullptr || path[0] == 0)
        return nullptr;
    std::unique_ptr<char[]> narrow(WideToNarrowPath(path, kCodePageLocale));
    if (narrow == nullptr || narrow[0] == 0)
        return nullptr;
    return narrow;
}

// One folder on the way down: its descriptor, its name in the folder above
// and the subfolders still to empty.
struct OpenFolder {
    int fd;
    std::string name;
    std::vector<std::string> subfolders;
};

// Removes everything in the folder but its subfolders, which it lists in
// folder.subfolders. The folder's descriptor stays open.
void RemoveFilesOf(OpenFolder& folder)
{
    // closedir closes the descriptor its stream was opened on, so the listing runs on a duplicate
    // and folder.fd stays usable for the walk.
    const int listFd = fcntl(folder.fd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
        if (listFd >= 0)
            close(listFd);
        return;
    }
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st {};
        // Without following links, a link to a folder is seen as a link and unlinked below,
        // leaving the folder it points to untouched.
        if (fstatat(folder.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // A name that cannot be stored for lack of memory is passed over. Its folder then
            // stays, and so do the folders above it, because they are not empty.
            try {
                folder.subfolders.emplace_back(name);
            } catch (...) {
            }
        } else {
            unlinkat(folder.fd, name, 0);
        }
    }
    closedir(dir);
}

// Empties the folder open at dirFd and closes it. The walk keeps its own
// list of open folders instead of recursing: an extracted archive may nest
// folders deeper than any stack allows.
void RemoveContents(int dirFd)
{
    std::vector<OpenFolder> path;
    try {
        path.push_back(OpenFolder{dirFd, std::string(), {}});
    } catch (...) {
        close(dirFd);
        return;
    }
    RemoveFilesOf(path.back());
    while (!path.empty()) {
        // This reference is good until path next grows or shrinks; the push_back below may move
        // the elements, so top is not used after it.
        OpenFolder& top = path.back();
        if (top.subfolders.empty()) {
            // Emptied: close it and remove it from the folder above.
            close(top.fd);
            // The name is taken out before pop_back destroys its entry, as it is still needed to
            // remove the folder from its parent. For a holding b, b is closed and popped, then
            // removed through a's descriptor.
            const std::string name = std::move(top.name);
            path.pop_back();
            if (!path.empty())
                unlinkat(path.back().fd, name.c_str(), AT_REMOVEDIR);
            continue;
        }
        std::string name = std::move(top.subfolders.back());
        top.subfolders.pop_back();
        // O_NOFOLLOW: a folder swapped for a link meanwhile is not entered.
        const int child = openat(top.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            // Removal without opening works for an empty folder, for instance one that may not be
            // read; otherwise it fails and the folder stays.
            unlinkat(top.fd, name.c_str(), AT_REMOVEDIR);
            continue;
        }
        try {
            path.push_back(OpenFolder{child, std::move(name), {}});
        } catch (...) {
            close(child);
            continue;
        }
        RemoveFilesOf(path.back());
    }
}

} // namespace

int GetTempDirectory(int size, wchar_t* buffer)
{
    if (buffer == nullptr || size < 1)
        return 0;
    if (size < kTempDirectoryLength + 1) {
        buffer[0] = 0;
        return 0;
    }
    std::wmemcpy(buffer, kTempDirectory, kTempDirectoryLength + 1);
    return kTempDirectoryLength;
}

int MakeTempFileName(int size, wchar_t* buffer, const wchar_t* folder, const wchar_t* prefix)
{
    if (size <= 1 || buffer == nullptr || folder == nullptr || prefix == nullptr || folder[0] == 0)
        return 0;
    // Zeroing the whole buffer supplies the terminator, since the copy below takes at most size -
    // 1 characters and adds none.
    std::wmemset(buffer, 0, static_cast<size_t>(size));
    std::wstring name = folder;
    if (name.back() != L'/')
        name += L'/';
    name += prefix;
    const long counter = g_tempNameCounter.fetch_add(1) + 1;
    wchar_t stamp[48];
    std::swprintf(stamp, 48, L"%ld-%ld", static_cast<long>(std::time(nullptr)), counter);
    name += stamp;
    const size_t length = std::min(name.size(), static_cast<size_t>(size) - 1);
    std::wmemcpy(buffer, name.data(), length);
    return static_cast<int>(length);
}

int CreateTempFile(int size, wchar_t* buffer, const wchar_t* folder, const wchar_t* prefix)
{
    for (int attempt = 0; attempt < kCreateTempAttempts; ++attempt) {
        const int length = MakeTempFileName(size, buffer, folder, prefix);
        if (length == 0)
            return 0;
        const int made = CreateNewFile(buffer);
        if (made == 0)
            return length;
        // Another name helps just when this one was taken; a missing folder or denied access would
        // fail again.
        if (made != EEXIST)
            break;
    }
    // Leaves no name behind that the caller could mistake for a created file.
    if (buffer != nullptr && size > 0)
        buffer[0] = 0;
    return 0;
}

int CreateNewFile(const wchar_t* path)
{
    auto narrow = NarrowPath(path);
    if (narrow == nullptr)
        return EINVAL;
    const int fd = open(narrow.get(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}

bool FileExists(const wchar_t* path)
{
    auto narrow = NarrowPath(path);
    return narrow != nullptr && access(narrow.get(), F_OK) == 0;
}

int64_t GetFileLength(const wchar_t* path)
{
    auto narrow = NarrowPath(path);
    struct stat st {};
    if (narrow == nullptr || stat(narrow.get(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool MakeDirectory(const wchar_t* path)
{
    auto narrow = NarrowPath(path);
    return narrow != nullptr && mkdir(narrow.get(), 0775) == 0;
}

bool RemoveFile(const wchar_t* path)
{
    auto narrow = NarrowPath(path);
    // On POSIX, std::remove deletes an empty folder as well as a file.
    return narrow != nullptr && std::remove(narrow.get()) == 0;
}

bool RemoveDirectoryTree(const wchar_t* path)
{
    auto narrow = NarrowPath(path);
    if (narrow == nullptr)
        return false;
    // Working through descriptors (openat/unlinkat) instead of changing the
    // current directory: other threads resolve relative paths against it.
    const int fd = open(narrow.get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    RemoveContents(fd);
    // The walk reports no failures of its own. Anything it left behind keeps the folder non-empty,
    // so this rmdir fails and the result covers the whole tree.
    return rmdir(narrow.get()) == 0;
}

bool ReplaceFile(const wchar_t* source, const wchar_t* target)
{
    auto from = NarrowPath(source);
    auto to = NarrowPath(target);
    if (from == nullptr || to == nullptr)
        return false;
    const int fd = open(from.get(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    // Permissions are set before the rename, so the new file does not appear under the target's
    // name with the source's bits.
    if (stat(to.get(), &st) == 0)
        fchmod(fd, st.st_mode & 07777);
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on a file whose content was not yet written.
    const bool synced = fsync(fd) == 0;
    close(fd);
    if (!synced || rename(from.get(), to.get()) != 0)
        return false;
    // The rename itself lasts only once the folder holding it is on disk.
    std::string folder(to.get());
    const size_t slash = folder.rfind('/');
    // The folder part of the target: "a.txt" gives ".", "/a.txt" gives "/", and "/x/a.txt" gives
    // "/x".
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

int ReadFully(int fd, void* buffer, size_t count, size_t* got)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    int result = 0;
    while (done < count) {
        const ssize_t n = read(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            result = errno;
        // End of file is not an error: asked for 10 bytes with 4 left, the result is 0 and *got is
        // 4, so callers compare *got with count.
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (got != nullptr)
        *got = done;
    return result;
}

int WriteFully(int fd, const void* bytes, size_t count)
{
    const auto* from = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        const ssize_t n = write(fd, from, count);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no errno and could repeat forever, so it ends the loop
        // as EIO.
        if (n <= 0)
            return n < 0 ? errno : EIO;
        from += n;
        count -= static_cast<size_t>(n);
    }
    return 0;
}
