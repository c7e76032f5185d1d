#include "support/common/ResidentPeak.h"

#include <cstdio>
#include <cstring>

namespace {

// A "kB" field of /proc/self/status, in bytes; -1 when it is not there.
int64_t StatusBytes(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return -1;
    int64_t bytes = -1;
    char line[256];
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        long long kb = 0;
        if (std::strncmp(line, field, length) == 0 && line[length] == ':' &&
            std::sscanf(line + length + 1, "%lld", &kb) == 1) {
            bytes = static_cast<int64_t>(kb) * 1024;
            break;
        }
    }
    std::fclose(f);
    return bytes;
}

} // namespace

bool CResidentPeak::Start()
{
    m_startBytes = -1;
    // "5" resets the peak resident size of the process to its present size.
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr)
        return false;
    const bool written = std::fputs("5", f) >= 0;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed)
        return false;
    m_startBytes = StatusBytes("VmRSS");
    const int64_t peak = StatusBytes("VmHWM");
    // A peak well above the present size means the reset did not happen.
    return m_startBytes >= 0 && peak >= 0 && peak <= m_startBytes + (1 << 20);
}

int64_t CResidentPeak::Growth() const
{
    const int64_t peak = StatusBytes("VmHWM");
    if (m_startBytes < 0 || peak < 0)
        return -1;
    return peak > m_startBytes ? peak - m_startBytes : 0;
}
