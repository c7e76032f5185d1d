/*
 * Finds a character's glyph in the font's Windows character maps. Read walks the encoding records
 * and gives a reader to each platform-3 record whose subtable has a handled format. The map's
 * Lookup asks those readers in record order, first converting the character to its GBK code for
 * (3, 3) records. A reader picks the search for its format and works directly on the table bytes.
 * Glyph 0 means "not found" at every level, which is what makes the search move on to the next
 * record.
 */
#include "Engine/Render/Subset/SubsetCmap.h"

#include "Engine/Base/Charset.h"

#include <cstring>

namespace {
constexpr uint16_t kPlatformWindows = 3;
constexpr uint16_t kEncodingUnicodeBmp = 1;
constexpr uint16_t kEncodingPrc = 3;
} // namespace

uint32_t CSubsetCmapSubtable::Lookup(uint32_t code) const
{
    switch (m_format) {
    case 2:
        return LookupFormat2(code);
    case 4:
        return LookupFormat4(code);
    case 10:
        return LookupFormat10(code);
    case 12:
        return LookupFormat12(code);
    default:
        return 0;
    }
}

uint32_t CSubsetCmapSubtable::LookupFormat2(uint32_t code) const
{
    if (code > 0xFFFF)
        return 0;
    const CByteSpan& t = m_data;
    constexpr size_t kKeys = 6;
    constexpr size_t kHeaders = kKeys + 512;
    // The high byte picks a sub-header through the 256 keys at offset 6, and the low byte picks an
    // entry in that sub-header's range. A key is already a byte offset, so it is added unscaled:
    // key 16 gives the header at 518 + 16 = 534.
    size_t header = kHeaders + t.U16BE(kKeys + 2 * (code >> 8)); // a key is 8 x the sub-header index
    if (!t.Has(header, 8))
        return 0;
    uint32_t low = code & 0xFF;
    uint16_t firstCode = t.U16BE(header);
    uint16_t entryCount = t.U16BE(header + 2);
    int16_t idDelta = t.I16BE(header + 4);
    uint16_t idRangeOffset = t.U16BE(header + 6);
    if (low < firstCode || low >= static_cast<uint32_t>(firstCode) + entryCount)
        return 0;
    // idRangeOffset counts from its own position, header + 6. With the header at 534,
    // idRangeOffset 20, firstCode 0x40 and low byte 0x42, the glyph word is at 534 + 6 + 20 + 4 =
    // 564.
    size_t entry = header + 6 + idRangeOffset + 2 * (low - firstCode);
    if (!t.Has(entry, 2))
        return 0;
    uint32_t glyph = t.U16BE(entry);
    // A stored 0 means no glyph, and adding idDelta would turn it into a real one. Other sums wrap
    // at 16 bits, so a negative delta works: 5 with -2 gives 3.
    if (glyph != 0)
        glyph = (glyph + static_cast<uint32_t>(idDelta)) & 0xFFFF;
    return glyph;
}

