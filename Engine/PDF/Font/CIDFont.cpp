#include "Engine/PDF/Font/CIDFont.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>

#include "Engine/PDF/Core/CIDToUnicode.h"
#include "Engine/PDF/Font/CMap.h"
#include "Engine/PDF/Font/FontTables.h"
#include "Engine/PDF/Font/SimpleFont.h"
#include "Engine/PDF/Font/UnicodeTable.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Parser/Parser.h"
#include "Engine/Render/Font/FontCache.h"
#include FT_CID_H

namespace {

// Two-byte GB punctuation and its vertical presentation form, first byte
// then second byte.
const uint8_t kVerticalPunctuation[16][4] = {
    {0xA3, 0xA8, 0xA6, 0xE0}, {0xA3, 0xA9, 0xA6, 0xE1}, {0xA1, 0xB2, 0xA6, 0xE2}, {0xA1, 0xB3, 0xA6, 0xE3},
    {0xA1, 0xB4, 0xA6, 0xE4}, {0xA1, 0xB5, 0xA6, 0xE5}, {0xA1, 0xB6, 0xA6, 0xE6}, {0xA1, 0xB7, 0xA6, 0xE7},
    {0xA1, 0xB8, 0xA6, 0xE8}, {0xA1, 0xB9, 0xA6, 0xE9}, {0xA1, 0xBA, 0xA6, 0xEA}, {0xA1, 0xBB, 0xA6, 0xEB},
    {0xA1, 0xBE, 0xA6, 0xEE}, {0xA1, 0xBF, 0xA6, 0xEF}, {0xA3, 0xFB, 0xA6, 0xF0}, {0xA3, 0xFD, 0xA6, 0xF1},
};

struct Collection {
    const char* name;
    int charset;
};
const Collection kCollections[] = {
    {"Adobe-GB1", 134},
    {"Adobe-CNS1", 136},
    {"Adobe-Korea1", 130},
    {"Adobe-Japan1", 128},
};

int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 0:
        return 0;
    case 134:
        return 936;
    case 136:
        return 950;
    case 130:
        return 949;
    case 128:
        return 932;
    default:
        return -1;
    }
}

// The entry of a table sorted by first CID whose range holds cid.
template <class Entry>
const Entry* FindRange(const std::vector<Entry>& entries, uint32_t cid)
{
    if (entries.empty() || cid < entries[0].first)
        return nullptr;
    size_t lo = 0;
    size_t hi = entries.size();
    while (hi - lo >= 2) {
        const size_t mid = (lo + hi) / 2;
        if (entries[mid].last < cid)
            lo = mid;
        else if (cid < entries[mid].first)
            hi = mid;
        else
            return &entries[mid];
    }
    return entries[lo].first <= cid && cid <= entries[lo].last ? &entries[lo] : nullptr;
}

// Calls read with the program opened as a face, from the document's font
// cache or from a cache made for this one read when it has none.
template <typename Read>
void ReadProgramFace(CFontCache* cache, const uint8_t* data, size_t size, Read read)
{
    if (data == nullptr || size == 0)
        return;
    std::unique_ptr<CFontCache> own;
    if (cache == nullptr) {
        own.reset(new (std::nothrow) CFontCache);
        if (!own)
            return;
        own->InitFreeType();
        cache = own.get();
    }
    // The face read here is the one the font cache attaches when the font's
    // program is added: the program is opened once.
    FT_Face face = cache->OpenProgramFace(data, size);
    if (face == nullptr)
        return;
    read(face);
    cache->ReturnProgramFace(face);
}

