/*
 * Builds a PDF simple font and answers, code by code, which characters it reads as, how wide it is
 * and which glyph name it has. The constructor does the work in stages: it resolves the base font
 * name to a standard font if it can, chooses 256 glyph names, lays the Differences over them, and
 * derives Unicode values and widths from the result. MapCode then only reads what was stored. The
 * pointers in m_glyphNames are borrowed, either from a built-in table or from m_ownedNames, so
 * changing an owned string means setting its pointer again.
 */
#include "Engine/PDF/Font/SimpleFont.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "Engine/Base/NumberParse.h"
#include "Engine/PDF/Core/CIDToUnicode.h"
#include "Engine/PDF/Font/FontTables.h"
#include "Engine/PDF/Font/UnicodeTable.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/Render/Font/FontCache.h"

namespace {

// Rows must stay in strcmp order of the first column, because DPKFindFontAlias does a binary
// search on it. A comma sorts before a hyphen and a hyphen before letters, hence "Arial,Italic",
// "Arial-Bold", "ArialMT". Standard names that need no translation, such as "Helvetica", may be
// left out: the lookup then finds nothing and the name is used as it is.
const DPKFontAlias kAliases[] = {
    {"Arial", "Helvetica", "Helvetica"},
    {"Arial,Bold", "Helvetica-Bold", "Helvetica-Bold"},
    {"Arial,BoldItalic", "Helvetica-BoldOblique", "Helvetica-BoldOblique"},
    {"Arial,Italic", "Helvetica-Oblique", "Helvetica-Oblique"},
    {"Arial-Bold", "Helvetica-Bold", "Helvetica-Bold"},
    {"Arial-BoldItalic", "Helvetica-BoldOblique", "Helvetica-BoldOblique"},
    {"Arial-BoldItalicMT", "Helvetica-BoldOblique", "Helvetica-BoldOblique"},
    {"Arial-BoldMT", "Helvetica-Bold", "Helvetica-Bold"},
    {"Arial-Italic", "Helvetica-Oblique", "Helvetica-Oblique"},
    {"Arial-ItalicMT", "Helvetica-Oblique", "Helvetica-Oblique"},
    {"ArialMT", "Helvetica", "Helvetica"},
    {"Courier,Bold", "Courier-Bold", "Courier-Bold"},
    {"Courier,BoldItalic", "Courier-BoldOblique", "Courier-BoldOblique"},
    {"Courier,Italic", "Courier-Oblique", "Courier-Oblique"},
    {"CourierNew", "Courier", "Courier"},
    {"CourierNew,Bold", "Courier-Bold", "Courier-Bold"},
    {"CourierNew,BoldItalic", "Courier-BoldOblique", "Courier-BoldOblique"},
    {"CourierNew,Italic", "Courier-Oblique", "Courier-Oblique"},
    {"CourierNew-Bold", "Courier-Bold", "Courier-Bold"},
    {"CourierNew-BoldItalic", "Courier-BoldOblique", "Courier-BoldOblique"},
    {"CourierNew-Italic", "Courier-Oblique", "Courier-Oblique"},
    {"CourierNewPS-BoldItalicMT", "Courier-BoldOblique", "Courier-BoldOblique"},
    {"CourierNewPS-BoldMT", "Courier-Bold", "Courier-Bold"},
    {"CourierNewPS-ItalicMT", "Courier-Oblique", "Courier-Oblique"},
    {"CourierNewPSMT", "Courier", "Courier"},
    {"Helvetica,Bold", "Helvetica-Bold", "Helvetica-Bold"},
    {"Helvetica,BoldItalic", "Helvetica-BoldOblique", "Helvetica-BoldOblique"},
    {"Helvetica,Italic", "Helvetica-Oblique", "Helvetica-Oblique"},
    {"Helvetica-BoldItalic", "Helvetica-BoldOblique", "Helvetica-BoldOblique"},
    {"Helvetica-Italic", "Helvetica-Oblique", "Helvetica-Oblique"},
    {"Times", "Times-Roman", "Times-Roman"},
    {"Times-Bold", "Times-Bold", "Times-Bold"},
    {"Times-BoldItalic", "Times-BoldItalic", "Times-BoldItalic"},
    {"Times-Italic", "Times-Italic", "Times-Italic"},
    {"Times-Roman", "Times-Roman", "Times-Roman"},
    {"Times-Roman,Bold", "Times-Bold", "Times-Bold"},
    {"TimesNewRoman", "Times-Roman", "Times-Roman"},
    {"TimesNewRoman,Bold", "Times-Bold", "Times-Bold"},
    {"TimesNewRoman,BoldItalic", "Times-BoldItalic", "Times-BoldItalic"},
    {"TimesNewRoman,Italic", "Times-Italic", "Times-Italic"},
    {"TimesNewRoman-Bold", "Times-Bold", "Times-Bold"},
    {"TimesNewRoman-BoldItalic", "Times-BoldItalic", "Times-BoldItalic"},
    {"TimesNewRoman-Italic", "Times-Italic", "Times-Italic"},
    {"TimesNewRomanPS", "Times-Roman", "Times-Roman"},
    {"TimesNewRomanPS-Bold", "Times-Bold", "Times-Bold"},
    {"TimesNewRomanPS-BoldItalic", "Times-BoldItalic", "Times-BoldItalic"},
    {"TimesNewRomanPS-BoldItalicMT", "Times-BoldItalic", "Times-BoldItalic"},
    {"TimesNewRomanPS-BoldMT", "Times-Bold", "Times-Bold"},
    {"TimesNewRomanPS-Italic", "Times-Italic", "Times-Italic"},
    {"TimesNewRomanPS-ItalicMT", "Times-Italic", "Times-Italic"},
    {"TimesNewRomanPSMT", "Times-Roman", "Times-Roman"},
};

constexpr int kAliasCount = int(sizeof kAliases / sizeof kAliases[0]);

// Keyed by the standard name, so the constructor compares these after the alias step:
// "TimesNewRoman,Bold" has become "Times-Bold" by then and gets the second row's fallback.
const std::pair<const char*, const char*> kTimesFallbacks[] = {
    {"Times-Roman", "Times New Roman"},
    {"Times-Bold", "Times New Roman Bold"},
    {"Times-Italic", "Times New Roman Italic"},
    {"Times-BoldItalic", "Times New Roman Bold Italic"},
};
// Adding or dropping an alias row stops the build until this count is changed with it.
static_assert(kAliasCount == 51);

using E = DPKBuiltinEncoding;

// The glyph names a Type 1 or compact font program gives codes 0-255 through
// its own encoding. Only a custom or expert encoding is read: a program in
// the standard encoding says what the standard table says. Codes the program
// leaves to .notdef stay empty. False when the program does not open or has
// no such encoding. The face comes from the document's font cache, or from a
// cache made for this one read when the font has no document cache.
bool ReadProgramEncoding(CFontCache* cache, const uint8_t* data, size_t size, std::array<std::string, 256>& names)
{
    if (data == nullptr || size == 0)
        return false;
    // Declared at function scope so that a cache made here outlives the face opened from it, which
    // is given back before the function returns.
    std::unique_ptr<CFontCache> own;
    if (cache == nullptr) {
        own.reset(new (std::nothrow) CFontCache);
        if (!own)
            return false;
        own->InitFreeType();
        cache = own.get();
    }
    // The face read here is the one the font cache attaches when the font's
    // program is added: the program is opened once.
    FT_Face face = cache->OpenProgramFace(data, size);
    if (face == nullptr)
        return false;
    bool read = false;
    FT_CharMap encoding = nullptr;
    // The first custom or expert map wins. Without one, encoding stays null, the names are not
    // touched and the result is false.
    for (int i = 0; i < face->num_charmaps && encoding == nullptr; ++i) {
        const FT_Encoding which = face->charmaps[i]->encoding;
        if (which == FT_ENCODING_ADOBE_CUSTOM || which == FT_ENCODING_ADOBE_EXPERT)
            encoding = face->charmaps[i];
    }
    // Both conditions matter: codes are resolved through the selected map, and glyph indexes are
    // of no use here unless the face can name them.
    if (encoding != nullptr && FT_HAS_GLYPH_NAMES(face) && FT_Set_Charmap(face, encoding) == 0) {
        char name[128];
        for (FT_ULong code = 0; code < 256; ++code) {
            names[code].clear();
            const FT_UInt glyph = FT_Get_Char_Index(face, code);
            // Glyph 0 is FreeType's answer for a code the map does not cover, so it counts as
            // empty, like an unnamed glyph or one called .notdef.
            if (glyph != 0 && FT_Get_Glyph_Name(face, glyph, name, sizeof name) == 0 && name[0] != 0 &&
                std::strcmp(name, ".notdef") != 0)
                names[code] = name;
        }
        read = true;
    }
    // Reached with or without a usable encoding, so each face opened above goes back to its cache.
    cache->ReturnProgramFace(face);
    return read;
}
// Each row holds the name, built-in encoding, ascent, descent and bounding box in thousandths of
// the text size; the constructor divides, so Courier's 624 becomes 0.624. The row order must match
// the width tables of CDPKFontTables, since the index StandardIndex finds here is also passed to
// GetStdFontWidths.
const DPKStandardFont kStandardFonts[CDPKFontTables::kStdFontCount] = {
    {"Courier", int(E::Standard), 624, -207, {-40, -290, 640, 795}},
    {"Courier-Bold", int(E::Standard), 674, -257, {-100, -350, 700, 855}},
    {"Courier-BoldOblique", int(E::Standard), 674, -257, {-145, -350, 817, 855}},
    {"Courier-Oblique", int(E::Standard), 624, -207, {-85, -290, 759, 795}},
    {"Helvetica", int(E::Standard), 729, -219, {-174, -220, 1001, 944}},
    {"Helvetica-Bold", int(E::Standard), 729, -219, {-173, -221, 1003, 936}},
    {"Helvetica-BoldOblique", int(E::Standard), 729, -219, {-177, -221, 1107, 936}},
    {"Helvetica-Oblique", int(E::Standard), 729, -219, {-178, -220, 1108, 944}},
    {"Symbol", int(E::Symbol), 1010, -293, {-180, -293, 1090, 1010}},
    {"Times-Bold", int(E::Standard), 670, -210, {-172, -256, 1008, 965}},
    {"Times-BoldItalic", int(E::Standard), 682, -203, {-168, -232, 1014, 894}},
    {"Times-Italic", int(E::Standard), 684, -206, {-176, -252, 990, 930}},
    {"Times-Roman", int(E::Standard), 682, -217, {-170, -223, 1024, 896}},
    {"ZapfDingbats", int(E::ZapfDingbats), 820, -143, {-1, -143, 981, 820}},
};

// Faces picked by the descriptor flags: Courier, Helvetica, Times, each as
// regular, italic, bold, bold italic; indexes into kStandardFonts.
const int kFlagFaces[12] = {0, 3, 1, 2, 4, 7, 5, 6, 12, 11, 9, 10};

// Bits of the font descriptor's Flags entry. FillWidths also rewrites the fixed-pitch bit from the
// widths it reads.
constexpr uint32_t kFlagFixedPitch = 1;
constexpr uint32_t kFlagSerif = 2;
constexpr uint32_t kFlagSymbolic = 4;
constexpr uint32_t kFlagItalic = 0x40;
constexpr uint32_t kFlagForceBold = 0x40000;

// The match is exact and case-sensitive, so aliases have to be resolved first. The result indexes
// kStandardFonts, with -1 for any other font.
int StandardIndex(const char* name)
{
    for (int i = 0; i < CDPKFontTables::kStdFontCount; ++i) {
        if (std::strcmp(kStandardFonts[i].name, name) == 0)
            return i;
    }
    return -1;
}

bool IsEncodingHex(char c) { return IsHexDigit(c); }
bool IsEncodingDigit(char c) { return c >= '0' && c <= '9'; }
// The cast is needed because isalpha is undefined for negative values, which a plain char above
// 0x7F can have.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsHexLetter(char c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Callers have already checked that the n characters are hex digits: "41" gives 4 * 16 + 1 = 65.
int EncodingHexValue(const char* p, int n)
{
    int value = 0;
    for (int i = 0; i < n; ++i)
        value = value * 16 + HexDigitValue(p[i]);
    return value;
}

// The decimal number at the start of p (digits only; at most six are read,
// which covers every name length the rules look at).
int LeadingDecimal(const char* p)
{
    // A terminating null is no digit, so a short name ends the loop before anything past it is
    // read. Six digits give at most 999999, which fits an int.
    int value = 0;
    for (int i = 0; i < 6 && IsEncodingDigit(p[i]); ++i)
        value = value * 10 + (p[i] - '0');
    return value;
}

} // namespace

