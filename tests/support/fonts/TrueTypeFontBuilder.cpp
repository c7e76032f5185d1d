/*
 * Writes TrueType fonts, collections and single tables byte by byte, and reads them back to check
 * their structure. A builder collects glyphs and a character map; Build turns the glyphs into
 * glyf, loca and metrics first, because head, hhea and vhea need the box and maxima found on the
 * way, and then Assemble places the tables and fills in offsets and checksums. GsubBuilder and the
 * name record functions make tables that can be put in through extraTables. Numbers are big-endian
 * throughout, and offsets not known yet are written as zero and patched later.
 */
#include "support/fonts/TrueTypeFontBuilder.h"

#include "Engine/Base/ByteReader.h"
#include "tools/gen/books/ByteBuilder.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>

namespace {

// Flags of one component record in a composite glyph. GlyphBytes combines them, and they decide
// how many bytes follow the glyph index.
constexpr uint16_t kArgWords = 0x0001;
constexpr uint16_t kArgsAreXY = 0x0002;
constexpr uint16_t kHaveScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kHaveXYScale = 0x0040;
constexpr uint16_t kHaveTwoByTwo = 0x0080;
constexpr uint16_t kHaveInstructions = 0x0100;

using BE = ByteBuilder;
BE Big() { return BE(BE::Order::kBig); }

// Packs the first four characters into a number, first character highest, so comparing numbers
// compares tags. Callers whose tag may be shorter pad it with spaces first.
uint32_t Tag(const std::string& t) { return CByteSpan(t).U32BE(0); }

// count, then searchRange, entrySelector and rangeShift of a binary-searched
// array of records of the given size.
void SearchFields(BE& b, uint16_t count, uint16_t recordSize)
{
    uint16_t power = 1, log2 = 0;
    // Finds the largest power of two not above count. For 10 records of 16 bytes, power is 8 and
    // log2 is 3, so the fields are 128, 3 and 32.
    while (power * 2 <= count) {
        power = static_cast<uint16_t>(power * 2);
        ++log2;
    }
    b.U16(count).U16(power * recordSize).U16(log2).U16((count - power) * recordSize);
}

// Lays out an sfnt: offset table, directory sorted by tag, tables on
// four-byte boundaries, checksums and the head checksum adjustment.
std::vector<uint8_t> Assemble(uint32_t sfntVersion, const std::map<std::string, std::vector<uint8_t>>& tables)
{
    // Points into the caller's map instead of copying the table bytes; the map outlives the list.
    std::vector<std::pair<uint32_t, const std::vector<uint8_t>*>> sorted;
    for (const auto& [tag, bytes] : tables)
        sorted.emplace_back(Tag(tag), &bytes);
    // Upper-case letters have lower codes, so 'OS/2' comes before 'cmap'. Readers may search the
    // directory by halves and rely on this order.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    uint16_t n = static_cast<uint16_t>(sorted.size());
    BE f = Big();
    f.U32(sfntVersion);
    SearchFields(f, n, 16);
    size_t dir = f.Size();
    // Room for the directory, 16 bytes a table. A record can be filled in only once its table has
    // been placed.
    f.Zeros(16u * n);
    size_t headOffset = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        f.Align(4);
        size_t at = f.Size();
        const std::vector<uint8_t>& bytes = *sorted[i].second;
        f.Raw(bytes);
        f.PatchU32(dir + 16 * i, sorted[i].first);
        // The length and checksum describe the table without its padding. For head, the sum is
        // taken while the adjustment field is still zero, as the format asks.
        f.PatchU32(dir + 16 * i + 4, SfntChecksum(bytes.data(), bytes.size()));
        f.PatchU32(dir + 16 * i + 8, static_cast<uint32_t>(at));
        f.PatchU32(dir + 16 * i + 12, static_cast<uint32_t>(bytes.size()));
        if (sorted[i].first == Tag("head"))
            headOffset = at;
    }
    f.Align(4);
    // Offset 0 belongs to the offset table, so it can stand for "no head table". The adjustment
    // has to be the last change: it is derived from the sum of the finished file, directory
    // included, and brings that sum to 0xB1B0AFBA.
    if (headOffset != 0)
        f.PatchU32(headOffset + 8, 0xB1B0AFBAu - SfntChecksum(f.Data(), f.Size()));
    return f.Bytes();
}

void Utf16(BE& b, const std::string& ascii)
{
    // The cast keeps a char with its top bit set from being sign-extended into 0xFFxx.
    for (char c : ascii)
        b.U16(static_cast<uint8_t>(c));
}

} // namespace

// Adds up big-endian 32-bit words, wrapping on overflow. Bytes missing from the last word count as
// zero, so a table has the same sum with or without its padding: 00 00 00 01 02 gives 1 +
// 0x02000000 = 0x02000001. No bytes give 0.
uint32_t SfntChecksum(const uint8_t* p, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        uint32_t word = 0;
        for (size_t j = 0; j < 4; ++j)
            word = (word << 8) | (i + j < length ? p[i + j] : 0);
        sum += word;
    }
    return sum;
}

// Reads the table records of the font that begins at start, which lets a caller look at one face
// of a collection. Offsets are returned as stored, not moved by start. Data too short for the
// header gives an empty map, a cut-off directory gives the records that fit, and a repeated tag
// keeps its last record; CheckSubsetFont notices the last two by comparing the map's size with the
// table count.
std::map<std::string, SfntTable> ReadSfntDirectory(const std::vector<uint8_t>& font, uint32_t start)
{
    std::map<std::string, SfntTable> out;
    const CByteSpan sfnt = CByteSpan(font).Sub(start);
    if (!sfnt.Has(0, 12))
        return out;
    const uint16_t n = sfnt.U16BE(4);
    for (uint16_t i = 0; i < n && sfnt.Has(12 + 16 * size_t(i), 16); ++i) {
        const CByteSpan r = sfnt.Sub(12 + 16 * size_t(i), 16);
        // A record is tag, checksum, offset and length, four bytes each; the braces follow that
        // order.
        out[std::string(reinterpret_cast<const char*>(r.Data()), 4)] = {r.U32BE(4), r.U32BE(8), r.U32BE(12)};
    }
    return out;
}

TtfGlyph TtfGlyph::Box(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t advance)
{
    TtfGlyph g;
    // The corners go up the left side, across the top and down the right. That is clockwise with y
    // pointing up, the direction TrueType uses for filled outlines, provided x0 < x1 and y0 < y1.
    g.contours = {{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}};
    g.advance = advance;
    return g;
}