// The glyph of each CID of a CID-keyed compact font wrapped as OpenType: its
// glyphs are numbered in the font's own order, and its charset says which
// CID each is (a bare compact program is opened with CIDs as its glyph
// numbers and needs no table). Empty for any other program.
std::vector<uint16_t> ReadCharsetGlyphs(CFontCache* cache, const uint8_t* data, size_t size)
{
    std::vector<uint16_t> table;
    if (data == nullptr || size < 4 || std::memcmp(data, "OTTO", 4) != 0)
        return table;
    ReadProgramFace(cache, data, size, [&table](FT_Face face) {
        FT_Bool cidKeyed = 0;
        if (FT_Get_CID_Is_Internally_CID_Keyed(face, &cidKeyed) != 0 || cidKeyed == 0)
            return;
        // CIDs past 65535 have no CID font code; the table's size follows
        // the largest CID the font has.
        for (FT_Long glyph = 1; glyph < face->num_glyphs && glyph <= 0xFFFF; ++glyph) {
            FT_UInt cid = 0;
            if (FT_Get_CID_From_Glyph_Index(face, FT_UInt(glyph), &cid) != 0 || cid == 0 || cid > 0xFFFF)
                continue;
            if (table.size() <= cid)
                table.resize(size_t(cid) + 1, 0);
            table[cid] = uint16_t(glyph);
        }
    });
    return table;
}

// The character of each glyph by the program's own Unicode character map,
// the lowest code where several map to one glyph; empty when it has none.
std::vector<uint32_t> ReadGlyphCharacters(CFontCache* cache, const uint8_t* data, size_t size)
{
    std::vector<uint32_t> table;
    ReadProgramFace(cache, data, size, [&table](FT_Face face) {
        if (face->num_glyphs <= 0 || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
            return;
        table.assign(size_t(std::min<FT_Long>(face->num_glyphs, 0x10000)), 0);
        FT_UInt glyph = 0;
        for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph)) {
            if (glyph < table.size() && table[glyph] == 0 && c <= 0x10FFFF)
                table[glyph] = uint32_t(c);
        }
    });
    return table;
}

} // namespace

uint32_t CDPKCIDFont::VerticalPunctuation(uint32_t code)
{
    const uint32_t first = code & 0xFF;
    const uint32_t second = (code >> 8) & 0xFF;
    for (const auto& row : kVerticalPunctuation) {
        if (row[0] == first && row[1] == second)
            return row[2] + 256u * row[3];
    }
    return code;
}

CDPKCIDFont::CDPKCIDFont(CDPKParser* document, const char* resourceName, CDPKFontProgramMap* programs, int metricsOnly,
                         const CDPKValue& fontValue, const char* baseFont, int fontId, const CDPKValue& fontDict)
    : CDPKFont(document, resourceName, fontValue, baseFont, fontId)
{
    m_ascent = 0.95;
    m_descent = -0.35;
    bool complete = false;
    CDPKValue descendants;
    DPKFontDictGet(descendants, fontDict, DPKNames::DescendantFonts);
    CDPKValue descendant;
    if (const CDPKArray* array = descendants.GetArray(); array != nullptr && array->GetCount() > 0)
        array->GetAt(descendant, 0);
    if (descendant.IsDict()) {
        CDPKValue subtype;
        DPKFontDictGet(subtype, descendant, DPKNames::Subtype);
        if (DPKIsNameValue(subtype, "CIDFontType0"))
            m_kind = kDPKFontCIDType0;
        else if (DPKIsNameValue(subtype, "CIDFontType2"))
            m_kind = kDPKFontCIDType2;
        if (m_kind != kDPKFontOther) {
            ReadDescriptor(descendant);
            if (GetCIDSystemInfo(descendant, m_collection)) {
                m_charset = -1;
                for (const Collection& c : kCollections) {
                    if (strcasecmp(m_collection.c_str(), c.name) == 0)
                        m_charset = c.charset;
                }
                if (m_charset < 0) {
                    m_knownCollection = 0;
                    // A Latin font of a common name outside the ideographic
                    // collections (a non-embedded Arial,Bold) is drawn in the
                    // standard face the name stands for, as a simple font of
                    // that name is, its style word included.
                    if (!IsEmbedded()) {
                        if (const DPKFontAlias* alias = DPKFindFontAlias(m_lookupName))
                            m_lookupName = alias->standardName;
                    }
                    m_charset = RegistryCharset(true, 134);
                }
                complete = LoadEncoding(fontDict, descendant);
            }
        }
    }
    if (!complete) {
        SplitStyle();
        if (metricsOnly == 0)
            BindToFontService(document, programs, 0);
        return;
    }

    CDPKValue value;
    DPKFontDictGet(value, descendant, DPKNames::DW);
    if (value.IsNumber())
        m_metrics[0] = value.GetNumber() / 1000;
    ReadWidths(descendant);
    DPKFontDictGet(value, descendant, DPKNames::DW2);
    if (const CDPKArray* dw2 = value.GetArray(); dw2 != nullptr && dw2->GetCount() == 2) {
        CDPKValue element;
        dw2->GetAt(element, 0);
        if (element.IsNumber())
            m_metrics[2] = element.GetNumber() / 1000;
        dw2->GetAt(element, 1);
        if (element.IsNumber())
            m_metrics[1] = element.GetNumber() / 1000;
    }
    ReadVerticalMetrics(descendant);

    m_loaded = 1;
    SplitStyle();
    if (metricsOnly == 0)
        BindToFontService(document, programs, 0);
    if (m_kind == kDPKFontCIDType0C && m_cidToGid.empty() && m_programData != nullptr) {
        try {
            m_cidToGid = ReadCharsetGlyphs(document != nullptr ? document->GetFontCache() : nullptr, m_programData,
                                           size_t(m_programLength));
        } catch (const std::bad_alloc&) {
            m_cidToGid.clear();
        }
    }
    m_toUnicode = LoadToUnicode(fontDict, 16);
    // CIDs of no known collection, and nothing to say what they show: the
    // program's own character map says what each glyph drawn is.
    if (m_toUnicode == nullptr && m_knownCollection == 0 && m_programData != nullptr) {
        try {
            m_glyphCharacters = ReadGlyphCharacters(document != nullptr ? document->GetFontCache() : nullptr,
                                                    m_programData, size_t(m_programLength));
        } catch (const std::bad_alloc&) {
            m_glyphCharacters.clear();
        }
    }
    CDPKValue toUnicodeName;
    DPKFontDictGet(toUnicodeName, fontDict, DPKNames::ToUnicode);
    ChooseGlyphGuess(toUnicodeName);
    if (m_toUnicode == nullptr && m_charset != 134 && m_guessGlyphs == 0) {
        if (CDPKFontTables* tables = CDPKFontTables::Get())
            m_toUnicode = tables->GetUnicodeTable(m_collection.c_str());
    }
}

