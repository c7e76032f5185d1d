#include "Classes/AppShell/StderrFilter.h"

#include <cstring>
#include <mutex>

namespace {

constexpr std::string_view kAssertPrefix = "AssertMacros:";

// The cookie stream's write: the filter in front of the stream stderr was.
// A swallowed write counts as written to the stdio layer, so the stream
// carries no error flag for it.
ssize_t FilteredWrite(void* cookie, const char* buffer, size_t size)
{
    auto* previous = static_cast<std::FILE*>(cookie);
    const long written = FilterStderrWrite(buffer, size, [previous](const char* b, size_t n) {
        const size_t done = std::fwrite(b, 1, n, previous);
        std::fflush(previous);
        return static_cast<long>(done);
    });
    if (written == 0 && size >= kAssertPrefix.size())
        return static_cast<ssize_t>(size);
    return written;
}

} // namespace

long FilterStderrWrite(const char* buffer, size_t size, const StderrWriter& previous)
{
    if (buffer && size >= kAssertPrefix.size() && std::memcmp(buffer, kAssertPrefix.data(), kAssertPrefix.size()) == 0)
        return 0;
    return previous ? previous(buffer, size) : static_cast<long>(size);
}

std::FILE* InstallStderrFilter()
{
    static std::once_flag once;
    static std::FILE* filtered = nullptr;
    std::call_once(once, [] {
        cookie_io_functions_t io{};
        io.write = FilteredWrite;
        std::FILE* stream = fopencookie(stderr, "w", io);
        if (!stream)
            return;
        // Unbuffered: each print reaches the filter whole, as one write.
        std::setvbuf(stream, nullptr, _IONBF, 0);
        filtered = stream;
        stderr = stream;
    });
    return filtered;
}
