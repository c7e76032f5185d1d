/*
 * Turns glyph names into Unicode values and standard-font widths, and hands out the built-in
 * encodings, CMaps and Unicode tables. CDPKFontTables is built once by Create, whose Fill loads
 * the compiled-in rows into hash tables; the static Get and Shutdown go through one shared
 * instance. Name tables use open addressing and own copies of their names, while each width table
 * chains its records by index; both rely on the same hash. A name is resolved through single
 * values, then sequences, then the "uni" and "u" spellings. Lookups report a miss as 0 or null,
 * and pointers to width tables last only until Destroy.
 */
#include "Engine/PDF/Font/FontTables.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "Engine/PDF/Core/SharedInstance.h"

namespace {

#include "Engine/PDF/Font/FontTablesData.inc"

// The smallest size of a name table. It keeps the slot count above zero, so the modulo in FindSlot
// is defined even for an empty table.
constexpr size_t kFirstSlotCount = 31;

// Fill makes one width table per list in this order, so a font index below kStdFontCount finds its
// table in GetStdFontWidths.
static_assert(sizeof kDPKStdFontWidthLists / sizeof kDPKStdFontWidthLists[0] == CDPKFontTables::kStdFontCount);

CDPKFontTables* MakeTables() { return CDPKFontTables::Create(); }

CDPKSharedInstance<CDPKFontTables, MakeTables> g_tables;

} // namespace

// Each step multiplies by 17 and adds the next byte, wrapping at 32 bits: "AE" gives 65 * 17 + 69
// = 1174, which is slot 27 of 31. The name must not be null. Bytes are read unsigned so that those
// above 127 hash alike whether char is signed or not.
uint32_t DPKGlyphNameHash(const char* name)
{
    uint32_t h = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p)
        h = h * 17 + *p;
    return h;
}

CDPKNameTable::CDPKNameTable() : m_slots(kFirstSlotCount) {}

// A table grows when a new name finds half its slots full: 2n + 1 slots hold
// n names.
CDPKNameTable::CDPKNameTable(size_t expected) : m_slots(std::max(kFirstSlotCount, expected * 2 + 1)) {}

// Returns the slot that holds the name or, if it is absent, the empty slot where it belongs;
// callers tell the two apart by the slot's name. Probing goes linearly and wraps at the end, so a
// single entry could not be removed without breaking the chains that run across it.
size_t CDPKNameTable::FindSlot(const char* name) const
{
    // Less than half the slots are ever full, so the probe meets an empty one.
    size_t i = DPKGlyphNameHash(name) % m_slots.size();
    while (m_slots[i].name != nullptr && std::strcmp(m_slots[i].name.get(), name) != 0)
        i = (i + 1) % m_slots.size();
    return i;
}

void CDPKNameTable::Grow()
{
    // Allocated before anything changes, so a failed allocation leaves the table as it was. Sizes
    // run 31, 63, 127 and so on.
    std::vector<Slot> old(m_slots.size() * 2 + 1);
    // After the swap m_slots is the new, empty array, which is the one FindSlot probes below.
    old.swap(m_slots);
    for (Slot& slot : old) {
        if (slot.name != nullptr) {
            // A name's place depends on the slot count, so each one is probed afresh. The string
            // is moved, not copied, and m_entries stays the same.
            Slot& target = m_slots[FindSlot(slot.name.get())];
            target.name = std::move(slot.name);
            target.value = slot.value;
        }
    }
}

// Adds a name or replaces the value of one already there. Returns false for a null name or when
// the copy of the name can't be allocated; a failed Grow throws std::bad_alloc instead.
bool CDPKNameTable::Insert(const char* name, uint32_t value)
{
    if (name == nullptr)
        return false;
    size_t index = FindSlot(name);
    if (m_slots[index].name == nullptr) {
        // Only a new name counts towards growth: replacing a value must not
        // make the table grow early.
        if (m_entries >= m_slots.size() / 2) {
            // With 31 slots the limit is 15, so the sixteenth new name grows the table to 63. The
            // index found before belongs to the old array and has to be looked up again.
            Grow();
            index = FindSlot(name);
        }
        size_t length = std::strlen(name);
        // The copy is made before the slot and the count are touched, so a failure here leaves the
        // slot empty and the table consistent.
        std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
        if (copy == nullptr)
            return false;
        std::memcpy(copy.get(), name, length + 1);
        m_slots[index].name = std::move(copy);
        ++m_entries;
    }
    m_slots[index].value = value;
    return true;
}