// The advance is the composite's own; those of its parts are not consulted. GlyphBytes looks at
// components before contours, so a glyph holding both is written as a composite.
TtfGlyph TtfGlyph::Composite(std::vector<TtfComponent> parts, uint16_t advance)
{
    TtfGlyph g;
    g.components = std::move(parts);
    g.advance = advance;
    return g;
}

// Glyph 0 exists from the start, so the first glyph added gets index 1 and 0 stays free to mean
// "not mapped".
TrueTypeFontBuilder::TrueTypeFontBuilder() { m_glyphs.push_back(TtfGlyph::Box(50, 0, 450, 700, 500)); }

uint16_t TrueTypeFontBuilder::AddGlyph(const TtfGlyph& glyph)
{
    m_glyphs.push_back(glyph);
    // Indices are handed out in order and are 16 bits wide in the font, so a builder can hold at
    // most 65535 glyphs.
    return static_cast<uint16_t>(m_glyphs.size() - 1);
}

uint16_t TrueTypeFontBuilder::AddBox(uint32_t code, uint16_t advance, int16_t x0, int16_t y0, int16_t x1, int16_t y1)
{
    const uint16_t glyph = AddGlyph(TtfGlyph::Box(x0, y0, x1, y1, advance));
    Map(code, glyph);
    return glyph;
}

uint16_t TrueTypeFontBuilder::AddEmpty(uint32_t code, uint16_t advance)
{
    // A glyph with neither contours nor components takes no room in glyf, but its advance still
    // goes to hmtx, as a space needs.
    TtfGlyph empty;
    empty.advance = advance;
    const uint16_t glyph = AddGlyph(empty);
    Map(code, glyph);
    return glyph;
}

// Looks only at codes mapped on the builder; entries of cmapSubtables are not seen. An unmapped
// code gives 0, the missing glyph.
uint16_t TrueTypeFontBuilder::GlyphOf(uint32_t code) const
{
    auto it = m_cmap.find(code);
    return it == m_cmap.end() ? 0 : it->second;
}

// Returns the glyf record of one glyph and stores its box in bbox, which BuildGlyphTables uses for
// the side bearing and the font's overall box. A glyph without an outline returns no bytes and a
// zero box.
std::vector<uint8_t> TrueTypeFontBuilder::GlyphBytes(const TtfGlyph& g, int16_t bbox[4]) const
{
    BE b = Big();
    if (!g.components.empty()) {
        // The box of a composite: the union of its components' boxes, moved.
        int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
        for (const TtfComponent& c : g.components) {
            int16_t inner[4] = {0, 0, 0, 0};
            // A component that names the glyph itself or an index past the end counts as an empty
            // box at its offset, and its record is still written. The test compares addresses, so
            // g has to be the element of m_glyphs and not a copy.
            if (c.glyph < m_glyphs.size() && &m_glyphs[c.glyph] != &g)
                GlyphBytes(m_glyphs[c.glyph], inner);
            x0 = std::min(x0, inner[0] + c.dx);
            y0 = std::min(y0, inner[1] + c.dy);
            x1 = std::max(x1, inner[2] + c.dx);
            y1 = std::max(y1, inner[3] + c.dy);
        }
        bbox[0] = static_cast<int16_t>(x0);
        bbox[1] = static_cast<int16_t>(y0);
        bbox[2] = static_cast<int16_t>(x1);
        bbox[3] = static_cast<int16_t>(y1);
        // A contour count of -1 marks the record as a composite.
        b.I16(-1).I16(bbox[0]).I16(bbox[1]).I16(bbox[2]).I16(bbox[3]);
        for (size_t i = 0; i < g.components.size(); ++i) {
            const TtfComponent& c = g.components[i];
            // Byte offsets hold -128..127. A dx of 200 needs words, and wordArgs asks for them
            // even when the offsets are small.
            bool words = c.wordArgs || c.dx < -128 || c.dx > 127 || c.dy < -128 || c.dy > 127;
            uint16_t flags = kArgsAreXY;
            if (words)
                flags |= kArgWords;
            // A reader goes on to another record as long as this flag is set, so the last one must
            // lack it. The instructions follow the last record, and so their flag is set there
            // alone.
            if (i + 1 < g.components.size())
                flags |= kMoreComponents;
            else if (!g.instructions.empty())
                flags |= kHaveInstructions;
            switch (c.scale) {
            case TtfComponent::Scale::kNone:
                break;
            case TtfComponent::Scale::kUniform:
                flags |= kHaveScale;
                break;
            case TtfComponent::Scale::kXY:
                flags |= kHaveXYScale;
                break;
            case TtfComponent::Scale::kTwoByTwo:
                flags |= kHaveTwoByTwo;
                break;
            }
            b.U16(flags).U16(c.glyph);
            if (words)
                b.I16(c.dx).I16(c.dy);
            else
                b.U8(static_cast<uint8_t>(c.dx)).U8(static_cast<uint8_t>(c.dy));
            int scales = c.scale == TtfComponent::Scale::kUniform    ? 1
                         : c.scale == TtfComponent::Scale::kXY       ? 2
                         : c.scale == TtfComponent::Scale::kTwoByTwo ? 4
                                                                     : 0;
            // The scales form an identity: 0x4000 is 1.0 in 2.14 fixed point, and the two middle
            // terms of a two-by-two matrix are 0. This is why the box above can ignore scaling;
            // other values here would make it wrong.
            for (int s = 0; s < scales; ++s)
                b.U16((c.scale == TtfComponent::Scale::kTwoByTwo && (s == 1 || s == 2)) ? 0 : 0x4000);
        }
        if (!g.instructions.empty())
            b.U16(static_cast<uint32_t>(g.instructions.size())).Raw(g.instructions);
        return b.Bytes();
    }
    if (g.contours.empty()) {
        bbox[0] = bbox[1] = bbox[2] = bbox[3] = 0;
        return {};
    }
    int16_t x0 = INT16_MAX, y0 = INT16_MAX, x1 = INT16_MIN, y1 = INT16_MIN;
    size_t points = 0;
    for (const auto& contour : g.contours)
        for (const auto& [x, y] : contour) {
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
            ++points;
        }
    bbox[0] = x0;
    bbox[1] = y0;
    bbox[2] = x1;
    bbox[3] = y1;
    b.I16(static_cast<int16_t>(g.contours.size())).I16(x0).I16(y0).I16(x1).I16(y1);
    // Each contour is stored as the index of its last point, counted over the whole glyph:
    // contours of 4 and 3 points give 3 and 6.
    size_t end = 0;
    for (const auto& contour : g.contours) {
        end += contour.size();
        b.U16(static_cast<uint32_t>(end - 1));
    }
    // A simple glyph carries the instruction length even when it is 0, unlike a composite, which
    // leaves the field out.
    b.U16(static_cast<uint32_t>(g.instructions.size())).Raw(g.instructions);
    // One flag byte a point: on the curve, with none of the short or repeated forms. Both
    // coordinates must therefore follow as full 16-bit differences.
    for (size_t i = 0; i < points; ++i)
        b.U8(0x01);
    // All x differences come first, then all y. The running value carries over from one contour to
    // the next and is reset only between the axes. The box 50,0,450,700 gives x 50, 0, 400, 0 and
    // y 0, 700, 0, -700.
    int16_t last = 0;
    for (const auto& contour : g.contours)
        for (const auto& p : contour) {
            b.I16(static_cast<int16_t>(p.first - last));
            last = p.first;
        }
    last = 0;
    for (const auto& contour : g.contours)
        for (const auto& p : contour) {
            b.I16(static_cast<int16_t>(p.second - last));
            last = p.second;
        }
    return b.Bytes();
}

