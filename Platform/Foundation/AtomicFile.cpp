#include "Platform/Foundation/AtomicFile.h"

#include "Engine/Base/FileSystem.h"
#include "Platform/Foundation/FoundationResult.h"
#include "Platform/Foundation/Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {

int WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    if (path.empty() || path.back() == '/')
        return kInvalidArgument;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::wstring wideFolder = ToWide(FromUTF8(folder));
    const std::wstring prefix = ToWide(FromUTF8("." + name + "."));
    wchar_t temp[4096];
    if (CreateTempFile(static_cast<int>(std::size(temp)), temp, wideFolder.c_str(), prefix.c_str()) == 0)
        return kIOError;
    const std::string tempPath = ToUTF8(FromWide(temp));
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    bool ok = fd >= 0 && WriteFully(fd, bytes.data(), bytes.size()) == 0;
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    const std::wstring widePath = ToWide(FromUTF8(path));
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
