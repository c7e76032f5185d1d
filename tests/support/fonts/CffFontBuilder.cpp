/*
 * Turns a list of box glyphs into the bytes of a complete CFF font. Glyphs are added first; Build
 * then encodes them as charstrings, gathers the strings and charset ids, and joins the tables. The
 * top dictionary comes early but holds the offsets of what follows it, so the offsets are summed
 * from finished table sizes, and those sums must follow the same order as the final write.
 */
#include "support/fonts/CffFontBuilder.h"

#include "tools/gen/books/ByteBuilder.h"

namespace {

// The first string ID after the standard strings.
constexpr uint16_t kFirstCustomString = 391;

// A DICT operand. Offsets are written in the five-byte form whatever their
// value, so a dictionary's size is known before the offsets are.
void DictInt(std::vector<uint8_t>& out, int32_t v, bool wide = false)
{
    if (!wide && v >= -107 && v <= 107) {
        out.push_back(uint8_t(v + 139));
    } else if (!wide && v >= -32768 && v <= 32767) {
        out.push_back(28);
        out.push_back(uint8_t(uint16_t(v) >> 8));
        out.push_back(uint8_t(v));
    } else {
        out.push_back(29);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(uint32_t(v) >> shift));
    }
}

// Two-byte operators are passed as 1200 plus their second byte: 1230 comes out as 12, 30, while 18
// comes out as the single byte 18.
void DictOp(std::vector<uint8_t>& out, int op)
{
    if (op >= 1200)
        out.push_back(12);
    out.push_back(uint8_t(op % 1200));
}

// A Type 2 charstring number.
void CharNumber(std::vector<uint8_t>& out, int v)
{
    if (v >= -107 && v <= 107) {
        out.push_back(uint8_t(v + 139));
    } else if (v >= 108 && v <= 1131) {
        // The first byte carries the high part and the second the low eight bits: 600 leaves 492,
        // written as 248, 236.
        v -= 108;
        out.push_back(uint8_t(247 + v / 256));
        out.push_back(uint8_t(v % 256));
    } else if (v >= -1131 && v <= -108) {
        v = -v - 108;
        out.push_back(uint8_t(251 + v / 256));
        out.push_back(uint8_t(v % 256));
    } else {
        out.push_back(28);
        out.push_back(uint8_t(uint16_t(v) >> 8));
        out.push_back(uint8_t(v));
    }
}

// The advance (nominal width 0), then the box as one closed path.
std::vector<uint8_t> BoxCharString(const CffGlyph& g)
{
    std::vector<uint8_t> s;
    // The width goes ahead of the first operator's own operands, which is rmoveto, or endchar when
    // the box is empty. It is stored relative to nominalWidthX, which Build sets to 0, so the
    // advance goes in unchanged.
    CharNumber(s, g.advance);
    if (g.x1 > g.x0 && g.y1 > g.y0) {
        CharNumber(s, g.x0);
        CharNumber(s, g.y0);
        s.push_back(21); // rmoveto
        const int w = g.x1 - g.x0;
        const int h = g.y1 - g.y0;
        // Three relative lines, right, up and left; the fill closes the fourth side. The default
        // box gives 400 0, 0 700, -400 0.
        for (int v : {w, 0, 0, h, -w, 0})
            CharNumber(s, v);
        s.push_back(5); // rlineto
    }
    s.push_back(14); // endchar
    return s;
}

// An INDEX with four-byte offsets.
std::vector<uint8_t> Index(const std::vector<std::vector<uint8_t>>& items)
{
    ByteBuilder b(ByteBuilder::Order::kBig);
    b.U16(uint32_t(items.size()));
    if (items.empty())
        return b.Bytes();
    b.U8(4);
    // Offsets count from 1, and there is one more than there are items, the last marking the end:
    // items of 3 and 5 bytes give 1, 4, 9.
    uint32_t offset = 1;
    b.U32(offset);
    for (const auto& item : items) {
        offset += uint32_t(item.size());
        b.U32(offset);
    }
    for (const auto& item : items)
        b.Raw(item);
    return b.Bytes();
}

std::vector<uint8_t> TextBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

} // namespace

// The index is the place in the list, so the order of adding matters. In a CID-keyed font it need
// not equal the glyph's CID.
uint16_t CffFontBuilder::Add(const CffGlyph& glyph)
{
    m_glyphs.push_back(glyph);
    return uint16_t(m_glyphs.size() - 1);
}

uint16_t CffFontBuilder::AddBox(const std::string& name, int16_t top, uint16_t advance)
{
    CffGlyph g;
    g.name = name;
    g.y1 = top;
    g.advance = advance;
    return Add(g);
}

uint16_t CffFontBuilder::AddCidBox(uint16_t cid, int16_t top, uint16_t advance)
{
    CffGlyph g;
    g.cid = cid;
    g.y1 = top;
    g.advance = advance;
    return Add(g);
}