namespace {

// Runs of consecutive codes; a run whose glyphs are consecutive too uses
// idDelta, any other the glyph index array. Codes above 0xFFFE are left out.
std::vector<uint8_t> Format4(const std::map<uint32_t, uint16_t>& cmap)
{
    // A run of codes, both ends included. delta stays true as long as the glyph indices rise by
    // one along with the codes.
    struct Seg {
        uint32_t start, end;
        bool delta;
    };
    std::vector<Seg> segs;
    for (auto it = cmap.begin(); it != cmap.end(); ++it) {
        if (it->first > 0xFFFE)
            break;
        // The map is in ascending order, so a code either extends the last run or starts a new
        // one. With 0x41, 0x42, 0x43 mapped to 5, 6, 9 there is one run, and the step from 6 to 9
        // clears its delta.
        if (!segs.empty() && segs.back().end + 1 == it->first) {
            uint16_t prev = cmap.at(segs.back().end);
            if (prev + 1 != it->second)
                segs.back().delta = false;
            segs.back().end = it->first;
        } else {
            segs.push_back({it->first, it->first, true});
        }
    }
    // The format demands a final segment for 0xFFFF. Leaving that code out above keeps it from
    // appearing twice.
    segs.push_back({0xFFFF, 0xFFFF, true});
    uint16_t n = static_cast<uint16_t>(segs.size());
    uint16_t power = 1, log2 = 0;
    while (power * 2 <= n) {
        power = static_cast<uint16_t>(power * 2);
        ++log2;
    }
    BE ids = Big();
    std::vector<uint16_t> rangeOffsets(n, 0);
    for (uint16_t i = 0; i < n; ++i) {
        if (segs[i].delta)
            continue;
        // Offset from the segment's idRangeOffset word to its first id.
        rangeOffsets[i] = static_cast<uint16_t>(2 * (n - i) + ids.Size());
        for (uint32_t c = segs[i].start; c <= segs[i].end; ++c)
            ids.U16(cmap.at(c));
    }
    BE sub = Big();
    // The second field is the length, patched at the end. Three segments give 6, 4, 1 and 2 for
    // the four search fields.
    sub.U16(4).U16(0).U16(0).U16(2u * n).U16(power * 2u).U16(log2).U16(2u * n - power * 2u);
    for (const Seg& s : segs)
        sub.U16(s.end);
    sub.U16(0);
    for (const Seg& s : segs)
        sub.U16(s.start);
    // The delta is added modulo 65536, so it may be negative: 0x41 to glyph 5 is -60, stored as
    // 0xFFC4. The closing segment uses 1, which takes 0xFFFF to glyph 0. Segments with an id array
    // get 0, so their ids are used unchanged.
    for (uint16_t i = 0; i < n; ++i)
        sub.U16(segs[i].delta && segs[i].start != 0xFFFF ? (cmap.at(segs[i].start) - segs[i].start) & 0xFFFF
                : segs[i].start == 0xFFFF                ? 1
                                                         : 0);
    for (uint16_t r : rangeOffsets)
        sub.U16(r);
    sub.Raw(ids.Bytes());
    sub.PatchU16(2, static_cast<uint32_t>(sub.Size()));
    return sub.Bytes();
}

// Sub-header 0 maps single bytes; one more per high byte in use.
std::vector<uint8_t> Format2(const std::map<uint32_t, uint16_t>& cmap)
{
    // Groups the codes by high byte, as pairs of low byte and glyph. Group 0 holds the single-byte
    // codes.
    std::map<uint8_t, std::vector<std::pair<uint8_t, uint16_t>>> byHigh;
    for (const auto& [c, g] : cmap)
        if (c <= 0xFFFF)
            byHigh[static_cast<uint8_t>(c >> 8)].emplace_back(static_cast<uint8_t>(c), g);
    std::vector<uint8_t> highs;
    for (const auto& [h, v] : byHigh)
        if (h != 0)
            highs.push_back(h);
    size_t headers = 1 + highs.size();
    BE sub = Big();
    sub.U16(2).U16(0).U16(0);
    // A key is the sub-header's index times 8, its size in bytes. Key 0 tells the reader that the
    // byte is a complete code.
    for (uint32_t h = 0; h < 256; ++h) {
        auto pos = std::find(highs.begin(), highs.end(), static_cast<uint8_t>(h));
        sub.U16(pos == highs.end() ? 0 : 8u * static_cast<uint32_t>(1 + (pos - highs.begin())));
    }
    size_t headerStart = sub.Size();
    BE arrays = Big();
    for (size_t k = 0; k < headers; ++k) {
        // Indexing creates an empty group 0 when no single-byte code is mapped; its sub-header is
        // needed all the same.
        const auto& entries = byHigh[k == 0 ? 0 : highs[k - 1]];
        uint8_t first = k == 0 ? 0 : 255, last = 0;
        for (const auto& e : entries) {
            first = std::min(first, e.first);
            last = std::max(last, e.first);
        }
        // Sub-header 0 covers all 256 bytes, used or not, while the others are trimmed to their
        // lowest and highest low byte.
        if (k == 0) {
            first = 0;
            last = 255;
        }
        // Gaps between mapped low bytes stay 0, the missing glyph.
        std::vector<uint16_t> ids(static_cast<size_t>(last - first + 1), 0);
        for (const auto& e : entries)
            ids[e.first - first] = e.second;
        // The range offset counts from its own word, 6 bytes into the sub-header, to this
        // sub-header's ids behind all sub-headers. With two of them, the first gets 16 - 6 = 10,
        // and the second 16 + 512 - 14 = 514, after the 256 ids of the first.
        size_t rangeWord = headerStart + 8 * k + 6;
        size_t target = headerStart + 8 * headers + arrays.Size();
        sub.U16(first).U16(static_cast<uint32_t>(ids.size())).U16(0).U16(static_cast<uint32_t>(target - rangeWord));
        for (uint16_t id : ids)
            arrays.U16(id);
    }
    sub.Raw(arrays.Bytes());
    sub.PatchU16(2, static_cast<uint32_t>(sub.Size()));
    return sub.Bytes();
}

// Fixed size: 6 header bytes and one byte for each of 256 codes make 262. Higher codes are
// dropped, and glyph indices have to fit in a byte.
std::vector<uint8_t> Format0(const std::map<uint32_t, uint16_t>& cmap)
{
    BE sub = Big();
    sub.U16(0).U16(262).U16(0);
    for (uint32_t c = 0; c < 256; ++c) {
        auto it = cmap.find(c);
        sub.U8(it == cmap.end() ? 0 : it->second);
    }
    return sub.Bytes();
}

} // namespace