const DPKFontAlias* DPKGetFontAliases(int* count)
{
    if (count != nullptr)
        *count = kAliasCount;
    return kAliases;
}

// Binary search over the half-open range lo to hi. It ends with lo at the last alias not greater
// than the name, or at row 0 when all are greater, so one equality test settles it. For "ArialMT"
// the middles are 25, 12, 6, 9, 10 and 11, leaving lo at row 10, which matches.
const DPKFontAlias* DPKFindFontAlias(const std::string& name)
{
    int lo = 0;
    int hi = kAliasCount;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (std::strcmp(name.c_str(), kAliases[mid].alias) < 0)
            hi = mid;
        else
            lo = mid;
    }
    return name == kAliases[lo].alias ? &kAliases[lo] : nullptr;
}

const DPKStandardFont* DPKGetStandardFonts() { return kStandardFonts; }

CDPKSimpleFont::CDPKSimpleFont(CDPKParser* document, const char* resourceName, CDPKFontProgramMap* programs,
                               int metricsOnly, const CDPKValue& fontValue, const char* baseFont, int fontId,
                               DPKFontKind kind, const CDPKValue& fontDict)
    : CDPKFont(document, resourceName, fontValue, baseFont, fontId)
{
    m_kind = kind;

    // Aliases, then the standard fonts. A Times alias is looked up at the
    // font cache under its Windows name but keeps the Times metrics.
    const char* metricsName = m_lookupName.c_str();
    if (!m_lookupName.empty()) {
        if (const DPKFontAlias* alias = DPKFindFontAlias(m_lookupName)) {
            m_lookupName = alias->standardName;
            // metricsName pointed into m_lookupName, which the line above has just overwritten, so
            // it has to be set again here. It now points at the alias row, which outlives the
            // font.
            metricsName = alias->metricsName;
        }
    }
    // The Times faces are the installed standard ones, as other readers draw
    // them; their Windows namesakes share the metrics where those are not
    // installed.
    for (const auto& [standardName, windowsName] : kTimesFallbacks) {
        if (m_lookupName == standardName)
            m_fallbackLookupName = windowsName;
    }
    const DPKStandardFont* standard = nullptr;
    if (!m_lookupName.empty()) {
        // An index of -1 leaves standard null, and the font then gets the general ascent and
        // descent below and widths chosen by its flags.
        m_standardIndex = StandardIndex(metricsName);
        if (m_standardIndex >= 0)
            standard = &kStandardFonts[m_standardIndex];
    }
    if (standard != nullptr) {
        CDPKFontTables::Get();
        m_ascent = standard->ascent / 1000.0;
        m_descent = standard->descent / 1000.0;
        for (int i = 0; i < 4; ++i)
            m_bbox[i] = standard->bbox[i] / 1000.0;
        m_standard = 1;
    } else {
        m_ascent = 0.95;
        m_descent = -0.35;
    }

    // The order of these steps matters. ChooseEncoding sets the base names, ApplyDifferences
    // replaces some of them, and both FillUnicode and FillWidths look characters and widths up by
    // the final names. Swapping them would give a code the character or width of a name it no
    // longer has.
    ReadDescriptor(fontDict);
    ChooseEncoding(fontDict, standard, programs);
    ApplyDifferences(fontDict);
    FillUnicode(fontDict);
    FillWidths(fontDict, standard);
    m_loaded = 1;

    // A symbolic TrueType font with no program referenced takes its charset from RegistryCharset;
    // a nonzero one makes MapCode read two-byte codes.
    if (m_kind == kDPKFontTrueType && !m_programValue.IsRef() && (m_flags & kFlagSymbolic) != 0)
        m_charset = RegistryCharset(false, 0);
    // Type 3 glyphs are drawn by content streams, so there is no font program to bind. The binding
    // takes m_encodingTag and therefore has to follow ChooseEncoding. With metricsOnly set the
    // font keeps its names, characters and widths but is not bound.
    if (m_kind != kDPKFontType3) {
        SplitStyle();
        if (metricsOnly == 0)
            BindToFontService(document, programs, m_encodingTag);
    }
}

