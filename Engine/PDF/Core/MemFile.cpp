/*
 * Reads a regular file whole into a heap buffer that the object owns. Load checks the path, opens
 * a stream and fills a new buffer, which becomes the object's data only once the read has
 * succeeded.
 */
#include "Engine/PDF/Core/MemFile.h"

#include <memory>
#include <new>

#include <sys/stat.h>

#include "Engine/Base/Charset.h"
#include "Engine/Base/Stream/StreamFactory.h"

namespace {

// Resource files are small tables; anything this large is not one of them.
constexpr int64_t kMaxResourceFileBytes = 256LL << 20;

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
    // From here on a failure leaves the object empty and earlier data pointers dangling; a wrong
    // mode or null path returned above keeps the old data.
    Free();
    // A folder opens too, and its "length" is meaningless.
    struct stat info {};
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(path, kCodePageLocale));
    if (wide == nullptr)
        return nullptr;
    const EosFileStreamParam param{wide.get(), 0};
    IEosStream* file = nullptr;
    if (CreateStream(&file, kEosStreamFile, &param, kEosOpenRead) != 0)
        return nullptr;
    const int64_t length = file->GetSize();
    // The extra byte is not counted in the size and is not set, so the data is not NUL-terminated.
    uint8_t* data =
        length >= 0 && length <= kMaxResourceFileBytes ? new (std::nothrow) uint8_t[size_t(length) + 1] : nullptr;
    int64_t got = 0;
    if (data == nullptr || (length > 0 && file->Read(data, length, &got) != 0)) {
        delete[] data;
        ReleaseStream(&file);
        return nullptr;
    }
    ReleaseStream(&file);
    m_data = data;
    // The size is what the read delivered, which stays 0 for an empty file.
    m_size = size_t(got);
    return m_data;
}