// Explicit cmapSubtables replace the builder's own map whatever cmapKind says, and are written in
// format 4 in the order given. Otherwise cmapKind picks the format for the one subtable made from
// m_cmap.
std::vector<uint8_t> TrueTypeFontBuilder::CmapTable() const
{
    struct Sub {
        uint16_t platform, encoding;
        std::vector<uint8_t> bytes;
    };
    std::vector<Sub> subs;
    if (!cmapSubtables.empty()) {
        for (const TtfCmapSubtable& s : cmapSubtables)
            subs.push_back({s.platform, s.encoding, Format4(s.map)});
    } else if (cmapKind == CmapKind::kMacOnly) {
        subs.push_back({1, 0, Format0(m_cmap)});
    } else if (cmapKind == CmapKind::kFormat4) {
        subs.push_back({3, cmapEncoding, Format4(m_cmap)});
    } else if (cmapKind == CmapKind::kFormat2) {
        subs.push_back({3, cmapEncoding, Format2(m_cmap)});
    }
    BE t = Big();
    t.U16(0).U16(static_cast<uint32_t>(subs.size()));
    // Offsets count from the start of the table, past 4 header bytes and 8 bytes a record; with
    // two subtables the first begins at 20.
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(subs.size());
    for (const Sub& s : subs) {
        t.U16(s.platform).U16(s.encoding).U32(offset);
        offset += static_cast<uint32_t>(s.bytes.size());
    }
    for (const Sub& s : subs)
        t.Raw(s.bytes);
    return t.Bytes();
}

// Writes each name twice, as single bytes for platform 1 and as UTF-16 for platform 3. Doing
// platform 1 first, with ids rising within each platform, gives the sorted record order the format
// requires. An empty styleName drops id 2, while the full name then ends in "Regular".
std::vector<uint8_t> TrueTypeFontBuilder::NameTable() const
{
    struct Rec {
        uint16_t platform, encoding, language, id;
        std::vector<uint8_t> bytes;
    };
    std::vector<Rec> recs;
    std::vector<std::pair<uint16_t, std::string>> names = {{1, familyName}};
    if (!styleName.empty())
        names.emplace_back(2, styleName);
    names.emplace_back(4, familyName + " " + (styleName.empty() ? "Regular" : styleName));
    names.emplace_back(6, postscriptName);
    for (const auto& [id, text] : names)
        recs.push_back({1, 0, 0, id, std::vector<uint8_t>(text.begin(), text.end())});
    for (const auto& [id, text] : names) {
        BE s = Big();
        Utf16(s, text);
        recs.push_back({3, 1, 0x409, id, s.Bytes()});
    }
    BE t = Big();
    t.U16(0).U16(static_cast<uint32_t>(recs.size())).U16(6u + 12u * static_cast<uint32_t>(recs.size()));
    // Counts from the start of the string storage, not of the table. The storage begins at 6 + 12
    // * records, 102 for eight records.
    uint32_t offset = 0;
    for (const Rec& r : recs) {
        t.U16(r.platform)
            .U16(r.encoding)
            .U16(r.language)
            .U16(r.id)
            .U16(static_cast<uint32_t>(r.bytes.size()))
            .U16(offset);
        offset += static_cast<uint32_t>(r.bytes.size());
    }
    for (const Rec& r : recs)
        t.Raw(r.bytes);
    return t.Bytes();
}

std::vector<uint8_t> TrueTypeFontBuilder::KernTable() const
{
    // Sorts a copy by left, then right glyph, since readers may search the pairs by halves and
    // Build must not alter the builder.
    std::vector<TtfKernPair> pairs = kernPairs;
    std::sort(pairs.begin(), pairs.end(), [](const TtfKernPair& a, const TtfKernPair& b) {
        return std::make_pair(a.left, a.right) < std::make_pair(b.left, b.right);
    });
    const uint16_t n = static_cast<uint16_t>(pairs.size());
    BE t = Big();
    // Version 0, one horizontal format-0 subtable.
    t.U16(0).U16(1).U16(0).U16(14u + 6u * n).U16(0x0001);
    SearchFields(t, n, 6);
    for (const TtfKernPair& p : pairs)
        t.U16(p.left).U16(p.right).I16(p.value);
    return t.Bytes();
}