uint32_t CSubsetCmapSubtable::LookupFormat4(uint32_t code) const
{
    if (code > 0xFFFF)
        return 0;
    const CByteSpan& t = m_data;
    size_t segCount = t.U16BE(6) / 2;
    // Four parallel arrays of segCount words, with one padding word after the end codes. For 3
    // segments they start at 14, 22, 28 and 34.
    size_t ends = 14, starts = ends + 2 * segCount + 2;
    size_t deltas = starts + 2 * segCount, ranges = deltas + 2 * segCount;
    // The range offsets come last, so this one check covers all four arrays. Rejecting zero
    // segments also keeps segCount - 1 from wrapping.
    if (segCount == 0 || !t.Has(ranges, 2 * segCount))
        return 0;
    // The last segment, which ends at 0xFFFF, maps only the end marker.
    size_t lo = 0, hi = segCount - 1;
    while (lo < hi) { // first segment whose end code is at least the code
        size_t mid = (lo + hi) / 2;
        if (t.U16BE(ends + 2 * mid) < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    size_t seg = lo;
    if (seg >= segCount - 1 || t.U16BE(ends + 2 * seg) < code || t.U16BE(starts + 2 * seg) > code)
        return 0;
    uint16_t idDelta = t.U16BE(deltas + 2 * seg);
    uint16_t idRangeOffset = t.U16BE(ranges + 2 * seg);
    if (idRangeOffset == 0)
        return (code + idDelta) & 0xFFFF;
    // The offset counts from the segment's own idRangeOffset word. With 3 segments (ranges at 34),
    // segment 0, offset 6 and a code 2 past the start, the entry is at 34 + 6 + 4 = 44.
    size_t entry = ranges + 2 * seg + idRangeOffset + 2 * (code - t.U16BE(starts + 2 * seg));
    if (!t.Has(entry, 2))
        return 0;
    uint32_t glyph = t.U16BE(entry);
    return glyph == 0 ? 0 : (glyph + idDelta) & 0xFFFF;
}

uint32_t CSubsetCmapSubtable::LookupFormat10(uint32_t code) const
{
    const CByteSpan& t = m_data;
    uint32_t start = t.U32BE(12);
    uint32_t count = t.U32BE(16);
    // The test against start comes first, so code - start cannot wrap in the later conditions.
    if (code < start || code - start >= count || !t.Has(20 + 2 * static_cast<size_t>(code - start), 2))
        return 0;
    return t.U16BE(20 + 2 * static_cast<size_t>(code - start));
}

uint32_t CSubsetCmapSubtable::LookupFormat12(uint32_t code) const
{
    const CByteSpan& t = m_data;
    size_t groups = t.U32BE(12);
    // A group count larger than the data is cut to the whole 12-byte groups that fit, so the
    // search stays inside the table.
    if (!t.Has(16, 12 * groups))
        groups = (t.Size() > 16 ? t.Size() - 16 : 0) / 12;
    size_t lo = 0, hi = groups;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        size_t g = 16 + 12 * mid;
        if (t.U32BE(g + 4) < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= groups)
        return 0;
    size_t g = 16 + 12 * lo;
    uint32_t start = t.U32BE(g);
    if (code < start)
        return 0;
    // Glyphs run in step with codes inside a group: if it starts at 0x4E00 with glyph 100, code
    // 0x4E05 gives 105.
    return t.U32BE(g + 8) + (code - start);
}

bool CSubsetCmap::Read(const CByteSpan& t)
{
    m_encodings.clear();
    m_version = t.U16BE(0);
    uint16_t count = t.U16BE(2);
    bool anyReader = false;
    for (uint16_t i = 0; i < count; ++i) {
        size_t r = 4 + 8 * static_cast<size_t>(i);
        // A truncated record array ends the scan, but the records already read stay usable.
        if (!t.Has(r, 8))
            break;
        if (t.U16BE(r) != kPlatformWindows)
            continue;
        Encoding e;
        e.platform = t.U16BE(r);
        e.encoding = t.U16BE(r + 2);
        e.offset = t.U32BE(r + 4);
        CByteSpan sub = t.Sub(e.offset);
        uint16_t format = sub.U16BE(0);
        if (sub.Has(0, 2) && (format == 2 || format == 4 || format == 10 || format == 12 || format == 14)) {
            e.reader = std::make_unique<CSubsetCmapSubtable>(format, sub);
            anyReader = true;
        }
        // Kept even without a reader, so users of m_encodings must test reader for null.
        m_encodings.push_back(std::move(e));
    }
    return anyReader;
}

size_t CSubsetCmap::GetReaderCount() const
{
    size_t n = 0;
    for (const Encoding& e : m_encodings)
        n += e.reader ? 1 : 0;
    return n;
}

uint32_t CSubsetCmap::Lookup(uint32_t character) const
{
    for (const Encoding& e : m_encodings) {
        if (!e.reader)
            continue;
        uint32_t glyph = 0;
        if (e.encoding == kEncodingUnicodeBmp) {
            glyph = e.reader->Lookup(character);
        } else if (e.encoding == kEncodingPrc) {
            // The subtable is keyed by the character's GBK code: one byte, or
            // two bytes high byte first. The process locale has no say: under
            // a UTF-8 locale its bytes would name other characters.
            const wchar_t wide = static_cast<wchar_t>(character);
            // Zero-filled, so strlen finds the end of a one- or two-byte result whether or not the
            // conversion writes a terminator.
            char narrow[4] = {};
            if (character <= 0xFFFF && ConvertWideToMultiByte(&wide, 1, narrow, sizeof narrow, kCodePageGBK) >= 0) {
                const CByteSpan code(reinterpret_cast<const uint8_t*>(narrow), sizeof narrow);
                const size_t n = std::strlen(narrow);
                // Character 0 gives length 0 and is not looked up. U+4E2D becomes the bytes D6 D0
                // and is looked up as 0xD6D0.
                if (n == 1 || n == 2)
                    glyph = e.reader->Lookup(static_cast<uint32_t>(code.BE(0, n)));
            }
        }
        if (glyph != 0)
            return glyph;
    }
    return 0;
}
