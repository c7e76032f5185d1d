// Glyph bitmaps kept for the whole process, so that a document opened after
// another (or the same one opened again) draws the glyphs of system font
// files without rendering them again: a font cache is made per document and
// starts empty, while the fonts of the system are shared by every document.
//
// A bitmap is kept under what it depends on: the font file as it is on disk
// (device, inode, size and modification time, so a file replaced under the
// same path is a new font), the face in the file, the synthetic style it was
// drawn with, the pixel sizes, FreeType's load flags and the glyph index.
// Only upright coverage bitmaps are kept; rotated and LCD glyphs are drawn as
// before.
//
// The bitmaps live in one glyph memo (bounded in entries, bytes and
// contexts, started over when full) under a mutex; each face and style is a
// record whose address names it in the memo. Callers get a copy of the
// pixels, so nothing handed out outlives a start over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Engine/Base/Mutex.h"
#include "Engine/Render/Font/GlyphBitmapMemo.h"

// A font file as it is on disk when read.
struct FontFileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    // False when the file cannot be looked at; the identity is then unknown.
    bool Read(const char* path);
    bool Known() const { return size >= 0; }
    bool operator==(const FontFileIdentity&) const = default;
};

// A face of a font file in a synthetic style (all zero when none).
struct SharedGlyphFace {
    FontFileIdentity file;
    int faceIndex = 0;
    int style = 0, weight = 0, italicAngle = 0;
    bool operator==(const SharedGlyphFace&) const = default;
};

struct SharedGlyphKey {
    SharedGlyphFace face;
    uint32_t pixelWidth = 0; // in pixels, as the FreeType scaler takes them
    uint32_t pixelHeight = 0;
    int32_t loadFlags = 0;
    uint32_t glyph = 0;
};

// A bitmap's size and bearings (in pixels); its 8-bit coverage has the rows
// packed at the width.
struct SharedGlyphBitmap {
    int width = 0, rows = 0;
    int left = 0, top = 0;
};

class CSharedGlyphBitmaps {
public:
    // Records of faces and styles before everything starts over.
    static constexpr size_t kMaxFaces = CGlyphBitmapMemo::kMaxContexts;

    CSharedGlyphBitmaps();
    ~CSharedGlyphBitmaps();
    CSharedGlyphBitmaps(const CSharedGlyphBitmaps&) = delete;
    CSharedGlyphBitmaps& operator=(const CSharedGlyphBitmaps&) = delete;

    // The store of this process.
    static CSharedGlyphBitmaps& Process();

    // The bitmap kept under the key, its pixels copied into `pixels`; false
    // when none is kept (or the store cannot be used).
    bool Find(const SharedGlyphKey& key, std::vector<uint8_t>& pixels, SharedGlyphBitmap* found);
    // Keeps a bitmap (rows `pitch` bytes apart); empty or oversized bitmaps
    // and unknown files are not kept.
    void Keep(const SharedGlyphKey& key, const uint8_t* pixels, int pitch, const SharedGlyphBitmap& bitmap);
    void Clear();
    size_t Entries() const;
    size_t Bytes() const;
    // Bitmaps found since the store was made; for diagnostics.
    size_t Hits() const;

private:
    struct FaceHash {
        size_t operator()(const SharedGlyphFace& face) const;
    };
    // A record's address names its face and style in the memo.
    struct FaceRecord {
        SharedGlyphFace face;
    };
    static GlyphMemoContext ContextOf(const FaceRecord* record, const SharedGlyphKey& key);
    const GlyphMemoEntry* FindLocked(const SharedGlyphKey& key) const;
    void ClearLocked();

    MutexHandle m_mutex = nullptr;
    CGlyphBitmapMemo m_memo;
    size_t m_hits = 0;
    std::unordered_map<SharedGlyphFace, std::unique_ptr<FaceRecord>, FaceHash> m_faces;
};