// Makes the per-glyph tables in one pass, so that loca, hmtx and vmtx stay in step with glyf.
// Glyphs from index longMetrics on get only a side bearing and, to a reader, share the last full
// advance.
TrueTypeFontBuilder::GlyphTables TrueTypeFontBuilder::BuildGlyphTables(uint16_t longMetrics) const
{
    GlyphTables out;
    BE glyf = Big(), loca = Big(), hmtx = Big();
    // Starting values for a running minimum and maximum. They remain in the result if no glyph has
    // an outline.
    int fx0 = INT16_MAX, fy0 = INT16_MAX, fx1 = INT16_MIN, fy1 = INT16_MIN;
    BE vmtx = Big();
    // The short format stores half the offset, which is why glyph data below is padded to an even
    // length; the long format pads to four.
    auto locaEntry = [&](size_t off) {
        locaFormat == 0 ? loca.U16(static_cast<uint32_t>(off / 2)) : loca.U32(static_cast<uint32_t>(off));
    };
    const uint16_t numGlyphs = static_cast<uint16_t>(m_glyphs.size());
    for (uint16_t i = 0; i < numGlyphs; ++i) {
        const TtfGlyph& g = m_glyphs[i];
        int16_t bbox[4];
        std::vector<uint8_t> bytes = GlyphBytes(g, bbox);
        // Recorded before the glyph is appended. A glyph's length is the next entry minus its own,
        // so an empty glyph has two equal entries, and one more entry after the loop closes the
        // last glyph.
        locaEntry(glyf.Size());
        glyf.Raw(bytes).Align(locaFormat == 0 ? 2 : 4);
        // Empty glyphs report a zero box, which would wrongly stretch the font's box to the
        // origin.
        if (!bytes.empty()) {
            fx0 = std::min<int>(fx0, bbox[0]);
            fy0 = std::min<int>(fy0, bbox[1]);
            fx1 = std::max<int>(fx1, bbox[2]);
            fy1 = std::max<int>(fy1, bbox[3]);
        }
        // A drawn glyph's bearing is its left edge; the lsb field counts only for a glyph without
        // bytes.
        int16_t lsb = bytes.empty() ? g.lsb : bbox[0];
        if (i < longMetrics)
            hmtx.U16(g.advance).I16(lsb);
        else
            hmtx.I16(lsb);
        out.maxAdvance = std::max(out.maxAdvance, g.advance);
        out.maxVAdvance = std::max(out.maxVAdvance, g.vAdvance);
        vmtx.U16(g.vAdvance).I16(g.topBearing);
    }
    locaEntry(glyf.Size());
    out.glyf = glyf.Bytes();
    out.loca = loca.Bytes();
    out.hmtx = hmtx.Bytes();
    out.vmtx = vmtx.Bytes();
    out.box[0] = fx0;
    out.box[1] = fy0;
    out.box[2] = fx1;
    out.box[3] = fy1;
    return out;
}

// The third field is the checksum adjustment. It must stay 0 here, because Assemble sums the file
// before filling it in. The two time fields are constants, so equal builders give equal bytes. The
// loca format lies at byte 50, where CheckSubsetFont reads it.
std::vector<uint8_t> TrueTypeFontBuilder::HeadTable(const GlyphTables& glyphs) const
{
    BE head = Big();
    head.U32(0x00010000)
        .U32(0x00018000)
        .U32(0)
        .U32(0x5F0F3CF5)
        .U16(0x000B)
        .U16(1000)
        .U32(0x00000000)
        .U32(0xDEADBEEF)
        .U32(0x00000001)
        .U32(0x12345678)
        .I16(static_cast<int16_t>(glyphs.box[0]))
        .I16(static_cast<int16_t>(glyphs.box[1]))
        .I16(static_cast<int16_t>(glyphs.box[2]))
        .I16(static_cast<int16_t>(glyphs.box[3]))
        .U16(0)
        .U16(8)
        .I16(2)
        .I16(static_cast<int16_t>(locaFormat))
        .I16(0);
    return head.Bytes();
}

// longMetrics has to be the value hmtx was built with, or readers would split that table at the
// wrong glyph; Build passes the same one to both.
std::vector<uint8_t> TrueTypeFontBuilder::HheaTable(const GlyphTables& glyphs, uint16_t longMetrics) const
{
    BE hhea = Big();
    hhea.U32(0x00010000)
        .I16(ascender)
        .I16(descender)
        .I16(lineGap)
        .U16(glyphs.maxAdvance)
        .I16(0)
        .I16(0)
        .I16(glyphs.box[2])
        .I16(1)
        .I16(0)
        .I16(7)
        .I16(1)
        .I16(2)
        .I16(3)
        .I16(4)
        .I16(0)
        .U16(longMetrics);
    return hhea.Bytes();
}

std::vector<uint8_t> TrueTypeFontBuilder::VheaTable(const GlyphTables& glyphs) const
{
    // Version 1.1: ascent and descent half an em either side of the centre line.
    BE vhea = Big();
    vhea.U32(0x00011000)
        .I16(500)
        .I16(-500)
        .I16(0)
        .U16(glyphs.maxVAdvance)
        .I16(0)
        .I16(0)
        .I16(static_cast<int16_t>(glyphs.maxVAdvance))
        .I16(0)
        .I16(1)
        .I16(0)
        .I16(0)
        .I16(0)
        .I16(0)
        .I16(0)
        .I16(0)
        .U16(static_cast<uint16_t>(m_glyphs.size()));
    return vhea.Bytes();
}

// CFF fonts use the short version, which holds nothing but the glyph count. The TrueType limits
// are constants, not measured from the glyphs: 40 points, 4 contours, 3 parts to a composite. A
// larger test glyph needs them raised.
std::vector<uint8_t> TrueTypeFontBuilder::MaxpTable() const
{
    const uint16_t numGlyphs = static_cast<uint16_t>(m_glyphs.size());
    BE maxp = Big();
    if (cffOutlines)
        maxp.U32(0x00005000).U16(numGlyphs);
    else
        maxp.U32(0x00010000)
            .U16(numGlyphs)
            .U16(40)
            .U16(4)
            .U16(30)
            .U16(3)
            .U16(2)
            .U16(0)
            .U16(5)
            .U16(6)
            .U16(0)
            .U16(64)
            .U16(128)
            .U16(3)
            .U16(2);
    return maxp.Bytes();
}

std::vector<uint8_t> TrueTypeFontBuilder::PostTable() const
{
    BE post = Big();
    // Version 3 says the font has no glyph names, version 2 that they follow. The count written is
    // that of glyphNames, so the list should have one name for each glyph.
    post.U32(glyphNames.empty() ? 0x00030000 : 0x00020000)
        .U32(static_cast<uint32_t>(italicAngle))
        .I16(-75)
        .I16(50)
        .U32(0)
        .U32(11)
        .U32(22)
        .U32(33)
        .U32(44);
    if (!glyphNames.empty()) {
        // Every glyph's name is a Pascal string after the index array, the
        // first at index 258 (past the Macintosh standard order).
        post.U16(static_cast<uint32_t>(glyphNames.size()));
        for (size_t i = 0; i < glyphNames.size(); ++i)
            post.U16(static_cast<uint32_t>(258 + i));
        for (const std::string& name : glyphNames)
            post.U8(static_cast<uint32_t>(std::min<size_t>(name.size(), 255))).Text(name.substr(0, 255));
    }
    return post.Bytes();
}

