/*
 * Builds small TrueType fonts in memory, and the GSUB tables they may carry, for tests that need
 * exact metrics. Glyphs are collected in a list whose positions are the glyph numbers, and Build
 * turns that list into separate tables before writing the directory and the data. A GSUB table is
 * made beforehand from glyph numbers, so those glyphs must already have their final places in the
 * list. CTempFile gives the bytes a file on disk that is removed with the object.
 */
#include "support/TinyFont.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>

namespace tinyfont {

namespace {

// Ranges take precedence over the single glyph list when both are set. Neither is sorted here, so
// the caller must supply them in ascending order.
void WriteCoverage(CByteWriter& w, const CGsubBuilder::Lookup::Sub& sub)
{
    if (!sub.ranges.empty()) {
        w.U16(2);
        w.U16(static_cast<uint32_t>(sub.ranges.size()));
        uint32_t index = 0;
        for (const auto& r : sub.ranges) {
            w.U16(r.first);
            w.U16(r.second);
            w.U16(index);
            // Each range records the coverage index of its first glyph: ranges 5..7 and 10..12
            // start at 0 and 3.
            index += static_cast<uint32_t>(r.second - r.first + 1);
        }
    } else {
        w.U16(1);
        w.U16(static_cast<uint32_t>(sub.coverage.size()));
        for (uint16_t g : sub.coverage) {
            w.U16(g);
        }
    }
}

} // namespace

std::vector<uint8_t> CGsubBuilder::Build() const
{
    // Layout: header (10) | script list (2: no scripts) | feature list | lookup list.
    CByteWriter w;
    w.U32(version);
    w.U16(10); // script list
    w.U16(12); // feature list
    w.U16(0);  // lookup list, patched below
    w.U16(0);  // empty script list

    const size_t featureList = w.Size();
    w.U16(static_cast<uint32_t>(features.size()));
    // Feature offsets count from the start of the feature list, after its count and six bytes per
    // record; a single feature is at 8.
    size_t featureOffset = 2 + features.size() * 6;
    for (const Feature& f : features) {
        std::string tag = f.tag;
        // Tags take exactly four bytes: shorter ones are filled with spaces, longer ones cut.
        tag.resize(4, ' ');
        w.Tag(tag.c_str());
        w.U16(static_cast<uint32_t>(featureOffset));
        featureOffset += 4 + f.lookupIndices.size() * 2;
    }
    for (const Feature& f : features) {
        w.U16(0);
        w.U16(static_cast<uint32_t>(f.lookupIndices.size()));
        for (uint16_t i : f.lookupIndices) {
            w.U16(i);
        }
    }
    (void)featureList;

    const size_t lookupList = w.Size();
    std::vector<uint8_t> bytes = w.Data();
    // The lookup list's place is known only once the features are written. With one feature of one
    // lookup it is 12 + 14 = 26. The field has two bytes, so the position must stay below 65536.
    bytes[8] = static_cast<uint8_t>(lookupList >> 8);
    bytes[9] = static_cast<uint8_t>(lookupList);

    // Each lookup is written as: lookup table, then its subtables, each
    // subtable followed by its coverage.
    CByteWriter list;
    list.U16(static_cast<uint32_t>(lookups.size()));
    std::vector<CByteWriter> blobs;
    for (const Lookup& l : lookups) {
        CByteWriter lw;
        lw.U16(static_cast<uint32_t>(l.type));
        lw.U16(0);
        lw.U16(static_cast<uint32_t>(l.subtables.size()));
        // Subtable offsets count from the start of their own lookup table.
        size_t subOffset = 6 + l.subtables.size() * 2;
        std::vector<CByteWriter> subs;
        for (const auto& s : l.subtables) {
            CByteWriter sw;
            sw.U16(static_cast<uint32_t>(s.format));
            if (s.format == 1) {
                // The coverage follows the subtable directly: at 6 in format 1, which holds only a
                // delta, and at 6 plus two bytes per substitute otherwise.
                sw.U16(6);
                sw.S16(s.delta);
            } else {
                sw.U16(static_cast<uint32_t>(6 + s.substitutes.size() * 2));
                sw.U16(static_cast<uint32_t>(s.substitutes.size()));
                for (uint16_t g : s.substitutes) {
                    sw.U16(g);
                }
            }
            WriteCoverage(sw, s);
            lw.U16(static_cast<uint32_t>(subOffset));
            subOffset += sw.Size();
            subs.push_back(sw);
        }
        for (const auto& sw : subs) {
            lw.Bytes(sw.Data());
        }
        blobs.push_back(lw);
    }
    // Lookup offsets count from the start of the lookup list, so all lookups are built first to
    // learn their sizes.
    size_t offset = 2 + lookups.size() * 2;
    for (const auto& b : blobs) {
        list.U16(static_cast<uint32_t>(offset));
        offset += b.Size();
    }
    for (const auto& b : blobs) {
        list.Bytes(b.Data());
    }
    bytes.insert(bytes.end(), list.Data().begin(), list.Data().end());
    return bytes;
}

std::vector<uint8_t> CGsubBuilder::Vert(const std::vector<std::pair<uint16_t, uint16_t>>& pairs)
{
    CGsubBuilder b;
    b.features.push_back({"vert", {0}});
    Lookup l;
    Lookup::Sub s;
    auto sorted = pairs;
    // The substitute is found by coverage index, so both lists must stay in step while the
    // coverage ascends. Pairs 9 to 20 and 4 to 21 give coverage 4, 9 and substitutes 21, 20.
    std::sort(sorted.begin(), sorted.end());
    for (const auto& p : sorted) {
        s.coverage.push_back(p.first);
        s.substitutes.push_back(p.second);
    }
    l.subtables.push_back(s);
    b.lookups.push_back(l);
    return b.Build();
}

uint16_t CTinyFontBuilder::Add(uint32_t codepoint, int advance, int xMin, int yMin, int xMax, int yMax)
{
    // Glyph 0 is the one shown for missing characters, so it is put in first and the first real
    // glyph gets number 1.
    if (glyphs.empty()) {
        glyphs.push_back(Glyph{0, 500, true});
    }
    Glyph g;
    g.codepoint = codepoint;
    g.advance = advance;
    g.xMin = xMin;
    g.yMin = yMin;
    g.xMax = xMax;
    g.yMax = yMax;
    glyphs.push_back(g);
    return static_cast<uint16_t>(glyphs.size() - 1);
}

// The glyph keeps a default box in the list, but the flag makes Build write an advance and no
// outline.
uint16_t CTinyFontBuilder::AddEmpty(uint32_t codepoint, int advance)
{
    const uint16_t index = Add(codepoint, advance);
    glyphs[index].empty = true;
    return index;
}

// Returns the first match, so a code point added twice resolves to the earlier glyph. Zero means
// not mapped, which is also the answer for code point 0.
uint16_t CTinyFontBuilder::GlyphOf(uint32_t codepoint) const
{
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (codepoint != 0 && glyphs[i].codepoint == codepoint) {
            return static_cast<uint16_t>(i);
        }
    }
    return 0;
}