CDPKSimpleFont::~CDPKSimpleFont()
{
    // The font holds one reference to its table. The pointer is null when FillUnicode could not
    // create one.
    if (m_toUnicode != nullptr)
        m_toUnicode->Release();
}

// Settles the 256 base glyph names, m_encodingTag, m_encodingName and m_hasEncoding. An encoding
// named by the document comes first, then the standard font's own, then a default by font kind.
// Symbol and ZapfDingbats override whatever the document names.
void CDPKSimpleFont::ChooseEncoding(const CDPKValue& fontDict, const DPKStandardFont* standard,
                                    CDPKFontProgramMap* programs)
{
    const char* const* table = nullptr;
    // Works mostly by side effect: a known name sets table and m_encodingTag, while an unknown one
    // leaves both alone and returns null.
    auto byName = [&](const CDPKValue& name) {
        if (DPKIsNameValue(name, "MacRomanEncoding")) {
            table = DPKGetBuiltinEncoding(DPKBuiltinEncoding::MacRoman);
            m_encodingTag = kDPKEncodingTagMacRoman;
            return "MacRoman";
        }
        if (DPKIsNameValue(name, "MacExpertEncoding")) {
            table = DPKGetBuiltinEncoding(DPKBuiltinEncoding::MacExpert);
            m_encodingTag = kDPKEncodingTagMacExpert;
            return "MacExpert";
        }
        if (DPKIsNameValue(name, "WinAnsiEncoding")) {
            table = DPKGetBuiltinEncoding(DPKBuiltinEncoding::WinAnsi);
            m_encodingTag = kDPKEncodingTagWinAnsi;
            return "Ansi";
        }
        if (DPKIsNameValue(name, "StandardEncoding")) {
            table = DPKGetBuiltinEncoding(DPKBuiltinEncoding::Standard);
            m_encodingTag = kDPKEncodingTagStandard;
            return "Standard";
        }
        // The cast gives this return the same type as the others; with a bare nullptr the lambda's
        // return type could not be deduced.
        return static_cast<const char*>(nullptr);
    };

    m_hasEncoding = 0;
    m_encodingTag = 0;
    CDPKValue encoding;
    DPKFontDictGet(encoding, fontDict, DPKNames::Encoding);
    if (encoding.IsName()) {
        const char* name = byName(encoding);
        // An unknown encoding name is treated like none at all: m_hasEncoding stays 0 and the
        // default table is chosen further down.
        m_encodingName = name != nullptr ? name : "Build-In";
        if (name != nullptr)
            m_hasEncoding = 1;
    } else if (encoding.IsDict()) {
        CDPKValue base;
        DPKFontDictGet(base, encoding, DPKNames::BaseEncoding);
        // The returned name is not needed, only the table and the tag. With no known BaseEncoding
        // the table stays null and the default below serves as the base for the Differences.
        byName(base);
        m_hasEncoding = 1;
        // MapCode tests for this name: a code without a character then reads as its own value
        // instead of a space.
        m_encodingName = "Custom";
        // A non-symbolic TrueType program with Differences over no base:
        // its glyphs are found by the characters the names stand for
        // (uni0058 is X), through the program's Unicode map.
        constexpr uint32_t kFlagNonsymbolic = 0x20;
        if (m_encodingTag == 0 && m_kind == kDPKFontTrueType && m_programValue.IsRef() &&
            (m_flags & kFlagNonsymbolic) != 0 && (m_flags & kFlagSymbolic) == 0)
            m_encodingTag = kDPKEncodingTagWinAnsi;
    } else {
        m_encodingName = "Build-In";
    }

    if (m_lookupName == "Symbol") {
        m_hasEncoding = 1;
        m_encodingTag = kDPKEncodingTagSymbol;
        m_encodingName = "Build-In";
        table = DPKGetBuiltinEncoding(DPKBuiltinEncoding::Symbol);
    }
    if (m_lookupName == "ZapfDingbats") {
        m_hasEncoding = 1;
        m_encodingTag = kDPKEncodingTagDingbats;
        m_encodingName = "Build-In";
        table = DPKGetBuiltinEncoding(DPKBuiltinEncoding::ZapfDingbats);
        // Makes FillUnicode look the names up in the ZapfDingbats list instead of the general one.
        m_dingbatNames = true;
    } else if (table == nullptr) {
        // No table was chosen, so the default depends on the font: a standard font brings its own
        // encoding, another TrueType font takes MacRoman, and the remaining kinds take Standard.
        if (standard != nullptr)
            table = DPKGetBuiltinEncoding(DPKBuiltinEncoding(standard->encoding));
        else
            table = DPKGetBuiltinEncoding(m_kind == kDPKFontTrueType ? DPKBuiltinEncoding::MacRoman
                                                                     : DPKBuiltinEncoding::Standard);
        for (size_t i = 0; i < 256; ++i)
            m_glyphNames[i] = table[i];
        // No base named: an embedded Type 1 or compact program's own
        // encoding says what its codes are (a TeX font's 0x5C is its
        // backslash, not the standard table's quotedblleft). Codes it leaves
        // empty keep the table's names.
        if ((m_kind == kDPKFontType1 || m_kind == kDPKFontType1C) && m_programValue.IsRef())
            TakeProgramEncoding(programs);
        return;
    }
    for (size_t i = 0; i < 256; ++i)
        m_glyphNames[i] = table[i];
}