// Returns 0 for an absent name, so a name stored with the value 0 can't be told from a missing
// one.
uint32_t CDPKNameTable::Lookup(const char* name) const
{
    if (name == nullptr)
        return 0;
    const Slot& slot = m_slots[FindSlot(name)];
    return slot.name != nullptr ? slot.value : 0;
}

// Builds a hash with as many buckets as records, where -1 marks an empty bucket or the end of a
// chain. An empty list leaves no buckets, and the lookup tests for that before its modulo.
CDPKStdFontWidthTable::CDPKStdFontWidthTable(const DPKStdFontWidthList& list)
    : m_fontName(list.fontName), m_buckets(size_t(list.count), -1)
{
    m_records.reserve(size_t(list.count));
    for (int i = 0; i < list.count; ++i) {
        size_t bucket = DPKGlyphNameHash(list.widths[i].name) % m_buckets.size();
        // The new record takes the old head of the bucket as its next, so the head must be read
        // before it is overwritten. If records 2 and 5 share a bucket, the chain runs 5, 2, -1; of
        // two equal names the later one is found.
        m_records.push_back({list.widths[i].name, list.widths[i].width, m_buckets[bucket]});
        m_buckets[bucket] = i;
    }
}

// Returns 1 when the font lists the name and 0 otherwise, leaving the width untouched on a miss.
// The width pointer may be null to ask only whether the name exists.
int DPKStdFontWidthLookup(const CDPKStdFontWidthTable* table, const char* name, uint16_t* width)
{
    if (table == nullptr || name == nullptr || table->m_buckets.empty())
        return 0;
    int i = table->m_buckets[DPKGlyphNameHash(name) % table->m_buckets.size()];
    for (; i >= 0; i = table->m_records[size_t(i)].next) {
        const auto& record = table->m_records[size_t(i)];
        if (std::strcmp(record.name, name) == 0) {
            if (width != nullptr)
                *width = record.width;
            return 1;
        }
    }
    return 0;
}

CDPKFontTables::~CDPKFontTables() { Destroy(); }