// Collects the tables by tag and hands them to Assemble. It changes nothing in the builder, so a
// test can build, alter a field and build again.
std::vector<uint8_t> TrueTypeFontBuilder::Build() const
{
    std::map<std::string, std::vector<uint8_t>> tables;
    const uint16_t numGlyphs = static_cast<uint16_t>(m_glyphs.size());
    const uint16_t longMetrics =
        numberOfHMetrics < 0 ? numGlyphs : static_cast<uint16_t>(std::min<int>(numberOfHMetrics, numGlyphs));
    const GlyphTables glyphs = BuildGlyphTables(longMetrics);

    tables["head"] = HeadTable(glyphs);
    tables["hhea"] = HheaTable(glyphs, longMetrics);
    if (verticalMetrics) {
        tables["vhea"] = VheaTable(glyphs);
        tables["vmtx"] = glyphs.vmtx;
    }
    if (!kernPairs.empty())
        tables["kern"] = KernTable();
    tables["maxp"] = MaxpTable();

    BE os2 = Big();
    // Ten bytes are given and the rest is zero up to 96, the size of a version 4 table.
    os2.U16(4).I16(500).U16(weightClass).U16(5).U16(0).Zeros(96 - 10);
    tables["OS/2"] = os2.Bytes();
    tables["post"] = PostTable();
    tables["name"] = NameTable();
    if (cmapKind != CmapKind::kNone || !cmapSubtables.empty())
        tables["cmap"] = CmapTable();
    tables["hmtx"] = glyphs.hmtx;
    // CFF fonts get no glyf, loca or hinting tables, and the file then starts with 'OTTO' in place
    // of 0x00010000.
    if (cffOutlines) {
        tables["CFF "] = {1, 0, 4, 1, 0, 0, 0, 0};
    } else {
        tables["glyf"] = glyphs.glyf;
        tables["loca"] = glyphs.loca;
        if (hinting) {
            tables["cvt "] = {0, 10, 0, 20, 0, 30};
            tables["fpgm"] = {0xB0, 0x00, 0x2C, 0x01}; // PUSHB 0, FDEF ... (bytes only copied)
            tables["prep"] = {0xB0, 0x01, 0x00};
        }
    }
    // Runs after the built tables so that an extra table replaces one of the same tag. Omissions
    // come last and remove extra tables too; without head, Assemble skips the adjustment.
    for (const auto& [tag, bytes] : extraTables)
        tables[tag] = bytes;
    for (const std::string& tag : omitTables)
        tables.erase(tag);
    return Assemble(cffOutlines ? Tag("OTTO") : 0x00010000, tables);
}

// Puts complete fonts one after another behind a 'ttcf' header, each on a four-byte boundary.
// Nothing is shared between the faces. With two fonts the header takes 12 + 8 bytes, so the first
// begins at 20 and its table at 60 moves to 80.
std::vector<uint8_t> TrueTypeFontBuilder::Collection(const std::vector<std::vector<uint8_t>>& fonts)
{
    BE out = Big();
    out.Text("ttcf").U32(0x00010000).U32(static_cast<uint32_t>(fonts.size()));
    size_t offsets = out.Size();
    out.Zeros(4 * fonts.size());
    for (size_t i = 0; i < fonts.size(); ++i) {
        out.Align(4);
        uint32_t base = static_cast<uint32_t>(out.Size());
        out.PatchU32(offsets + 4 * i, base);
        out.Raw(fonts[i]);
        // Table offsets in a collection count from the start of the file.
        const CByteSpan font(fonts[i]);
        const uint16_t n = font.U16BE(4);
        for (uint16_t t = 0; t < n; ++t) {
            // The offset field lies 8 bytes into a directory record. The old value is read from
            // the untouched input font, and the table checksums stay right because the table bytes
            // do not change.
            const size_t at = 12 + 16 * size_t(t) + 8;
            out.PatchU32(base + at, font.U32BE(at) + base);
        }
    }
    return out.Bytes();
}

// Gives a layout table with an empty script list, such as GsubBuilder makes, the listed scripts
// and languages. The two-byte count is replaced by a whole list and the lists behind it move back.
// A table that does not fit this description is returned unchanged.
std::vector<uint8_t> WithLayoutScripts(const std::vector<uint8_t>& table, const std::vector<TtfLayoutScript>& scripts)
{
    const size_t at = BigU16(table, 4);
    if (table.size() < 10 || at < 10 || at + 2 > table.size() || BigU16(table, at) != 0)
        return table; // not a table with an empty script list

    // Script list: records, then each script table followed by its language
    // systems (lookup order 0, no required feature, the feature indices).
    BE list = Big();
    list.U16(static_cast<uint32_t>(scripts.size()));
    const size_t records = list.Size();
    list.Zeros(6 * scripts.size());
    auto langSys = [&list](const std::vector<uint16_t>& features) {
        list.U16(0).U16(0xFFFF).U16(static_cast<uint32_t>(features.size()));
        for (uint16_t f : features)
            list.U16(f);
    };
    for (size_t i = 0; i < scripts.size(); ++i) {
        const TtfLayoutScript& script = scripts[i];
        const size_t start = list.Size();
        // The added spaces pad a short tag to four characters; Tag ignores what goes beyond them.
        // Records keep the caller's order, so scripts should come sorted by tag.
        list.PatchU32(records + 6 * i, Tag(script.tag + "    "));
        // The list has its own builder, so its size is already the offset from the start of the
        // list. The offsets of language systems count from the script table instead, hence the
        // subtraction of start below.
        list.PatchU16(records + 6 * i + 4, static_cast<uint32_t>(start));
        list.U16(0).U16(static_cast<uint32_t>(script.languages.size()));
        const size_t langRecords = list.Size();
        list.Zeros(6 * script.languages.size());
        // Without a default the offset stays 0, which means that there is none.
        if (script.hasDefault) {
            list.PatchU16(start, static_cast<uint32_t>(list.Size() - start));
            langSys(script.defaultFeatures);
        }
        for (size_t j = 0; j < script.languages.size(); ++j) {
            list.PatchU32(langRecords + 6 * j, Tag(script.languages[j].first + "    "));
            list.PatchU16(langRecords + 6 * j + 4, static_cast<uint32_t>(list.Size() - start));
            langSys(script.languages[j].second);
        }
    }

    BE out = Big();
    out.Raw(table.data(), at).Raw(list.Bytes()).Raw(table.data() + at + 2, table.size() - at - 2);
    // The old count took 2 bytes. One script with one default feature makes a list of 2 + 6 + 4 +
    // 8 = 20, so a feature list at 12 moves by 18 to 30. Offsets inside the feature and lookup
    // lists are relative to those lists and need no change.
    const size_t grown = list.Size() - 2;
    for (size_t field : {6, 8}) {
        const size_t offset = BigU16(table, field);
        if (offset > at)
            out.PatchU16(field, static_cast<uint32_t>(offset + grown));
    }
    return out.Bytes();
}