// Replaces the table's glyph names with those of the embedded program's own encoding, code by
// code. If the program cannot be read or has no such encoding, the table's names stay as they
// were. ApplyDifferences runs later, so names the document gives still win over these.
void CDPKSimpleFont::TakeProgramEncoding(CDPKFontProgramMap* programs)
{
    // The program is read once: the map keeps it for the font cache too.
    const int number = GetProgramObject();
    CDPKFontProgramMap::Shared program = programs != nullptr ? programs->Find(number) : nullptr;
    // Declared outside the branch because data may point into it until the names have been read.
    DPKStreamBuffer local;
    if (program == nullptr) {
        // A program that is no stream is for the font cache step to find
        // out, as it would without this read.
        const CDPKValue programValue = m_programValue;
        if (programs != nullptr)
            program = programs->Insert(number, ReadFontProgram());
        else
            local = ReadFontProgram();
        // Puts back the value saved before the read, so later tests such as the constructor's
        // IsRef see the same program value whatever ReadFontProgram did to it.
        m_programValue = programValue;
    }
    const uint8_t* data = program != nullptr ? program->Data() : local.data.get();
    const size_t size = program != nullptr ? program->Size() : local.size;
    std::array<std::string, 256> names;
    if (!ReadProgramEncoding(FontCache(), data, size, names))
        return;
    for (size_t code = 0; code < 256; ++code) {
        if (names[code].empty())
            continue;
        // The displaced name is kept only where it differs. FillUnicode falls back on it when the
        // program's name stands for no character.
        if (m_glyphNames[code] != nullptr && names[code] != m_glyphNames[code])
            m_tableNames[code] = m_glyphNames[code];
        m_ownedNames[code] = std::move(names[code]);
        // The pointer is taken after the move, from the member itself: a short string may keep its
        // characters inside the string object, so a pointer into the local array would not
        // survive.
        m_glyphNames[code] = m_ownedNames[code].c_str();
    }
}

