/*
 * Keeps property lists private to the user: a read creates an empty file where none exists or
 * parses the one found within size and depth limits, and a write encodes in memory before it
 * touches the file.
 */
#include "Classes/Settings/SettingFiles.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FoundationResult.h"
#include "Platform/Foundation/PlistCodec.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kPrivateMode = 0600;
// The files hold two levels of collections.
constexpr int kMaxSettingDepth = 16;

} // namespace

void MakePrivateFileWhenMissing(const std::string& path)
{
    // O_EXCL fails the open when anything, even a symbolic link, is already at the path, so an
    // existing file keeps its content and mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kPrivateMode);
    if (fd >= 0)
        ::close(fd);
}

bool ReadPrivatePlist(const std::string& path, pf::CValue& out)
{
    out = pf::CValue();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        MakePrivateFileWhenMissing(path);
        return false;
    }
    pf::CPlistLimits limits;
    limits.maxBytes = kMaxSettingFileBytes;
    limits.maxDepth = kMaxSettingDepth;
    if (pf::ReadPlistFile(path, out, limits) != 0)
        out = pf::CValue();
    return true;
}

int WritePrivatePlist(const std::string& path, const pf::CValue& value)
{
    std::string bytes;
    // Encoding comes first, so a value that cannot be encoded returns its code with the file and
    // its mode untouched.
    if (const int result = pf::WritePlist(value, bytes); result != 0)
        return result;
    // The atomic write gives the new file the old one's mode: narrow a file
    // others could read first.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ::chmod(path.c_str(), kPrivateMode);
    return pf::WriteFileAtomically(path, bytes);
}