uint16_t BigU16(const std::vector<uint8_t>& b, size_t at) { return CByteSpan(b).U16BE(at); }

uint32_t BigU32(const std::vector<uint8_t>& b, size_t at) { return CByteSpan(b).U32BE(at); }

// A file that cannot be opened gives an empty vector, the same as an empty file. Binary mode keeps
// line ends as they are.
std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Checks a subset font's directory, checksums, glyph offsets and composite parts, and returns a
// message for each fault; an empty list means none was found. It goes on after most faults but
// returns early when the header or a required table is missing, since the later checks read from
// them.
std::vector<std::string> CheckSubsetFont(const std::vector<uint8_t>& f)
{
    std::vector<std::string> faults;
    auto fault = [&](const std::string& s) { faults.push_back(s); };
    if (f.size() < 12)
        return {"shorter than an offset table"};
    uint16_t n = BigU16(f, 4);
    uint16_t power = 1, log2 = 0;
    while (power * 2 <= n) {
        power = static_cast<uint16_t>(power * 2);
        ++log2;
    }
    if (BigU16(f, 6) != power * 16 || BigU16(f, 8) != log2 || BigU16(f, 10) != n * 16 - power * 16)
        fault("search fields do not match the table count");

    std::map<std::string, SfntTable> tables = ReadSfntDirectory(f);
    if (tables.size() != n)
        fault("directory records missing or repeated");
    uint32_t lastTag = 0;
    for (uint16_t i = 0; i < n; ++i) {
        uint32_t tag = BigU32(f, 12 + 16 * i);
        // Equality counts as a fault too, so a repeated tag is caught here as well.
        if (i > 0 && tag <= lastTag)
            fault("directory not in ascending tag order");
        lastTag = tag;
    }
    for (const auto& [tag, t] : tables) {
        if (t.offset % 4 != 0)
            fault(tag + " not on a four-byte boundary");
        // The sum is formed in 64 bits because two large 32-bit values could wrap round and seem
        // to fit.
        if (static_cast<uint64_t>(t.offset) + t.length > f.size()) {
            fault(tag + " outside the file");
            continue;
        }
        if (SfntChecksum(f.data() + t.offset, t.length) != t.checksum)
            fault(tag + " checksum");
    }
    // Has to precede the lookups below: operator[] would add an empty record for an absent tag,
    // and the fields would be read from offset 0.
    for (const char* required : {"head", "hhea", "maxp", "hmtx", "loca", "glyf"})
        if (!tables.count(required))
            return faults.push_back(std::string("no ") + required), faults;

    const SfntTable &head = tables["head"], &hhea = tables["hhea"], &maxp = tables["maxp"];
    const SfntTable &hmtx = tables["hmtx"], &loca = tables["loca"], &glyf = tables["glyf"];
    uint16_t numGlyphs = BigU16(f, maxp.offset + 4);
    uint16_t longMetrics = BigU16(f, hhea.offset + 34);
    int16_t locaFormat = static_cast<int16_t>(BigU16(f, head.offset + 50));
    if (BigU32(f, head.offset + 12) != 0x5F0F3CF5)
        fault("head magic");
    if (longMetrics != numGlyphs)
        fault("numberOfHMetrics differs from numGlyphs");
    if (hmtx.length != 4u * longMetrics)
        fault("hmtx length");
    size_t entry = locaFormat == 0 ? 2 : 4;
    // There is one entry more than glyphs, and up to 3 bytes of padding are accepted: four glyphs
    // in the short format need 10 bytes and may take 13.
    if (loca.length < entry * (numGlyphs + 1u) || loca.length > entry * (numGlyphs + 1u) + 3)
        fault("loca length does not match numGlyphs");
    uint32_t previous = 0;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (uint32_t g = 0; g <= numGlyphs; ++g) {
        // Short entries hold half the offset. Equal neighbours are allowed, as they mark an empty
        // glyph.
        uint32_t o = locaFormat == 0 ? 2u * BigU16(f, loca.offset + 2 * g) : BigU32(f, loca.offset + 4 * g);
        if (o < previous || o > glyf.length)
            fault("loca entry " + std::to_string(g) + " out of order or beyond glyf");
        if (g > 0)
            ranges.emplace_back(previous, o);
        previous = o;
    }
    for (uint32_t g = 0; g < ranges.size(); ++g) {
        auto [a, b] = ranges[g];
        // Below 10 bytes there is no room for a glyph header, which also covers empty glyphs.
        if (b - a < 10 || b > glyf.length)
            continue;
        const size_t at = glyf.offset + a;
        // Only a negative contour count marks a composite; simple glyphs name no other glyph.
        if (static_cast<int16_t>(BigU16(f, at)) >= 0)
            continue;
        size_t p = at + 10;
        uint16_t flags;
        do {
            if (p + 4 > glyf.offset + b) {
                fault("component records run past glyph " + std::to_string(g));
                break;
            }
            flags = BigU16(f, p);
            if (BigU16(f, p + 2) >= numGlyphs)
                fault("glyph " + std::to_string(g) + " names a component outside the font");
            // The flags give the record's size: 4 bytes for flags and index, 4 or 2 for the
            // offsets, and 2, 4 or 8 for a scale. Flags 0x0023, word offsets with more to come,
            // make 8.
            p += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
        } while (flags & 0x20);
    }
    return faults;
}