// Reads the Differences array, where a number sets the current code and each name after it takes
// the next one: [65 /B /C 97 /x] gives 65 to B, 66 to C and 97 to x. Elements of other types are
// skipped and do not advance the code.
void CDPKSimpleFont::ApplyDifferences(const CDPKValue& fontDict)
{
    CDPKValue encoding;
    DPKFontDictGet(encoding, fontDict, DPKNames::Encoding);
    if (!encoding.IsDict())
        return;
    CDPKValue differences;
    DPKFontDictGet(differences, encoding, DPKNames::Differences);
    const CDPKArray* array = differences.GetArray();
    if (array == nullptr)
        return;
    int64_t code = 0;
    for (int i = 0; i < array->GetCount(); ++i) {
        CDPKValue element;
        array->GetAt(element, i);
        if (element.IsInteger()) {
            code = element.GetInteger();
        } else if (element.IsName()) {
            // A name outside 0-255 is dropped but still counts, so in [254 /a /b /c 10 /d] the c
            // at 256 is lost and d still lands on 10.
            if (code >= 0 && code <= 255 && element.GetName() != nullptr) {
                m_ownedNames[size_t(code)] = element.GetName();
                m_glyphNames[size_t(code)] = m_ownedNames[size_t(code)].c_str();
                // The document has named this code itself, so the standard table's name must no
                // longer stand in for it in FillUnicode.
                m_tableNames[size_t(code)] = nullptr;
            }
            ++code;
        }
    }
}

