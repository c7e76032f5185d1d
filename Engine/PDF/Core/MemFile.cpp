#include "Engine/PDF/Core/MemFile.h"

#include <cstdio>
#include <new>

#include <sys/stat.h>

namespace {

// Resource files are small tables; anything this large is not one of them.
constexpr long long kMaxResourceFileBytes = 256LL << 20;

} // namespace

CDPKMemFile::~CDPKMemFile() { Free(); }

void CDPKMemFile::Free()
{
    delete[] m_data;
    m_data = nullptr;
    m_size = 0;
}

uint8_t* CDPKMemFile::Load(const char* path, int mode)
{
    if (mode != 1 || path == nullptr)
        return nullptr;
    Free();
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return nullptr;
    // A folder opens too, and its "length" is meaningless.
    struct stat info {};
    long long length = -1;
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    if (length < 0 || length > kMaxResourceFileBytes || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    auto* data = new (std::nothrow) uint8_t[size_t(length) + 1];
    if (data == nullptr) {
        std::fclose(file);
        return nullptr;
    }
    // A file that shrank since its length was taken gives what is there.
    size_t got = std::fread(data, 1, size_t(length), file);
    std::fclose(file);
    m_data = data;
    m_size = got;
    return m_data;
}