CDPKCIDFont::~CDPKCIDFont()
{
    if (m_cmap != nullptr)
        m_cmap->Release();
    if (m_toUnicode != nullptr)
        m_toUnicode->Release();
}

void CDPKCIDFont::ChooseGlyphGuess(const CDPKValue& toUnicode)
{
    // A TrueType CID font without its program, whose CIDs belong to no
    // known collection and come through Identity with nothing saying what
    // they show, names glyphs of a program we do not have. A subset that
    // kept its font's order below 258 is in the Macintosh standard order,
    // which names each glyph; any other CID is taken as a glyph of the
    // stand-in font.
    if (m_kind != kDPKFontCIDType2 || m_programValue.IsRef() || m_knownCollection != 0 || m_toUnicode != nullptr ||
        m_cmap == nullptr || !m_cmap->IsIdentity() || !m_cidToGid.empty())
        return;
    m_guessGlyphs = 1;
    // A ToUnicode named Identity says that the codes are the characters.
    if (DPKIsNameValue(toUnicode, "Identity-H") || DPKIsNameValue(toUnicode, "Identity-V")) {
        m_unicodeCodes = 1;
        return;
    }
    m_macOrder = 1;
    for (const WidthEntry& entry : m_widths)
        if (entry.last >= kDPKMacGlyphCount)
            m_macOrder = 0;
}

int CDPKCIDFont::GuessGlyph(uint32_t cid, uint32_t* values, uint32_t& glyph, uint32_t& code) const
{
    if (m_unicodeCodes != 0) {
        // Drawn through the stand-in's own map from the character.
        values[0] = cid;
        glyph = 0;
        code = cid;
        return cid != 0 ? 1 : 0;
    }
    if (m_macOrder != 0 && cid < kDPKMacGlyphCount) {
        // Drawn through the stand-in's own map from the character.
        const CDPKFontTables* tables = CDPKFontTables::Get();
        const int count = tables != nullptr ? tables->GlyphNameToUnicode(DPKMacGlyphName(cid), values, 1) : 0;
        glyph = 0;
        code = count > 0 ? values[0] : cid;
        return std::max(count, 0);
    }
    // The glyph index itself: the code is written so that no character map
    // finds it first.
    glyph = cid;
    code = cid < 256 ? 0 : cid;
    return 0;
}