// A ToUnicode map says what a code reads as, which need not be the shape drawn. When the font has
// one, the character of the glyph name is returned for codes up to 255; otherwise shown comes back
// unchanged.
uint32_t CDPKSimpleFont::DrawnCharacter(uint32_t code, uint32_t shown) const
{
    if (!HasToUnicode() || code > 255)
        return shown;
    return m_nameCharacters[code];
}

// Gives codes their characters in three steps, each filling only what the one before left open:
// the document's ToUnicode map, then the glyph names, then numbers found inside names such as
// "g41". The first loop separately records the character of each name for DrawnCharacter, whether
// or not a ToUnicode map exists.
void CDPKSimpleFont::FillUnicode(const CDPKValue& fontDict)
{
    if (const CDPKFontTables* names = CDPKFontTables::Get(); names != nullptr) {
        uint32_t values[kDPKMaxGlyphNameValues];
        for (size_t code = 0; code < 256; ++code) {
            const char* name = m_glyphNames[code];
            if (name == nullptr)
                continue;
            int count = names->GlyphNameToUnicode(name, values, m_dingbatNames ? 0 : 1);
            if (count <= 0 && m_tableNames[code] != nullptr)
                count = names->GlyphNameToUnicode(m_tableNames[code], values, 1);
            if (count > 0)
                m_nameCharacters[code] = values[0];
        }
    }
    m_toUnicode = LoadToUnicode(fontDict, 8);
    if (m_toUnicode == nullptr) {
        const uint32_t none[256] = {};
        // Without a ToUnicode map the font starts from a table of zeros, which the loops below add
        // to. If even that cannot be made, m_toUnicode stays null and MapCode uses its fallback
        // character.
        m_toUnicode = CDPKUnicodeTable::CreateFrom256(none);
        if (m_toUnicode == nullptr)
            return;
    }
    const CDPKFontTables* tables = CDPKFontTables::Get();
    bool unresolved = false;
    bool hexNames = false;
    uint32_t values[kDPKMaxGlyphNameValues];
    for (int code = 0; code < 256; ++code) {
        const char* name = m_glyphNames[size_t(code)];
        // Codes the document's own map already covers are left alone; the lookup only asks whether
        // there is a mapping.
        if (name == nullptr || m_toUnicode->Lookup(uint32_t(code), values, 1) != 0)
            continue;
        int count = tables != nullptr ? tables->GlyphNameToUnicode(name, values, m_dingbatNames ? 0 : 1) : 0;
        // A program's name for a shape with no character of its own (a math
        // font's radicalbig) reads as the standard table's name for the code.
        if (count <= 0 && tables != nullptr && m_tableNames[size_t(code)] != nullptr)
            count = tables->GlyphNameToUnicode(m_tableNames[size_t(code)], values, 1);
        if (count > 0) {
            m_toUnicode->AddMapping(uint32_t(code), values, count);
            continue;
        }
        if (std::strcmp(name, ".notdef") == 0)
            continue;
        unresolved = true;
        // One unresolved name with a hex letter among its digits, such as "g4A", marks the whole
        // font's numbering as hexadecimal. That is why the guessing waits for a second pass: "g41"
        // may come before "g4A", and it means 65 in a hex font but 41 in a decimal one.
        if (!hexNames) {
            const size_t length = std::strlen(name);
            if (length == 3 && IsLetter(name[0]) && IsEncodingHex(name[1]) && IsEncodingHex(name[2]))
                hexNames = IsHexLetter(name[1]) || IsHexLetter(name[2]);
            else if (length == 2 && IsEncodingHex(name[0]) && IsEncodingHex(name[1]))
                hexNames = IsHexLetter(name[0]) || IsHexLetter(name[1]);
        }
    }
    if (!unresolved)
        return;
    for (int code = 0; code < 256; ++code) {
        const char* name = m_glyphNames[size_t(code)];
        if (name == nullptr || std::strcmp(name, ".notdef") == 0 || m_toUnicode->Lookup(uint32_t(code), values, 1) != 0)
            continue;
        const size_t length = std::strlen(name);
        int number = -1;
        // The cases are tried in order and the first fit counts. In a hex font "g41" gives 65 and
        // "4A" gives 74. In a decimal font "65" gives 65. Names with one or two characters before
        // the digits, such as "c123" or "ch65", give 123 and 65, and these last two forms are read
        // as decimal in a hex font too. The length tests come first, so no character past the end
        // is looked at.
        if (hexNames && length == 3 && IsLetter(name[0]) && IsEncodingHex(name[1]) && IsEncodingHex(name[2]))
            number = EncodingHexValue(name + 1, 2);
        else if (hexNames && length == 2 && IsEncodingHex(name[0]) && IsEncodingHex(name[1]))
            number = EncodingHexValue(name, 2);
        else if (!hexNames && length >= 2 && length <= 4 && IsEncodingDigit(name[0]) && IsEncodingDigit(name[1]))
            number = LeadingDecimal(name);
        else if (length >= 3 && length <= 5 && IsEncodingDigit(name[1]) && IsEncodingDigit(name[2]))
            number = LeadingDecimal(name + 1);
        else if (length >= 4 && length <= 6 && IsEncodingDigit(name[2]) && IsEncodingDigit(name[3]))
            number = LeadingDecimal(name + 2);
        // A number such as the 300 of "c300" is no byte value, so that code stays without a
        // mapping, as does one whose name fits no case.
        if (number >= 0 && number <= 255) {
            const uint32_t value = uint32_t(number);
            m_toUnicode->AddMapping(uint32_t(code), &value, 1);
        }
    }
}