std::vector<uint8_t> CTinyFontBuilder::Build() const
{
    // Working on a copy lets a builder without glyphs still give a font with glyph 0, and leaves
    // the builder unchanged.
    std::vector<Glyph> gl = glyphs;
    if (gl.empty()) {
        gl.push_back(Glyph{0, 500, true});
    }
    const uint32_t numGlyphs = static_cast<uint32_t>(gl.size());
    int advanceMax = 0;
    int vAdvanceMax = 0;
    for (const Glyph& g : gl) {
        advanceMax = std::max(advanceMax, g.advance);
        vAdvanceMax = std::max(vAdvanceMax, g.vAdvance);
    }

    std::map<std::string, std::vector<uint8_t>> tables;

    {
        CByteWriter w; // head
        w.U32(0x00010000);
        w.U32(0x00010000);
        w.U32(0);
        w.U32(0x5F0F3CF5);
        w.U16(0x000B);
        w.U16(static_cast<uint32_t>(unitsPerEm));
        w.U32(0); w.U32(0); w.U32(0); w.U32(0);
        // The font box comes from the ascender, descender and largest advance, not from the
        // outlines.
        w.S16(0); w.S16(descender); w.S16(advanceMax); w.S16(ascender);
        w.U16(0);
        w.U16(8);
        w.S16(2);
        w.S16(1); // long loca
        w.S16(0);
        tables["head"] = w.Data();
    }
    {
        CByteWriter w; // hhea
        w.U32(0x00010000);
        w.S16(ascender);
        w.S16(descender);
        w.S16(lineGap);
        w.U16(static_cast<uint32_t>(advanceMax));
        w.S16(0); w.S16(0); w.S16(advanceMax);
        w.S16(1); w.S16(0); w.S16(0);
        w.S16(0); w.S16(0); w.S16(0); w.S16(0);
        w.S16(0);
        // Equal to the glyph count, so hmtx must hold an advance and a bearing for every glyph.
        w.U16(numGlyphs);
        tables["hhea"] = w.Data();
    }
    {
        CByteWriter w; // maxp
        w.U32(0x00010000);
        w.U16(numGlyphs);
        w.U16(4); w.U16(1); w.U16(0); w.U16(0);
        w.U16(2); w.U16(0); w.U16(0); w.U16(0); w.U16(0); w.U16(0); w.U16(0); w.U16(0); w.U16(0);
        tables["maxp"] = w.Data();
    }
    {
        CByteWriter hm;
        CByteWriter glyf;
        CByteWriter loca;
        for (const Glyph& g : gl) {
            hm.U16(static_cast<uint32_t>(g.advance));
            hm.S16(g.empty ? 0 : g.xMin);
            // An outline's length is the difference between neighbouring loca entries. An empty
            // glyph adds no bytes, so its entry equals the next one and its length is zero.
            loca.U32(static_cast<uint32_t>(glyf.Size()));
            if (g.empty) {
                continue;
            }
            glyf.S16(1);
            glyf.S16(g.xMin); glyf.S16(g.yMin); glyf.S16(g.xMax); glyf.S16(g.yMax);
            // Index of the contour's last point, which makes four points; the zero after it means
            // no instructions.
            glyf.U16(3);
            glyf.U16(0);
            for (int i = 0; i < 4; ++i) {
                // On-curve point whose x and y deltas are both stored as 16-bit values.
                glyf.U8(0x01);
            }
            // Points (xMin,yMin) (xMin,yMax) (xMax,yMax) (xMax,yMin), as deltas.
            glyf.S16(g.xMin); glyf.S16(0); glyf.S16(g.xMax - g.xMin); glyf.S16(0);
            // A box from (100,-50) to (900,800) gives x deltas 100, 0, 800, 0 and y deltas -50,
            // 850, 0, -850.
            glyf.S16(g.yMin); glyf.S16(g.yMax - g.yMin); glyf.S16(0); glyf.S16(g.yMin - g.yMax);
            // An outline takes 34 bytes and is padded to 36, so the next one starts on a multiple
            // of four.
            glyf.PadTo4();
        }
        // One entry more than there are glyphs, to mark the end of the last outline.
        loca.U32(static_cast<uint32_t>(glyf.Size()));
        tables["hmtx"] = hm.Data();
        tables["glyf"] = glyf.Data();
        tables["loca"] = loca.Data();
    }
    {
        // cmap: one format-12 subtable (platform 3, encoding 10), one group per
        // mapped glyph.
        std::vector<std::pair<uint32_t, uint32_t>> map;
        for (size_t i = 0; i < gl.size(); ++i) {
            // Glyphs with code point 0 stay unmapped: glyph 0 itself and forms reached by
            // substitution.
            if (gl[i].codepoint != 0) {
                map.emplace_back(gl[i].codepoint, static_cast<uint32_t>(i));
            }
        }
        // Format 12 groups must ascend by character code, whatever the order of the Add calls.
        std::sort(map.begin(), map.end());
        CByteWriter w;
        w.U16(0);
        w.U16(1);
        w.U16(3); w.U16(10); w.U32(12);
        w.U16(12); w.U16(0);
        w.U32(static_cast<uint32_t>(16 + map.size() * 12));
        w.U32(0);
        w.U32(static_cast<uint32_t>(map.size()));
        for (const auto& m : map) {
            w.U32(m.first); w.U32(m.first); w.U32(m.second);
        }
        tables["cmap"] = w.Data();
    }
    {
        CByteWriter w; // name: no records
        w.U16(0); w.U16(0); w.U16(6);
        tables["name"] = w.Data();
    }
    {
        CByteWriter w; // post 3.0
        w.U32(0x00030000);
        w.U32(0); w.S16(-100); w.S16(50);
        w.U32(0); w.U32(0); w.U32(0); w.U32(0); w.U32(0);
        tables["post"] = w.Data();
    }
    if (vertical) {
        CByteWriter vh;
        vh.U32(0x00011000);
        vh.S16(unitsPerEm / 2); vh.S16(-unitsPerEm / 2); vh.S16(0);
        vh.U16(static_cast<uint32_t>(vAdvanceMax));
        vh.S16(0); vh.S16(0); vh.S16(vAdvanceMax);
        vh.S16(0); vh.S16(1); vh.S16(0);
        vh.S16(0); vh.S16(0); vh.S16(0); vh.S16(0);
        vh.S16(0);
        vh.U16(numGlyphs);
        tables["vhea"] = vh.Data();
        CByteWriter vm;
        for (const Glyph& g : gl) {
            vm.U16(static_cast<uint32_t>(g.vAdvance));
            vm.S16(g.topBearing);
        }
        tables["vmtx"] = vm.Data();
    }
    if (!kernPairs.empty()) {
        std::vector<std::pair<std::pair<uint16_t, uint16_t>, int>> pairs;
        for (const auto& k : kernPairs) {
            // A character that the font does not map becomes glyph 0 in the pair.
            pairs.push_back({{GlyphOf(k.first.first), GlyphOf(k.first.second)}, k.second});
        }
        // Sorted by glyph numbers, not characters, because readers search the pairs by left and
        // right glyph.
        std::sort(pairs.begin(), pairs.end());
        CByteWriter w;
        w.U16(0);
        w.U16(1);
        w.U16(0);
        w.U16(static_cast<uint32_t>(14 + pairs.size() * 6));
        w.U16(0x0001);
        const uint32_t n = static_cast<uint32_t>(pairs.size());
        uint32_t entrySelector = 0;
        // For a single pair the loop does not run: entrySelector 0, searchRange 6, range shift 0.
        while ((2u << entrySelector) <= n) {
            ++entrySelector;
        }
        const uint32_t searchRange = (1u << entrySelector) * 6;
        w.U16(n); w.U16(searchRange); w.U16(entrySelector); w.U16(n * 6 - searchRange);
        for (const auto& p : pairs) {
            w.U16(p.first.first); w.U16(p.first.second); w.S16(p.second);
        }
        tables["kern"] = w.Data();
    }
    if (!gsub.empty()) {
        // The bytes go in as they are; their glyph numbers are not checked against the list.
        tables["GSUB"] = gsub;
    }

    CByteWriter out;
    const uint32_t numTables = static_cast<uint32_t>(tables.size());
    uint32_t entrySelector = 0;
    // Twelve tables, as in a font with vertical metrics and GSUB but no kerning, give
    // entrySelector 3, searchRange 128 and range shift 64.
    while ((2u << entrySelector) <= numTables) {
        ++entrySelector;
    }
    const uint32_t searchRange = (1u << entrySelector) * 16;
    out.U32(0x00010000);
    out.U16(numTables);
    out.U16(searchRange);
    out.U16(entrySelector);
    out.U16(numTables * 16 - searchRange);
    uint32_t offset = 12 + numTables * 16;
    for (const auto& t : tables) { // std::map keeps the tags sorted
        out.Tag(t.first.c_str());
        uint32_t sum = 0;
        for (size_t i = 0; i < t.second.size(); ++i) {
            sum += static_cast<uint32_t>(t.second[i]) << (24 - 8 * (i % 4));
        }
        out.U32(sum);
        out.U32(offset);
        out.U32(static_cast<uint32_t>(t.second.size()));
        // Must advance by the padded size, in step with PadTo4 in the loop below, or later offsets
        // would point into the wrong table; 34 bytes advance it by 36.
        offset += static_cast<uint32_t>((t.second.size() + 3) & ~size_t(3));
    }
    for (const auto& t : tables) {
        out.Bytes(t.second);
        out.PadTo4();
    }
    return out.Data();
}

