#include "Engine/Base/LockedFile.h"

#include "Engine/Base/Charset.h"

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct ModeInfo {
    int openFlags;
    const char* text;
    bool truncate;
};

// The truncating modes are opened without O_TRUNC: emptying a file before its
// lock is won would wipe a file that another process holds.
const ModeInfo kModes[] = {
    {O_RDONLY, "rb", false}, {O_WRONLY | O_CREAT, "wb", true}, {O_WRONLY | O_CREAT | O_APPEND, "ab", false},
    {O_RDWR, "r+b", false},  {O_RDWR | O_CREAT, "w+b", true},
};

bool SetWholeFileLock(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return fcntl(fd, F_SETLK, &lock) == 0;
}

} // namespace

std::FILE* OpenLockedFile(const wchar_t* path, int mode, bool noLock)
{
    if (path == nullptr || path[0] == 0 || mode < kLockedFileRead || mode > kLockedFileReadWrite)
        return nullptr;
    std::unique_ptr<char[]> narrow(WideToNarrowPath(path, kCodePageLocale));
    if (narrow == nullptr || narrow[0] == 0)
        return nullptr;

    const ModeInfo& info = kModes[mode - 1];
    const int fd = open(narrow.get(), info.openFlags | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    if (!noLock && !SetWholeFileLock(fd, mode == kLockedFileRead ? F_RDLCK : F_WRLCK)) {
        close(fd);
        return nullptr;
    }
    if (info.truncate && ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, info.text);
    if (file == nullptr)
        close(fd);
    return file;
}

void CloseLockedFile(std::FILE* file, bool noUnlock)
{
    if (file == nullptr)
        return;
    if (!noUnlock) {
        // Buffered output must reach the file while the lock still guards it.
        std::fflush(file);
        SetWholeFileLock(fileno(file), F_UNLCK);
    }
    std::fclose(file);
}
