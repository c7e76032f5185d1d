// The engine-wide CMYK-to-RGB conversion of DeviceCMYK colours: the 17^4 grid
// of "Resource/cmyk2rgb.dat" (a little-endian TIFF whose first strip holds
// the table), a lookup-table converter over it, and a cache of the last three
// colours converted, since pages repeat nearly equal colours in runs.
//
// One holder serves every document. It is made once, on first use or at
// start-up, together with the mutex every cached lookup runs under (pages
// render on worker threads), and lives until DPKShutdownGlobals.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/Base/Mutex.h"
#include "Engine/PDF/Graphics/ClutConverter.h"

class CDPKStdFile;

class CDPKCmykToRgb {
public:
    // Cache: three entries of C, M, Y, K, R, G, B.
    static constexpr int kCacheEntries = 3;
    static constexpr int kCacheEntryBytes = 7;
    // A cached colour serves requests within this much on every ink.
    static constexpr int kCacheTolerance = 2;
    // The resource root is read into a buffer of this size and may hold at
    // most kMaxRootLength characters, leaving room for the file's name.
    static constexpr int kRootBufferSize = 260;
    static constexpr int kMaxRootLength = 236;
    static constexpr const char* kTableFile = "Resource/cmyk2rgb.dat";

    CDPKCmykToRgb() = default;
    CDPKCmykToRgb(const CDPKCmykToRgb&) = delete;
    CDPKCmykToRgb& operator=(const CDPKCmykToRgb&) = delete;
    ~CDPKCmykToRgb() { Destroy(); }

    // Empties the holder: enabled, nothing loaded, no misses, an empty cache.
    void InitCache();
    // Loads the table from the resource root: 1 when loaded, else 0 with
    // nothing kept.
    int Init();
    // One colour as bytes. A colour within kCacheTolerance of a cached one on
    // every ink takes its result; otherwise it is converted and cached over
    // the oldest entry. Without a table the result is c, m, y and false.
    bool LookupRecent(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b);
    // Frees the converter, the table and the planes: 1.
    int Destroy();

    bool IsEnabled() const { return m_enabled != 0; }
    bool IsLoaded() const { return m_loaded != 0; }
    CDPKClutConverter* GetConverter() const { return m_converter.get(); }
    uint64_t GetConversionCount() const { return m_conversions; }

    // The engine-wide holder, made once with InitCache and Init; null only
    // when memory runs out.
    static CDPKCmykToRgb* Shared();
    // The mutex around every LookupRecent on the shared holder; made with it,
    // null when it could not be created (lookups then run unguarded).
    static MutexHandle SharedMutex();
    // Destroys the shared holder and its mutex; the next user makes them anew.
    static void Shutdown();

private:
    bool LoadTable();

    std::unique_ptr<CDPKClutConverter> m_converter;
    std::unique_ptr<uint8_t[]> m_table;
    // One-pixel planes for C, M, Y and K.
    std::unique_ptr<uint8_t[]> m_planes[4];
    uint8_t m_enabled = 0;
    uint64_t m_conversions = 0;
    std::unique_ptr<uint8_t[]> m_cache;
    uint8_t m_loaded = 0;
};

// The value of the first StripOffsets (273) entry of the first IFD of a
// little-endian TIFF file: the offset of the table. -1 when the header is
// short or does not hold 42 in little-endian order, the IFD cannot be read,
// there is no such entry or its value is beyond the int range.
int DPKFindTiffStripOffset(CDPKStdFile& file);
