#include "Platform/Foundation/AtomicFile.h"

#include "Engine/Base/FileSystem.h"
#include "Platform/Foundation/FileNames.h"
#include "Platform/Foundation/FoundationResult.h"
#include "Platform/Foundation/Text.h"

#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {

namespace {

constexpr int kLinkAttempts = 16;
// Room left in a temporary file's name for the dots and the stamp.
constexpr size_t kMaxTempNameBase = kMaxFileNameBytes - 40;

// The bytes in a file of folder that has no name while they are written,
// then linked under a fresh temporary name beside the target: a process
// killed in the middle leaves nothing behind. The name, or empty when the
// file system offers no such file (the caller writes a named one then).
std::string WriteUnnamed(const std::string& folder, const std::wstring& wideFolder, const std::wstring& prefix,
                         std::string_view bytes)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    std::string linked;
    // Synced before it has a name, so the named file stands only for the
    // moment between the link and the rename.
    if (WriteFully(fd, bytes.data(), bytes.size()) == 0 && ::fsync(fd) == 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        wchar_t temp[4096];
        for (int attempt = 0; attempt < kLinkAttempts; ++attempt) {
            if (MakeTempFileName(static_cast<int>(std::size(temp)), temp, wideFolder.c_str(), prefix.c_str()) == 0)
                break;
            const std::string name = ToUTF8(FromWide(temp));
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                linked = name;
                break;
            }
            if (errno != EEXIST)
                break;
        }
    }
    if (::close(fd) != 0 && !linked.empty()) {
        ::unlink(linked.c_str());
        linked.clear();
    }
    return linked;
}

} // namespace

int WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    if (path.empty() || path.back() == '/')
        return kInvalidArgument;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::wstring wideFolder = ToWide(FromUTF8(folder));
    // Cut so the decorated name stays within the limit for a file whose
    // own name nearly reaches it.
    const std::wstring prefix = ToWide(FromUTF8("." + CutUTF8(name, kMaxTempNameBase) + "."));
    const std::wstring widePath = ToWide(FromUTF8(path));
    const std::string unnamed = WriteUnnamed(folder, wideFolder, prefix, bytes);
    if (!unnamed.empty()) {
        if (ReplaceFile(ToWide(FromUTF8(unnamed)).c_str(), widePath.c_str()))
            return kOk;
        ::unlink(unnamed.c_str());
        return kIOError;
    }
    wchar_t temp[4096];
    if (CreateTempFile(static_cast<int>(std::size(temp)), temp, wideFolder.c_str(), prefix.c_str()) == 0)
        return kIOError;
    const std::string tempPath = ToUTF8(FromWide(temp));
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    bool ok = fd >= 0 && WriteFully(fd, bytes.data(), bytes.size()) == 0;
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    if (ok && ReplaceFile(temp, widePath.c_str()))
        return kOk;
    ::unlink(tempPath.c_str());
    return kIOError;
}

int ReadWholeFile(const std::string& path, size_t maxSize, std::string& out)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? kNotFound : kIOError;
    struct stat st {};
    int result = kOk;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = kIOError;
    } else if (static_cast<uint64_t>(st.st_size) > maxSize) {
        result = kTooLarge;
    } else {
        out.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        if (ReadFully(fd, out.data(), out.size(), &done) != 0)
            result = kIOError;
        // A file that shrank while read yields what was there.
        out.resize(done);
    }
    ::close(fd);
    if (result != kOk)
        out.clear();
    return result;
}

} // namespace pf