// Sets widths by glyph name. Code 32 first gets the width of space even if the encoding leaves it
// unnamed; a listed name at 32 then overrides that. Codes whose name the table lacks keep the
// width they had.
void CDPKSimpleFont::SetWidthsFrom(const CDPKStdFontWidthTable* table)
{
    uint16_t width = 0;
    if (DPKStdFontWidthLookup(table, "space", &width) != 0)
        m_widths[32] = width / 1000.0;
    for (size_t code = 0; code < 256; ++code) {
        if (m_glyphNames[code] != nullptr && DPKStdFontWidthLookup(table, m_glyphNames[code], &width) != 0)
            m_widths[code] = width / 1000.0;
    }
}

// Uses the document's Widths array when there is one, else the standard font's table, else the
// table of a standard face picked by the descriptor flags.
void CDPKSimpleFont::FillWidths(const CDPKValue& fontDict, const DPKStandardFont* standard)
{
    // The missing width goes in first, so codes skipped on any path below still have a defined
    // advance.
    m_widths.fill(m_missingWidth / 1000);
    CDPKValue value;
    DPKFontDictGet(value, fontDict, DPKNames::FirstChar);
    const int64_t first = value.IsInteger() ? value.GetInteger() : 0;
    DPKFontDictGet(value, fontDict, DPKNames::LastChar);
    const int64_t last = value.IsInteger() ? value.GetInteger() : 255;

    DPKFontDictGet(value, fontDict, DPKNames::Widths);
    if (const CDPKArray* widths = value.GetArray()) {
        // The widths given decide the fixed-pitch flag, not the descriptor: it is set here and
        // cleared at the first width that differs, so 500 500 600 clears it at the third.
        m_flags |= kFlagFixedPitch;
        // Only codes 0-255 are written; a FirstChar far below 0 must not
        // make the loop walk through the codes that cannot be.
        const int64_t end = std::min<int64_t>(last, 255);
        bool haveFirst = false;
        double firstWidth = 0;
        for (int64_t code = std::max<int64_t>(first, 0); code <= end; ++code) {
            // Position in the array: with FirstChar 32, code 65 reads element 33. An array shorter
            // than the range ends the loop.
            const int64_t j = code - first;
            if (j >= widths->GetCount())
                break;
            CDPKValue element;
            widths->GetAt(element, int(j));
            if (!element.IsNumber())
                continue;
            const double width = element.GetNumber() / 1000;
            m_widths[size_t(code)] = width;
            // Marks codes whose width the document gave, as distinct from those still holding the
            // missing width.
            m_fileWidths.set(size_t(code));
            if (!haveFirst) {
                firstWidth = first >= 0 ? m_widths[size_t(first)] : width;
                haveFirst = true;
            }
            if (width != firstWidth)
                m_flags &= ~kFlagFixedPitch;
        }
        return;
    }

    const CDPKFontTables* tables = CDPKFontTables::Get();
    if (tables == nullptr)
        return;
    if (standard != nullptr) {
        SetWidthsFrom(tables->GetStdFontWidths(m_standardIndex));
        return;
    }
    // Start of a group of four in kFlagFaces, with fixed pitch taking precedence over serif. Bold
    // adds 2 and italic adds 1, so a bold italic serif font gives 8 + 2 + 1 = 11, which selects
    // font 10, Times-BoldItalic.
    int index = (m_flags & kFlagFixedPitch) != 0 ? 0 : (m_flags & kFlagSerif) != 0 ? 8 : 4;
    if ((m_flags & kFlagForceBold) != 0)
        index += 2;
    if ((m_flags & kFlagItalic) != 0)
        index += 1;
    SetWidthsFrom(tables->GetStdFontWidths(kFlagFaces[index]));
}