int CDPKCIDFont::IsVertical() const
{
    if (m_writingMode == 1)
        return 1;
    return m_cmap != nullptr ? m_cmap->GetWritingMode() : 0;
}

void CDPKCIDFont::ReadWidths(const CDPKValue& descendant)
{
    CDPKValue value;
    DPKFontDictGet(value, descendant, DPKNames::W);
    const CDPKArray* w = value.GetArray();
    if (w == nullptr)
        return;
    const int n = w->GetCount();
    CDPKValue a, b, c;
    for (int i = 0; i + 1 < n;) {
        w->GetAt(a, i);
        w->GetAt(b, i + 1);
        if (a.IsInteger() && b.IsInteger() && i + 2 < n) {
            w->GetAt(c, i + 2);
            if (c.IsNumber())
                m_widths.push_back({uint32_t(a.GetInteger()), uint32_t(b.GetInteger()), c.GetNumber() / 1000});
            i += 3;
        } else if (a.IsInteger() && b.IsArray()) {
            const CDPKArray* list = b.GetArray();
            uint32_t cid = uint32_t(a.GetInteger());
            m_widths.reserve(m_widths.size() + size_t(list->GetCount()));
            for (int k = 0; k < list->GetCount(); ++k) {
                list->GetAt(c, k);
                if (c.IsNumber()) {
                    m_widths.push_back({cid, cid, c.GetNumber() / 1000});
                    ++cid;
                }
            }
            i += 2;
        } else {
            i += 1;
        }
    }
    std::stable_sort(m_widths.begin(), m_widths.end(),
                     [](const WidthEntry& x, const WidthEntry& y) { return x.first < y.first; });
}

void CDPKCIDFont::ReadVerticalMetrics(const CDPKValue& descendant)
{
    CDPKValue value;
    DPKFontDictGet(value, descendant, DPKNames::W2);
    const CDPKArray* w2 = value.GetArray();
    if (w2 == nullptr)
        return;
    const int n = w2->GetCount();
    CDPKValue a, b, x, y, z;
    for (int i = 0; i + 1 < n;) {
        w2->GetAt(a, i);
        w2->GetAt(b, i + 1);
        if (a.IsInteger() && b.IsInteger() && i + 4 < n) {
            w2->GetAt(x, i + 2);
            w2->GetAt(y, i + 3);
            w2->GetAt(z, i + 4);
            if (x.IsNumber() && y.IsNumber() && z.IsNumber())
                m_vertical.push_back({uint32_t(a.GetInteger()), uint32_t(b.GetInteger()), x.GetNumber() / 1000,
                                      y.GetNumber() / 1000, z.GetNumber() / 1000});
            i += 5;
        } else if (a.IsInteger() && b.IsArray()) {
            const CDPKArray* list = b.GetArray();
            uint32_t cid = uint32_t(a.GetInteger());
            for (int k = 0; k + 2 < list->GetCount(); k += 3) {
                list->GetAt(x, k);
                list->GetAt(y, k + 1);
                list->GetAt(z, k + 2);
                if (x.IsNumber() && y.IsNumber() && z.IsNumber()) {
                    m_vertical.push_back({cid, cid, x.GetNumber() / 1000, y.GetNumber() / 1000, z.GetNumber() / 1000});
                    ++cid;
                }
            }
            i += 2;
        } else {
            i += 1;
        }
    }
    std::stable_sort(m_vertical.begin(), m_vertical.end(),
                     [](const VerticalEntry& p, const VerticalEntry& q) { return p.first < q.first; });
}