namespace {

// Writes ranges if there are any, else the plain glyph list. A range stores the coverage index of
// its first glyph, so 5..7 followed by 10..10 get 0 and 3. Glyphs have to be in ascending order in
// both forms.
void WriteCoverage(BE& w, const GsubBuilder::Lookup::Sub& sub)
{
    if (!sub.ranges.empty()) {
        w.U16(2).U16(static_cast<uint32_t>(sub.ranges.size()));
        uint32_t index = 0;
        for (const auto& [first, last] : sub.ranges) {
            w.U16(first).U16(last).U16(index);
            index += static_cast<uint32_t>(last - first + 1);
        }
    } else {
        w.U16(1).U16(static_cast<uint32_t>(sub.coverage.size()));
        for (uint16_t g : sub.coverage)
            w.U16(g);
    }
}

std::vector<uint8_t> LookupBytes(const GsubBuilder::Lookup& l)
{
    // The lookup table, then its subtables, each followed by its coverage.
    BE lw = Big();
    lw.U16(static_cast<uint32_t>(l.type)).U16(0).U16(static_cast<uint32_t>(l.subtables.size()));
    const size_t offsets = lw.Size();
    lw.Zeros(2 * l.subtables.size());
    for (size_t i = 0; i < l.subtables.size(); ++i) {
        const GsubBuilder::Lookup::Sub& s = l.subtables[i];
        lw.PatchU16(offsets + 2 * i, static_cast<uint32_t>(lw.Size()));
        // The subtable has its own builder because its coverage offset counts from the subtable's
        // start. The body is a single substitution whatever type the lookup names.
        BE sw = Big();
        sw.U16(static_cast<uint32_t>(s.format));
        if (s.format == 1) {
            sw.U16(6).I16(s.delta);
        } else {
            // Coverage follows three header words and the substitutes, so two substitutes put it
            // at 10. Format 1 has the delta as its third word and nothing more, hence the 6 above.
            sw.U16(static_cast<uint32_t>(6 + s.substitutes.size() * 2))
                .U16(static_cast<uint32_t>(s.substitutes.size()));
            for (uint16_t g : s.substitutes)
                sw.U16(g);
        }
        WriteCoverage(sw, s);
        lw.Raw(sw.Bytes());
    }
    return lw.Bytes();
}

} // namespace

std::vector<uint8_t> GsubBuilder::Build() const
{
    // Header (10) | script list (2: no scripts) | feature list | lookup list.
    BE w = Big();
    // The lookup list offset is the last header field and is patched once the features are
    // written. The final zero is not part of the header but the script count at byte 10.
    w.U32(version).U16(10).U16(12).U16(0).U16(0);

    w.U16(static_cast<uint32_t>(features.size()));
    // Offsets count from the feature list: past its count and 6 bytes a record, so a single
    // feature lies at 8. The sizes added in this loop must match what the next one writes.
    size_t featureOffset = 2 + features.size() * 6;
    for (const Feature& f : features) {
        std::string tag = f.tag;
        // Pads a short tag with spaces and cuts a long one, since the records have a fixed size.
        tag.resize(4, ' ');
        w.Text(tag).U16(static_cast<uint32_t>(featureOffset));
        featureOffset += 4 + f.lookupIndices.size() * 2;
    }
    for (const Feature& f : features) {
        w.U16(0).U16(static_cast<uint32_t>(f.lookupIndices.size()));
        for (uint16_t i : f.lookupIndices)
            w.U16(i);
    }

    const size_t lookupList = w.Size();
    w.PatchU16(8, static_cast<uint32_t>(lookupList));
    w.U16(static_cast<uint32_t>(lookups.size()));
    const size_t offsets = w.Size();
    w.Zeros(2 * lookups.size());
    for (size_t i = 0; i < lookups.size(); ++i) {
        w.PatchU16(offsets + 2 * i, static_cast<uint32_t>(w.Size() - lookupList));
        w.Raw(LookupBytes(lookups[i]));
    }
    return w.Bytes();
}

// Makes a table with the one feature 'vert', whose only lookup turns each first glyph into its
// second. The pairs may come in any order.
std::vector<uint8_t> GsubBuilder::Vert(const std::vector<std::pair<uint16_t, uint16_t>>& pairs)
{
    GsubBuilder b;
    b.features.push_back({"vert", {0}});
    Lookup::Sub s;
    auto sorted = pairs;
    // Coverage must ascend, and the substitute at a position belongs to the covered glyph at the
    // same position, so the pairs are sorted whole before being split.
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [glyph, vertical] : sorted) {
        s.coverage.push_back(glyph);
        s.substitutes.push_back(vertical);
    }
    b.lookups.push_back({1, {s}});
    return b.Build();
}

// Stores each 16-bit unit high byte first. Surrogates are copied like other units, so the text may
// hold unpaired ones.
TtfNameRecord TtfNameRecord::Utf16(uint16_t platform, uint16_t encoding, uint16_t language, uint16_t nameId,
                                   std::u16string_view text)
{
    TtfNameRecord r{platform, encoding, language, nameId, {}};
    for (const char16_t c : text) {
        r.bytes.push_back(static_cast<uint8_t>(c >> 8));
        r.bytes.push_back(static_cast<uint8_t>(c));
    }
    return r;
}

// Takes the bytes as they are, for text already in the encoding the record names.
TtfNameRecord TtfNameRecord::Raw(uint16_t platform, uint16_t encoding, uint16_t language, uint16_t nameId,
                                 std::string_view bytes)
{
    return {platform, encoding, language, nameId, std::vector<uint8_t>(bytes.begin(), bytes.end())};
}

// Writes the records in the order given, without sorting or merging, so a test decides on order
// and duplicates. String offsets count from the storage behind the records, which begins at 30 for
// two of them.
std::vector<uint8_t> NameTableOf(const std::vector<TtfNameRecord>& records)
{
    BE t = Big();
    const uint32_t count = static_cast<uint32_t>(records.size());
    t.U16(0).U16(count).U16(6u + 12u * count);
    uint32_t offset = 0;
    for (const TtfNameRecord& r : records) {
        t.U16(r.platform).U16(r.encoding).U16(r.language).U16(r.nameId);
        t.U16(static_cast<uint32_t>(r.bytes.size())).U16(offset);
        offset += static_cast<uint32_t>(r.bytes.size());
    }
    for (const TtfNameRecord& r : records)
        t.Raw(r.bytes);
    return t.Bytes();
}