std::vector<uint8_t> CffFontBuilder::Build() const
{
    // Strings: the glyph names, or the registry and ordering.
    std::vector<std::vector<uint8_t>> strings;
    std::vector<uint16_t> charset; // SIDs or CIDs of glyphs 1 on
    if (cidKeyed) {
        // These become strings 391, 392 and 393, which the ROS and FontName entries below refer to
        // by number, so their order is fixed.
        strings = {TextBytes("Adobe"), TextBytes("Identity"), TextBytes(fontName + "-FD")};
        for (size_t i = 1; i < m_glyphs.size(); ++i)
            charset.push_back(m_glyphs[i].cid);
    } else {
        // Glyph 0 is left out of the charset because the format implies it. Glyph 1 gets string
        // 391, glyph 2 gets 392, and a repeated name gets a string of its own.
        for (size_t i = 1; i < m_glyphs.size(); ++i) {
            charset.push_back(uint16_t(kFirstCustomString + strings.size()));
            strings.push_back(TextBytes(m_glyphs[i].name));
        }
    }
    std::vector<std::vector<uint8_t>> charStrings;
    for (const CffGlyph& g : m_glyphs)
        charStrings.push_back(BoxCharString(g));

    std::vector<uint8_t> privateDict;
    DictInt(privateDict, 0);
    DictOp(privateDict, 20); // defaultWidthX
    DictInt(privateDict, 0);
    DictOp(privateDict, 21); // nominalWidthX

    // The layout after the top dictionary: strings, global subroutines,
    // charset, char strings, then (CID-keyed) FDSelect and FDArray, then the
    // Private dictionary. The top dictionary's size does not depend on the
    // offsets (all five-byte), so it is built twice: once to measure.
    const auto topDict = [&](uint32_t charsetAt, uint32_t charStringsAt, uint32_t fdSelectAt, uint32_t fdArrayAt,
                             uint32_t privateAt) {
        std::vector<uint8_t> d;
        if (cidKeyed) {
            // ROS has to be the first operator of the top dictionary, since it marks the font as
            // CID-keyed.
            DictInt(d, kFirstCustomString);
            DictInt(d, kFirstCustomString + 1);
            DictInt(d, 0);
            DictOp(d, 1230); // ROS
            DictInt(d, 65535);
            DictOp(d, 1234); // CIDCount
        }
        for (int v : {0, -100, 1000, 900})
            DictInt(d, v);
        DictOp(d, 5); // FontBBox
        DictInt(d, int32_t(charsetAt), true);
        DictOp(d, 15);
        DictInt(d, int32_t(charStringsAt), true);
        DictOp(d, 17);
        if (cidKeyed) {
            DictInt(d, int32_t(fdArrayAt), true);
            DictOp(d, 1236);
            DictInt(d, int32_t(fdSelectAt), true);
            DictOp(d, 1237);
        } else {
            DictInt(d, int32_t(privateDict.size()), true);
            DictInt(d, int32_t(privateAt), true);
            DictOp(d, 18); // Private
        }
        return d;
    };
    const std::vector<uint8_t> header = {1, 0, 4, 4};
    const std::vector<uint8_t> names = Index({TextBytes(fontName)});
    const size_t topSize = Index({topDict(0, 0, 0, 0, 0)}).size();
    const std::vector<uint8_t> stringIndex = Index(strings);
    const std::vector<uint8_t> globalSubrs = Index({});

    ByteBuilder charsetBytes(ByteBuilder::Order::kBig);
    charsetBytes.U8(0);
    for (uint16_t id : charset)
        charsetBytes.U16(id);
    const std::vector<uint8_t> charStringIndex = Index(charStrings);
    ByteBuilder fdSelect(ByteBuilder::Order::kBig);
    // Format 3 with one range: from glyph 0 on, font dictionary 0, ended by the glyph count as
    // sentinel.
    fdSelect.U8(3).U16(1).U16(0).U8(0).U16(uint32_t(m_glyphs.size()));

    const uint32_t charsetAt = uint32_t(header.size() + names.size() + topSize + stringIndex.size() + globalSubrs.size());
    const uint32_t charStringsAt = charsetAt + uint32_t(charsetBytes.Size());
    const uint32_t fdSelectAt = charStringsAt + uint32_t(charStringIndex.size());
    // A name-keyed font has neither FDSelect nor FDArray, so its Private dictionary starts right
    // after the char strings.
    uint32_t fdArrayAt = fdSelectAt;
    std::vector<uint8_t> fdArray;
    uint32_t privateAt = fdSelectAt;
    if (cidKeyed) {
        fdArrayAt = fdSelectAt + uint32_t(fdSelect.Size());
        const auto fontDict = [&](uint32_t at) {
            std::vector<uint8_t> d;
            DictInt(d, kFirstCustomString + 2);
            DictOp(d, 1238); // FontName
            DictInt(d, int32_t(privateDict.size()), true);
            DictInt(d, int32_t(at), true);
            DictOp(d, 18);
            return d;
        };
        // The Private offset depends on the FDArray's size, which a font dictionary with a zero
        // offset already has.
        privateAt = fdArrayAt + uint32_t(Index({fontDict(0)}).size());
        fdArray = Index({fontDict(privateAt)});
    }

    ByteBuilder out(ByteBuilder::Order::kBig);
    out.Raw(header).Raw(names).Raw(Index({topDict(charsetAt, charStringsAt, fdSelectAt, fdArrayAt, privateAt)}));
    out.Raw(stringIndex).Raw(globalSubrs).Raw(charsetBytes.Bytes()).Raw(charStringIndex);
    if (cidKeyed)
        out.Raw(fdSelect.Bytes()).Raw(fdArray);
    out.Raw(privateDict);
    return out.Bytes();
}