// Decodes the next code of a string and returns how many bytes it took, 1 or 2, or 0 when there is
// no input. Each output pointer may be null and is then skipped.
int CDPKSimpleFont::MapCode(const uint8_t* bytes, int count, uint32_t* code, uint32_t* unicode, int capacity,
                            int* unicodeCount, double* advance, double* w1y, double* vx, double* vy,
                            std::string* glyphName, uint32_t* glyphIndex)
{
    if (bytes == nullptr || count < 1)
        return 0;
    const uint8_t b0 = bytes[0];
    uint32_t theCode = b0;
    int found = m_toUnicode != nullptr && unicode != nullptr ? m_toUnicode->Lookup(b0, unicode, capacity) : 0;
    if (found == 0) {
        // No character is known for this byte. A custom encoding passes the byte through and
        // others give a space, so a one-byte code still reports one character.
        if (unicode != nullptr && capacity >= 1)
            unicode[0] = m_encodingName == "Custom" ? b0 : 32;
        found = 1;
    }
    int used = 1;
    // A font of a CJK charset shows two-byte codes; a lead byte at the end of
    // the string stays a one-byte code.
    if (m_charset != 0 && b0 > 0x80 && count >= 2) {
        used = 2;
        // The lead byte goes in the low half: bytes B0 A1 give 0xA1B0.
        theCode = b0 + 256u * bytes[1];
        // The lead byte's own character no longer counts. Unless the code page gives a value, the
        // count stays 0, and callers must go by it because unicode may still hold the earlier
        // character.
        found = 0;
        const int codePage = m_charset == 134 ? 936 : m_charset == 136 ? 950 : 0;
        if (codePage != 0) {
            uint16_t value = 0;
            CDPKCIDToUnicode* service = CDPKCIDToUnicode::Get();
            if (service != nullptr)
                service->CodeToUnicode(codePage, theCode, &value);
            if (value > 0 && unicode != nullptr && capacity >= 1) {
                unicode[0] = value;
                found = 1;
            }
        }
    }
    if (code != nullptr)
        *code = theCode;
    if (unicodeCount != nullptr)
        *unicodeCount = found;
    if (advance != nullptr)
        *advance = m_widths[b0];
    if (w1y != nullptr)
        *w1y = 0;
    if (vx != nullptr)
        *vx = 0;
    if (vy != nullptr)
        *vy = 0;
    // An embedded TrueType program is asked by name only where its
    // character map fails the character and the code.
    const bool names = m_kind == kDPKFontType1C || (m_kind == kDPKFontType1 && m_hasEncoding != 0) ||
                       (m_kind == kDPKFontTrueType && IsEmbedded());
    if (glyphName != nullptr && names && m_glyphNames[b0] != nullptr)
        *glyphName = m_glyphNames[b0];
    if (glyphIndex != nullptr)
        *glyphIndex = 0;
    return used;
}
