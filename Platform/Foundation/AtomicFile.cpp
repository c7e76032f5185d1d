#include "Platform/Foundation/AtomicFile.h"

#include "Engine/Base/FileSystem.h"
#include "Platform/Foundation/FileNames.h"
#include "Platform/Foundation/FoundationResult.h"
#include "Platform/Foundation/Text.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pf {

namespace {

constexpr int kLinkAttempts = 16;
// Room left in a temporary file's name for the dots, the process id and the
// stamp.
constexpr size_t kMaxTempNameBase = kMaxFileNameBytes - 48;
// The boot time the system gives is whole seconds: a process's start read
// from it may be off by as much.
constexpr double kStartSlackSeconds = 2;

// The start of the digits that end text[0, end), or end when none do.
size_t DigitsBefore(std::string_view text, size_t end)
{
    size_t start = end;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
        --start;
    return start;
}

// A file of /proc, whose size the system gives as 0: read to its end.
std::string ReadSystemFile(const std::string& path, size_t maxSize)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n = 0;
    while (text.size() < maxSize && ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
        text.append(buffer, n > 0 ? size_t(n) : 0);
    ::close(fd);
    return text;
}

// When process pid began, in seconds since the epoch, and whether it has
// ended (a zombie waiting for its parent); nothing when the system does not
// say.
struct ProcessFacts {
    double start = 0;
    bool ended = false;
};
std::optional<ProcessFacts> FactsOfProcess(long pid)
{
    const std::string stat = ReadSystemFile("/proc/" + std::to_string(pid) + "/stat", 4096);
    // "PID (COMMAND) STATE ..." with the command free to hold spaces and
    // parentheses: the fields are counted from the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    ProcessFacts facts;
    unsigned long long startTicks = 0;
    // The state is the third field and the start, in clock ticks after the
    // boot, the twenty-second.
    for (int index = 3; index <= 22 && fields >> field; ++index) {
        if (index == 3)
            facts.ended = field == "Z" || field == "X";
        if (index == 22)
            startTicks = std::strtoull(field.c_str(), nullptr, 10);
    }
    if (!fields)
        return std::nullopt;
    const std::string system = ReadSystemFile("/proc/stat", size_t(1) << 20);
    const size_t boot = system.find("\nbtime ");
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (boot == std::string::npos || ticks <= 0)
        return std::nullopt;
    facts.start = std::strtod(system.c_str() + boot + 7, nullptr) + double(startTicks) / double(ticks);
    return facts;
}

// Whether the writer of a temporary file last written at written (seconds
// since the epoch) is sure to have ended: its id names no process, or a
// process that ended or began after the write.
bool WriterIsGone(long pid, double written)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return true;
    const std::optional<ProcessFacts> facts = FactsOfProcess(pid);
    return facts && (facts->ended || facts->start > written + kStartSlackSeconds);
}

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
    const std::wstring prefix =
        ToWide(FromUTF8("." + CutUTF8(name, kMaxTempNameBase) + "." + std::to_string(::getpid()) + "."));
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

long AtomicWriteWriter(std::string_view name)
{
    // ".NAME.PID.SECONDS-COUNTER", read from its end: NAME may hold dots
    // and digits of its own.
    const size_t counter = DigitsBefore(name, name.size());
    if (counter == name.size() || counter == 0 || name[counter - 1] != '-')
        return 0;
    const size_t seconds = DigitsBefore(name, counter - 1);
    if (seconds == counter - 1 || seconds == 0 || name[seconds - 1] != '.')
        return 0;
    const size_t pid = DigitsBefore(name, seconds - 1);
    if (pid == seconds - 1 || pid < 3 || name[pid - 1] != '.' || name[0] != '.')
        return 0;
    // A process id has at most ten digits; more is no name of ours.
    const std::string_view digits = name.substr(pid, seconds - 1 - pid);
    if (digits.size() > 10)
        return 0;
    const long long value = std::strtoll(std::string(digits).c_str(), nullptr, 10);
    return value > 0 && value <= std::numeric_limits<pid_t>::max() ? static_cast<long>(value) : 0;
}

int RemoveAbandonedWrites(const std::string& folder)
{
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return 0;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        if (AtomicWriteWriter(entry->d_name) != 0)
            names.emplace_back(entry->d_name);
    ::closedir(listing);
    int removed = 0;
    for (const std::string& name : names) {
        const std::string file = folder + "/" + name;
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // A live writer's file stands only between its link and its rename:
        // it is never touched here.
        const double written = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
        if (WriterIsGone(AtomicWriteWriter(name), written) && ::unlink(file.c_str()) == 0)
            ++removed;
    }
    return removed;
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
