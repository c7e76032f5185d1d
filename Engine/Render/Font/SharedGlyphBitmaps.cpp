/*
 * Looks up and stores glyph bitmaps in two steps: a map leads from a face and style to its record,
 * and the memo is then asked with that record's address, the pixel sizes, the load flags and the
 * glyph index. A caller tries Find first and, after a miss, renders the glyph and hands it to
 * Keep. Both do their work under one mutex, and the helpers ending in Locked expect it to be held
 * already.
 */
#include "Engine/Render/Font/SharedGlyphBitmaps.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>

#include "Engine/Render/Font/CacheMutexGuard.h"

// Resets the identity first, so a failed read on a reused object leaves size at -1 and Known()
// false instead of the previous file's values.
bool FontFileIdentity::Read(const char* path)
{
    *this = FontFileIdentity{};
    struct stat info {};
    if (path == nullptr || *path == 0 || stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    device = static_cast<uint64_t>(info.st_dev);
    inode = static_cast<uint64_t>(info.st_ino);
    size = static_cast<int64_t>(info.st_size);
    modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
    return true;
}

size_t CSharedGlyphBitmaps::FaceHash::operator()(const SharedGlyphFace& face) const
{
    uint64_t h = 0;
    for (uint64_t part :
         {face.file.device, face.file.inode, static_cast<uint64_t>(face.file.size),
          static_cast<uint64_t>(face.file.modifiedSeconds), static_cast<uint64_t>(face.file.modifiedNanoseconds),
          static_cast<uint64_t>(static_cast<uint32_t>(face.faceIndex)),
          static_cast<uint64_t>(static_cast<uint32_t>(face.style)),
          static_cast<uint64_t>(static_cast<uint32_t>(face.weight)),
          static_cast<uint64_t>(static_cast<uint32_t>(face.italicAngle))})
        h = (h ^ part) * 0x9E3779B97F4A7C15ull;
    // Multiplication carries differences only towards the high bits; folding them down lets them
    // reach the low bits of the result too.
    return static_cast<size_t>(h ^ (h >> 29));
}

CSharedGlyphBitmaps::CSharedGlyphBitmaps() : m_mutex(MutexCreate()) {}

CSharedGlyphBitmaps::~CSharedGlyphBitmaps() { MutexDestroy(m_mutex); }

CSharedGlyphBitmaps& CSharedGlyphBitmaps::Process()
{
    // Never destroyed: a document closed while the process ends may still
    // draw, and the memo's generations must not go before it.
    static CSharedGlyphBitmaps* const store = new CSharedGlyphBitmaps();
    return *store;
}

GlyphMemoContext CSharedGlyphBitmaps::ContextOf(const FaceRecord* record, const SharedGlyphKey& key)
{
    GlyphMemoContext context;
    context.face = record;
    context.pixelWidth = key.pixelWidth;
    context.pixelHeight = key.pixelHeight;
    context.loadFlags = key.loadFlags;
    // The key holds a glyph index, not a character code.
    context.byIndex = 1;
    return context;
}

// The mutex must be held, also while the returned entry is used, since a clear by another thread
// would drop it.
const GlyphMemoEntry* CSharedGlyphBitmaps::FindLocked(const SharedGlyphKey& key) const
{
    auto it = m_faces.find(key.face);
    if (it == m_faces.end())
        return nullptr;
    const GlyphMemoGlyph glyph{static_cast<int32_t>(key.glyph), 0, 0, 0};
    return m_memo.Find(m_memo.FindContext(ContextOf(it->second.get(), key)), glyph);
}

bool CSharedGlyphBitmaps::Find(const SharedGlyphKey& key, std::vector<uint8_t>& pixels, SharedGlyphBitmap* found)
{
    // Without its mutex the store would be shared unguarded: it is not used.
    if (m_mutex == nullptr || found == nullptr || !key.face.file.Known())
        return false;
    CCacheMutexGuard guard(m_mutex);
    const GlyphMemoEntry* entry = FindLocked(key);
    // An entry marked missing has no bitmap to hand out, so it counts as a miss.
    if (entry == nullptr || entry->missing != 0)
        return false;
    const size_t bytes = size_t(entry->width) * entry->rows;
    try {
        pixels.resize(bytes);
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as a miss; the caller can still render the glyph
        // itself.
        return false;
    }
    std::copy_n(m_memo.PixelsOf(*entry), bytes, pixels.data());
    *found = SharedGlyphBitmap{entry->width, entry->rows, entry->left, entry->top};
    ++m_hits;
    return true;
}

void CSharedGlyphBitmaps::Keep(const SharedGlyphKey& key, const uint8_t* pixels, int pitch,
                               const SharedGlyphBitmap& bitmap)
{
    // The pitch test also turns away negative pitches, that is, bitmaps stored bottom row first.
    if (m_mutex == nullptr || pixels == nullptr || !key.face.file.Known() || bitmap.width <= 0 || bitmap.rows <= 0 ||
        pitch < bitmap.width)
        return;
    CCacheMutexGuard guard(m_mutex);
    // Another document may have kept it meanwhile.
    if (FindLocked(key) != nullptr)
        return;
    auto it = m_faces.find(key.face);
    if (it == m_faces.end()) {
        // Clearing comes before the new record is made, so the record survives it; the old
        // iterator is not used again before emplace replaces it.
        if (m_faces.size() >= kMaxFaces)
            ClearLocked();
        auto record = std::unique_ptr<FaceRecord>(new (std::nothrow) FaceRecord{key.face});
        if (!record)
            return;
        try {
            it = m_faces.emplace(key.face, std::move(record)).first;
        } catch (const std::bad_alloc&) {
            return;
        }
    }
    // Built just as in FindLocked, so a later lookup asks for the same glyph.
    const GlyphMemoGlyph glyph{static_cast<int32_t>(key.glyph), 0, 0, 0};
    GlyphMemoEntry* entry =
        m_memo.Add(ContextOf(it->second.get(), key), glyph, bitmap.width, bitmap.rows, bitmap.left, bitmap.top);
    if (entry == nullptr)
        return;
    uint8_t* out = m_memo.PixelsOf(*entry);
    // Drops the row padding: with a width of 13 and a pitch of 16, row 2 is read from byte 32 and
    // written at byte 26.
    for (int y = 0; y < bitmap.rows; ++y)
        std::copy_n(pixels + ptrdiff_t(y) * pitch, bitmap.width, out + size_t(y) * size_t(bitmap.width));
}

// In the other order, a new record could get a freed one's address and be taken for the old face.
void CSharedGlyphBitmaps::ClearLocked()
{
    // The memo names faces by the records' addresses: it forgets them first.
    m_memo.Clear();
    m_faces.clear();
}

void CSharedGlyphBitmaps::Clear()
{
    CCacheMutexGuard guard(m_mutex);
    ClearLocked();
}

size_t CSharedGlyphBitmaps::Entries() const
{
    CCacheMutexGuard guard(m_mutex);
    return m_memo.Entries();
}

size_t CSharedGlyphBitmaps::Bytes() const
{
    CCacheMutexGuard guard(m_mutex);
    return m_memo.Bytes();
}

size_t CSharedGlyphBitmaps::Hits() const
{
    CCacheMutexGuard guard(m_mutex);
    return m_hits;
}