// Returns null when memory runs out, either for the object or while Fill throws; the unique_ptr
// then frees whatever was already built.
CDPKFontTables* CDPKFontTables::Create()
{
    std::unique_ptr<CDPKFontTables> tables(new (std::nothrow) CDPKFontTables);
    if (tables == nullptr)
        return nullptr;
    try {
        tables->Fill();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return tables.release();
}

void CDPKFontTables::Fill()
{
    for (const DPKStdFontWidthList& list : kDPKStdFontWidthLists)
        m_stdWidths.push_back(std::make_unique<CDPKStdFontWidthTable>(list));
    // Sized for all rows up front, so the inserts that follow never trigger Grow. The same holds
    // for the two tables below.
    m_glyphNames = CDPKNameTable(std::size(kDPKGlyphNames));
    for (const DPKGlyphNameValue& row : kDPKGlyphNames)
        m_glyphNames.Insert(row.name, row.value);
    m_dingbatNames = CDPKNameTable(std::size(kDPKDingbatNames));
    for (const DPKGlyphNameValue& row : kDPKDingbatNames)
        m_dingbatNames.Insert(row.name, row.value);
    m_sequenceNames = CDPKNameTable(std::size(kDPKGlyphSequences));
    // Positions are stored from 1 because Lookup answers 0 for a missing name. The first row is
    // stored as 1 and read back as kDPKGlyphSequences[0].
    uint32_t index = 1;
    for (const DPKGlyphNameSequence& row : kDPKGlyphSequences)
        m_sequenceNames.Insert(row.name, index++);
}

CDPKFontTables* CDPKFontTables::Get() { return g_tables.Get(); }

void CDPKFontTables::Shutdown() { g_tables.Shutdown(); }

// Assigning default tables rather than leaving none keeps 31 empty slots in each, so a later
// lookup simply misses. The destructor calls this too.
void CDPKFontTables::Destroy()
{
    m_stdWidths.clear();
    m_glyphNames = CDPKNameTable();
    m_dingbatNames = CDPKNameTable();
    m_sequenceNames = CDPKNameTable();
    m_unicodeTableCache.Destroy();
    m_cmapCache.Destroy();
}

// Writes the characters of a glyph name to out and returns how many there are, 0 if the name is
// unknown. The caller's array must have room for the longest sequence and for
// kDPKMaxGlyphNameValues. On a result of 0 the contents of out mean nothing, as values may have
// been written before the failure.
int CDPKFontTables::GlyphNameToUnicode(const char* name, uint32_t* out, int unicodeNames) const
{
    if (name == nullptr || out == nullptr)
        return 0;
    // With unicodeNames 0 only the dingbat names count; there is no fallback to the other tables
    // or to the "uni" spelling.
    if (unicodeNames == 0) {
        out[0] = m_dingbatNames.Lookup(name);
        return out[0] != 0 ? 1 : 0;
    }
    out[0] = m_glyphNames.Lookup(name);
    if (out[0] != 0)
        return 1;
    uint32_t index = m_sequenceNames.Lookup(name);
    const size_t sequenceCount = sizeof kDPKGlyphSequences / sizeof kDPKGlyphSequences[0];
    if (index == 0 || index > sequenceCount)
        return UnicodeOfUniName(name, out);
    const DPKGlyphNameSequence& sequence = kDPKGlyphSequences[index - 1];
    for (int i = 0; i < sequence.count; ++i)
        out[i] = sequence.values[i];
    return sequence.count;
}

int CDPKFontTables::UnicodeOfUniName(const char* name, uint32_t* out)
{
    // "uni" and groups of four upper-case hexadecimal digits, or "u" and
    // four to six: the characters themselves. What follows a period only
    // names a variant of the glyph.
    const auto hex = [](char c) -> int {
        // Lower-case digits are refused, so "uni00e9" gives no character while "uni00E9" gives
        // 0xE9.
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // Only the part before the period is measured: "uni0041.alt" has length 7 and reads as
    // "uni0041".
    size_t length = 0;
    while (name[length] != 0 && name[length] != '.')
        ++length;
    const auto readHex = [&](size_t from, size_t count, uint32_t& value) {
        value = 0;
        for (size_t i = from; i < from + count; ++i) {
            const int digit = hex(name[i]);
            if (digit < 0)
                return false;
            value = value * 16 + uint32_t(digit);
        }
        return true;
    };
    // Refuses surrogates and values beyond the Unicode range: "uniD800" and "u110000" both give 0.
    const auto isCharacter = [](uint32_t v) { return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF); };
    if (length >= 7 && std::strncmp(name, "uni", 3) == 0 && (length - 3) % 4 == 0) {
        const size_t groups = (length - 3) / 4;
        // Checked before the first write, so a long name can't run past the caller's array.
        if (groups > size_t(kDPKMaxGlyphNameValues))
            return 0;
        for (size_t g = 0; g < groups; ++g) {
            uint32_t value = 0;
            if (!readHex(3 + 4 * g, 4, value) || !isCharacter(value))
                return 0;
            out[g] = value;
        }
        return int(groups);
    }
    // Four to six digits after the "u" make a length of 5 to 7: "u1F600" gives the single value
    // 0x1F600.
    if (length >= 5 && length <= 7 && name[0] == 'u') {
        uint32_t value = 0;
        if (!readHex(1, length - 1, value) || !isCharacter(value))
            return 0;
        out[0] = value;
        return 1;
    }
    return 0;
}

// Returns null for an index out of range, which after Destroy means every index. The table stays
// owned by this object.
const CDPKStdFontWidthTable* CDPKFontTables::GetStdFontWidths(int index) const
{
    if (index < 0 || size_t(index) >= m_stdWidths.size())
        return nullptr;
    return m_stdWidths[size_t(index)].get();
}

CDPKCMap* CDPKFontTables::GetCMap(const char* collection, const char* name, const char* embeddedText)
{
    return m_cmapCache.Get(collection, name, embeddedText);
}

CDPKUnicodeTable* CDPKFontTables::GetUnicodeTable(const char* collection)
{
    return m_unicodeTableCache.Get(collection);
}

const char* const* DPKGetBuiltinEncoding(DPKBuiltinEncoding which)
{
    switch (which) {
    case DPKBuiltinEncoding::Standard:
        return kDPKStandardEncoding;
    case DPKBuiltinEncoding::MacRoman:
        return kDPKMacRomanEncoding;
    case DPKBuiltinEncoding::WinAnsi:
        return kDPKWinAnsiEncoding;
    case DPKBuiltinEncoding::MacExpert:
        return kDPKMacExpertEncoding;
    case DPKBuiltinEncoding::Symbol:
        return kDPKSymbolEncoding;
    case DPKBuiltinEncoding::ZapfDingbats:
        return kDPKZapfDingbatsEncoding;
    }
    // Reached only by a value outside the enumerators, which is treated as the standard encoding.
    return kDPKStandardEncoding;
}

namespace {

// The glyph order of the Macintosh standard set: the first 258 glyphs of
// many TrueType fonts, and of subsets that keep their order.
const char* const kMacGlyphNames[kDPKMacGlyphCount] = {
    ".notdef",
    ".null",
    "nonmarkingreturn",
    "space",
    "exclam",
    "quotedbl",
    "numbersign",
    "dollar",
    "percent",
    "ampersand",
    "quotesingle",
    "parenleft",
    "parenright",
    "asterisk",
    "plus",
    "comma",
    "hyphen",
    "period",
    "slash",
    "zero",
    "one",
    "two",
    "three",
    "four",
    "five",
    "six",
    "seven",
    "eight",
    "nine",
    "colon",
    "semicolon",
    "less",
    "equal",
    "greater",
    "question",
    "at",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "bracketleft",
    "backslash",
    "bracketright",
    "asciicircum",
    "underscore",
    "grave",
    "a",
    "b",
    "c",
    "d",
    "e",
    "f",
    "g",
    "h",
    "i",
    "j",
    "k",
    "l",
    "m",
    "n",
    "o",
    "p",
    "q",
    "r",
    "s",
    "t",
    "u",
    "v",
    "w",
    "x",
    "y",
    "z",
    "braceleft",
    "bar",
    "braceright",
    "asciitilde",
    "Adieresis",
    "Aring",
    "Ccedilla",
    "Eacute",
    "Ntilde",
    "Odieresis",
    "Udieresis",
    "aacute",
    "agrave",
    "acircumflex",
    "adieresis",
    "atilde",
    "aring",
    "ccedilla",
    "eacute",
    "egrave",
    "ecircumflex",
    "edieresis",
    "iacute",
    "igrave",
    "icircumflex",
    "idieresis",
    "ntilde",
    "oacute",
    "ograve",
    "ocircumflex",
    "odieresis",
    "otilde",
    "uacute",
    "ugrave",
    "ucircumflex",
    "udieresis",
    "dagger",
    "degree",
    "cent",
    "sterling",
    "section",
    "bullet",
    "paragraph",
    "germandbls",
    "registered",
    "copyright",
    "trademark",
    "acute",
    "dieresis",
    "notequal",
    "AE",
    "Oslash",
    "infinity",
    "plusminus",
    "lessequal",
    "greaterequal",
    "yen",
    "mu",
    "partialdiff",
    "summation",
    "product",
    "pi",
    "integral",
    "ordfeminine",
    "ordmasculine",
    "Omega",
    "ae",
    "oslash",
    "questiondown",
    "exclamdown",
    "logicalnot",
    "radical",
    "florin",
    "approxequal",
    "Delta",
    "guillemotleft",
    "guillemotright",
    "ellipsis",
    "nonbreakingspace",
    "Agrave",
    "Atilde",
    "Otilde",
    "OE",
    "oe",
    "endash",
    "emdash",
    "quotedblleft",
    "quotedblright",
    "quoteleft",
    "quoteright",
    "divide",
    "lozenge",
    "ydieresis",
    "Ydieresis",
    "fraction",
    "currency",
    "guilsinglleft",
    "guilsinglright",
    "fi",
    "fl",
    "daggerdbl",
    "periodcentered",
    "quotesinglbase",
    "quotedblbase",
    "perthousand",
    "Acircumflex",
    "Ecircumflex",
    "Aacute",
    "Edieresis",
    "Egrave",
    "Iacute",
    "Icircumflex",
    "Idieresis",
    "Igrave",
    "Oacute",
    "Ocircumflex",
    "apple",
    "Ograve",
    "Uacute",
    "Ucircumflex",
    "Ugrave",
    "dotlessi",
    "circumflex",
    "tilde",
    "macron",
    "breve",
    "dotaccent",
    "ring",
    "cedilla",
    "hungarumlaut",
    "ogonek",
    "caron",
    "Lslash",
    "lslash",
    "Scaron",
    "scaron",
    "Zcaron",
    "zcaron",
    "brokenbar",
    "Eth",
    "eth",
    "Yacute",
    "yacute",
    "Thorn",
    "thorn",
    "minus",
    "multiply",
    "onesuperior",
    "twosuperior",
    "threesuperior",
    "onehalf",
    "onequarter",
    "threequarters",
    "franc",
    "Gbreve",
    "gbreve",
    "Idotaccent",
    "Scedilla",
    "scedilla",
    "Cacute",
    "cacute",
    "Ccaron",
    "ccaron",
    "dcroat",
};

} // namespace

// Glyph 3 gives "space" and 36 gives "A"; an index past the set gives null. The strings are static
// and must not be freed.
const char* DPKMacGlyphName(uint32_t glyph) { return glyph < kDPKMacGlyphCount ? kMacGlyphNames[glyph] : nullptr; }
