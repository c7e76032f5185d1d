#include "Engine/PDF/Graphics/CmykToRgb.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "Engine/Base/ByteReader.h"
#include "Engine/PDF/Core/ResourceRoot.h"
#include "Engine/PDF/Core/SharedInstance.h"
#include "Engine/PDF/Core/StdFile.h"

namespace {

constexpr int kTiffHeaderSize = 8;
constexpr uint16_t kTiffMagic = 42;
constexpr int kIfdEntrySize = 12;
constexpr uint16_t kTagStripOffsets = 273;

// The holder and its mutex, made and destroyed together.
struct DPKCmykShared {
    CDPKCmykToRgb holder;
    MutexHandle mutex = nullptr;

    ~DPKCmykShared()
    {
        holder.Destroy();
        MutexDestroy(mutex);
    }
};

DPKCmykShared* MakeCmykShared()
{
    auto* shared = new (std::nothrow) DPKCmykShared;
    if (shared == nullptr)
        return nullptr;
    shared->holder.InitCache();
    shared->holder.Init();
    shared->mutex = MutexCreate();
    return shared;
}

CDPKSharedInstance<DPKCmykShared, MakeCmykShared> g_shared;

} // namespace

int DPKFindTiffStripOffset(CDPKStdFile& file)
{
    uint8_t header[kTiffHeaderSize];
    if (file.Seek(0, SEEK_SET) != 0 || file.Read(header, sizeof header) != sizeof header)
        return -1;
    const CByteSpan head(header, sizeof header);
    if (head.U16LE(2) != kTiffMagic)
        return -1;
    const uint32_t ifd = head.U32LE(4);
    uint8_t countBytes[2];
    if (file.Seek(long(ifd), SEEK_SET) != 0 || file.Read(countBytes, sizeof countBytes) != sizeof countBytes)
        return -1;
    const uint16_t entries = CByteSpan(countBytes, sizeof countBytes).U16LE(0);
    for (uint16_t i = 0; i < entries; ++i) {
        uint8_t entry[kIfdEntrySize];
        if (file.Read(entry, sizeof entry) != sizeof entry)
            return -1;
        const CByteSpan span(entry, sizeof entry);
        if (span.U16LE(0) != kTagStripOffsets)
            continue;
        const uint32_t offset = span.U32LE(8);
        if (offset > uint32_t(std::numeric_limits<int>::max()))
            return -1;
        return int(offset);
    }
    return -1;
}

void CDPKCmykToRgb::InitCache()
{
    m_converter.reset();
    m_table.reset();
    for (auto& plane : m_planes)
        plane.reset();
    m_enabled = 1;
    m_conversions = 0;
    m_loaded = 0;
    m_cache.reset(new (std::nothrow) uint8_t[kCacheEntries * kCacheEntryBytes]());
}

int CDPKCmykToRgb::Init()
{
    if (LoadTable()) {
        bool planes = true;
        for (auto& plane : m_planes) {
            plane.reset(new (std::nothrow) uint8_t[2]());
            planes = planes && plane != nullptr;
        }
        if (planes) {
            m_loaded = 1;
            return 1;
        }
    }
    Destroy();
    m_loaded = 0;
    return 0;
}

bool CDPKCmykToRgb::LoadTable()
{
    CDPKResourceLocator* locator = DPKGetResourceLocator();
    if (locator == nullptr || locator->Root() == nullptr)
        return false;
    char root[kRootBufferSize] = {};
    locator->Root()->GetRoot(kRootBufferSize, root);
    if (std::strlen(root) > size_t(kMaxRootLength))
        return false;
    const std::string path = std::string(root) + kTableFile;

    CDPKStdFile file;
    if (!file.Open(path.c_str(), "rb"))
        return false;
    std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[CDPKClutConverter::kTableSize]);
    if (table == nullptr)
        return false;
    const int offset = DPKFindTiffStripOffset(file);
    if (offset < 0 || file.Seek(offset, SEEK_SET) != 0 ||
        file.Read(table.get(), CDPKClutConverter::kTableSize) != size_t(CDPKClutConverter::kTableSize))
        return false;
    file.Close();
    m_converter.reset(new (std::nothrow) CDPKClutConverter(table.get()));
    if (m_converter == nullptr)
        return false;
    m_table = std::move(table);
    return true;
}

bool CDPKCmykToRgb::LookupRecent(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b)
{
    const uint8_t request[4] = {c, m, y, k};
    if (m_cache != nullptr) {
        const uint64_t filled = m_conversions < kCacheEntries ? m_conversions : kCacheEntries;
        for (uint64_t slot = 0; slot < filled; ++slot) {
            const uint8_t* entry = m_cache.get() + slot * kCacheEntryBytes;
            bool near = true;
            for (int i = 0; i < 4 && near; ++i)
                near = std::abs(int(entry[i]) - int(request[i])) <= kCacheTolerance;
            if (near) {
                r = entry[4];
                g = entry[5];
                b = entry[6];
                return true;
            }
        }
    }
    bool converted = false;
    if (m_converter != nullptr && m_loaded) {
        for (int i = 0; i < 4; ++i)
            m_planes[i][0] = request[i];
        converted = m_converter->ConvertBytes(m_planes[0].get(), m_planes[1].get(), m_planes[2].get(),
                                              m_planes[3].get(), 1) == 0;
    }
    if (converted) {
        r = m_planes[0][0];
        g = m_planes[1][0];
        b = m_planes[2][0];
    } else {
        r = c;
        g = m;
        b = y;
    }
    if (m_cache != nullptr) {
        uint8_t* entry = m_cache.get() + (m_conversions % kCacheEntries) * kCacheEntryBytes;
        const uint8_t values[kCacheEntryBytes] = {c, m, y, k, r, g, b};
        std::memcpy(entry, values, sizeof values);
    }
    ++m_conversions;
    return converted;
}

int CDPKCmykToRgb::Destroy()
{
    for (auto& plane : m_planes)
        plane.reset();
    m_converter.reset();
    m_table.reset();
    return 1;
}

CDPKCmykToRgb* CDPKCmykToRgb::Shared()
{
    DPKCmykShared* shared = g_shared.Get();
    return shared != nullptr ? &shared->holder : nullptr;
}

MutexHandle CDPKCmykToRgb::SharedMutex()
{
    DPKCmykShared* shared = g_shared.Get();
    return shared != nullptr ? shared->mutex : nullptr;
}

void CDPKCmykToRgb::Shutdown() { g_shared.Shutdown(); }