bool CDPKCIDFont::LoadEncoding(const CDPKValue& type0, const CDPKValue& descendant)
{
    CDPKValue encoding;
    DPKFontDictGet(encoding, type0, DPKNames::Encoding);
    std::string name;
    std::vector<uint8_t> text;
    if (encoding.IsStream()) {
        DPKReadStreamData(encoding, kMaxCMapTextBytes, text);
        CDPKValue streamDict;
        DPKStreamDict(streamDict, encoding);
        CDPKValue value;
        DPKFontDictGet(value, streamDict, DPKNames::CMapName);
        if (value.IsName() && value.GetName() != nullptr)
            name = value.GetName();
        DPKFontDictGet(value, streamDict, DPKNames::WMode);
        if (value.IsInteger())
            m_writingMode = value.GetInteger();
    } else if (encoding.IsName() && encoding.GetName() != nullptr) {
        name = encoding.GetName();
        m_encodingName = name;
    } else {
        return false;
    }

    CDPKFontTables* tables = CDPKFontTables::Get();
    std::string collection;
    if (tables != nullptr && GetCIDSystemInfo(descendant, collection)) {
        const std::string embedded(text.begin(), text.end());
        m_cmap = tables->GetCMap(collection.c_str(), name.c_str(), embedded.empty() ? nullptr : embedded.c_str());
    }

    if (m_kind == kDPKFontCIDType0C && m_programValue.IsRef()) {
        // A compact program's glyphs by a map of the file's own, when it
        // gives one as a stream.
        CDPKValue map;
        DPKFontDictGet(map, descendant, DPKNames::CIDToGIDMap);
        if (map.IsStream()) {
            std::vector<uint8_t> bytes;
            DPKReadStreamData(map, kMaxCIDToGIDBytes, bytes);
            m_cidToGid.resize(bytes.size() / 2);
            for (size_t i = 0; i < m_cidToGid.size(); ++i)
                m_cidToGid[i] = uint16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]);
        }
    }
    if (m_kind == kDPKFontCIDType2 && m_programValue.IsRef()) {
        CDPKValue map;
        DPKFontDictGet(map, descendant, DPKNames::CIDToGIDMap);
        // A CMap of the file's own says how its codes become CIDs: only a
        // predefined one gives way to Identity here.
        const bool embedded = m_cmap != nullptr && m_cmap->GetTextKey() != 0 && !m_cmap->IsIdentity();
        if (DPKIsNameValue(map, "Identity")) {
            m_identityGlyphs = 1;
            if (tables != nullptr && !embedded &&
                (m_cmap == nullptr || m_cmap->GetName().find("Identity") == std::string::npos)) {
                if (m_cmap != nullptr)
                    m_cmap->Release();
                m_cmap = tables->GetCMap("Adobe-Identity", "Identity", nullptr);
            }
        } else if (map.IsStream()) {
            std::vector<uint8_t> bytes;
            DPKReadStreamData(map, kMaxCIDToGIDBytes, bytes);
            m_cidToGid.resize(bytes.size() / 2);
            for (size_t i = 0; i < m_cidToGid.size(); ++i)
                m_cidToGid[i] = uint16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]);
        }
    }
    return true;
}