bool CTinyFontBuilder::WriteFile(const std::string& path) const
{
    const std::vector<uint8_t> bytes = Build();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed after a short write too, and a failed final
    // flush counts as failure.
    return std::fclose(f) == 0 && ok;
}

CTempFile::CTempFile(const std::string& suffix)
{
    const char* dir = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string tmpl = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/orvia-test-XXXXXX" + suffix;
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // mkstemps fills in the X characters in the buffer, which must be writable and end in a zero;
    // the suffix length tells it where they stop.
    const int fd = mkstemps(buf.data(), static_cast<int>(suffix.size()));
    if (fd >= 0) {
        // Only the name is kept; the empty file stays on disk to hold it. When creation fails the
        // path stays empty and the destructor removes nothing.
        close(fd);
        m_path = buf.data();
    }
}

CTempFile::~CTempFile()
{
    if (!m_path.empty()) {
        std::remove(m_path.c_str());
    }
}

std::wstring CTempFile::WidePath() const
{
    // Widens byte by byte without decoding, which suits ASCII paths only.
    return std::wstring(m_path.begin(), m_path.end());
}

bool CTempFile::Write(const std::vector<uint8_t>& bytes) const
{
    // Opening with "wb" empties the file, so each Write replaces what an earlier one left.
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool CTempFile::Write(const std::string& text) const
{
    return Write(std::vector<uint8_t>(text.begin(), text.end()));
}

} // namespace tinyfont