int CDPKCIDFont::MapCode(const uint8_t* bytes, int count, uint32_t* code, uint32_t* unicode, int capacity,
                         int* unicodeCount, double* advance, double* w1y, double* vx, double* vy,
                         std::string* glyphName, uint32_t* glyphIndex)
{
    (void)glyphName;
    if (bytes == nullptr || count < 1)
        return 0;
    const uint8_t b0 = bytes[0];
    const uint8_t b1 = count >= 2 ? bytes[1] : 0;

    // 1. The CID and the length of its code.
    uint32_t cid = 0;
    int length = 0;
    if (m_cmap != nullptr)
        cid = m_cmap->Decode(bytes, count, &length);

    // 2. The character code. With a CMap its code length stands (one-byte
    // half-width katakana of a Shift-JIS CMap stay one byte); without one,
    // a byte above 0x80 leads a two-byte code when a second byte is there.
    uint32_t theCode;
    if (m_kind == kDPKFontCIDType0C && cid != 0) {
        theCode = cid;
    } else {
        if (m_cmap == nullptr)
            length = b0 > 0x80 && count >= 2 ? 2 : 1;
        if (length >= 2) {
            theCode = b0 + 256u * b1;
            if (m_cmap != nullptr && m_cmap->GetWritingMode() == 1 && m_cmap->GetCollection() == "Adobe-GB1")
                theCode = VerticalPunctuation(theCode);
        } else {
            theCode = b0;
        }
    }
    if (length < 1)
        length = 1;

    // 3. The glyph index.
    uint32_t glyph = 0;
    if (m_cmap != nullptr) {
        const bool mapped = !m_cidToGid.empty() && cid < m_cidToGid.size();
        if (m_kind == kDPKFontCIDType0C)
            glyph = mapped ? m_cidToGid[cid] : cid;
        else if (m_kind == kDPKFontCIDType2)
            glyph = mapped ? m_cidToGid[cid]
                    : m_identityGlyphs != 0 || strncasecmp(m_cmap->GetName().c_str(), "Identity", 8) == 0 ? cid
                                                                                                          : 0;
    }

    // 4. Unicode.
    int found = 0;
    uint32_t values[kMaxUnicode] = {};
    if (m_guessGlyphs != 0)
        found = GuessGlyph(cid, values, glyph, theCode);
    else if (m_toUnicode != nullptr) {
        found = m_toUnicode->Lookup(cid, values, kMaxUnicode);
        if (found == 0 && m_knownCollection == 0)
            found = m_toUnicode->Lookup(b0, values, kMaxUnicode);
    }
    if (found == 0 && m_guessGlyphs == 0 && glyph < m_glyphCharacters.size() && m_glyphCharacters[glyph] != 0) {
        values[0] = m_glyphCharacters[glyph];
        found = 1;
    }
    if (m_guessGlyphs != 0) {
    } else if (m_cmap != nullptr && m_cmap->IsUnicode()) {
        values[0] = length >= 2 ? uint32_t(b0) * 256 + b1 : b0;
        found = 1;
    } else if (found == 0) {
        int codePage = CodePageOfCharset(m_charset);
        uint32_t convert = theCode & 0xFFFF;
        if (m_cmap != nullptr) {
            const std::string& name = m_cmap->GetName();
            const std::string& collection = m_cmap->GetCollection();
            const bool identity = name == "Identity-H" || name == "Identity-V";
            if (collection == "Adobe-GB1" && (identity || name == "UniGB-UCS2-H" || name == "UniGB-UCS2-V")) {
                codePage = kDPKCodePageGB1;
                convert = cid & 0xFFFF;
            } else if (collection == "Adobe-CNS1" && identity) {
                codePage = kDPKCodePageCNS1;
                convert = cid & 0xFFFF;
            }
        }
        if (codePage >= 0) {
            uint16_t value = 0;
            if (CDPKCIDToUnicode* service = CDPKCIDToUnicode::Get())
                service->CodeToUnicode(codePage, convert, &value);
            values[0] = value != 0 ? value : 32;
            found = 1;
        }
    }
    if (found > capacity)
        found = capacity > 0 ? capacity : 0;
    if (unicode != nullptr)
        std::memcpy(unicode, values, sizeof(uint32_t) * size_t(found));
    if (unicodeCount != nullptr)
        *unicodeCount = unicode != nullptr ? found : 0;

    // 5. Metrics.
    double adv = 0, vAdvance = 0, originX = 0, originY = 0;
    const bool vertical = m_writingMode == 1 || (m_cmap != nullptr && m_cmap->GetWritingMode() == 1);
    if (vertical) {
        vAdvance = m_metrics[1];
        originY = m_metrics[2];
        originX = m_metrics[0] / 2;
        if (const VerticalEntry* entry = FindRange(m_vertical, cid)) {
            vAdvance = entry->w1y;
            originX = entry->vx;
            originY = entry->vy;
        }
    } else if (m_cmap == nullptr) {
        adv = length == 1 ? m_metrics[0] / 2 : m_metrics[0];
    } else {
        const WidthEntry* entry = FindRange(m_widths, cid);
        adv = entry != nullptr ? entry->advance : m_metrics[0];
    }
    if (code != nullptr)
        *code = theCode;
    if (advance != nullptr)
        *advance = adv;
    if (w1y != nullptr)
        *w1y = vAdvance;
    if (vx != nullptr)
        *vx = originX;
    if (vy != nullptr)
        *vy = originY;
    if (glyphIndex != nullptr)
        *glyphIndex = glyph;
    return length;
}
