/*
 * Reads a font face's "name" table into a ZFont's names and flags and scales the face's metrics to
 * its point size. The makers all end in the private constructor, which fixes the ratio and reads
 * the table once; a getter reads it again only while its own name is absent. CNameTable bounds the
 * records, the decoding functions choose an encoding from a record's IDs, and copyNameTable keeps
 * the first usable name of each kind. The two look-ups by ID read the table afresh and change
 * nothing in the font.
 */
#include "Classes/Settings/ZFont.h"

#include "Engine/Base/ByteReader.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/FontCatalog.h"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

constexpr uint32_t kNameTableTag = pf::FontTableTag('n', 'a', 'm', 'e');
constexpr size_t kNameHeaderSize = 6;
constexpr size_t kNameRecordSize = 12;

constexpr uint16_t kNameIdFamily = 1;
constexpr uint16_t kNameIdFullName = 4;
constexpr uint16_t kNameIdPostScript = 6;

constexpr uint16_t kPlatformUnicode = 0;
constexpr uint16_t kPlatformMacintosh = 1;
constexpr uint16_t kPlatformIso = 2;
constexpr uint16_t kPlatformMicrosoft = 3;

// Language IDs belong to their platform: 0 means English on Macintosh only, so they are compared
// only after the platform is known.
constexpr uint16_t kLanguageMicrosoftChinesePRC = 0x0804;
constexpr uint16_t kLanguageMicrosoftEnglishUS = 0x0409;
constexpr uint16_t kLanguageMacintoshChinese = 33;
constexpr uint16_t kLanguageMacintoshEnglish = 0;

// No decoding: the record is passed over.
constexpr uint32_t kNoDecoding = 0;

const char16_t* const kSymbolMarks[] = {u"Symbol", u"Ornaments", u"Emoji", u"Markerlett"};

struct CNameRecord {
    uint16_t platformId = 0;
    uint16_t encodingId = 0;
    uint16_t languageId = 0;
    uint16_t nameId = 0;
    // Empty with inTable false when the record's string does not lie inside
    // the table.
    CByteSpan text;
    bool inTable = false;
};

// A copy of a face's "name" table. Only the records whose 12 bytes lie in
// the table are visited, whatever the count says, and a record's text is
// taken only when its storage offset, offset and length keep it inside the
// table.
class CNameTable {
public:
    bool Load(const ZFont::Face& face) { return face != nullptr && face->CopyTable(kNameTableTag, &m_bytes); }

    // The number of records that may be visited, the smaller of the declared and the fitting
    // count. A table of 42 bytes has room for (42 - 6) / 12 = 3 records, so a declared count of 5
    // gives 3; a table shorter than its header gives 0.
    size_t Count() const
    {
        const CByteSpan table(m_bytes);
        if (!table.Has(0, kNameHeaderSize))
            return 0;
        const size_t fitting = (table.Size() - kNameHeaderSize) / kNameRecordSize;
        const size_t declared = table.U16BE(2);
        return declared < fitting ? declared : fitting;
    }

    // The index must be below Count(), which is what keeps the twelve bytes read here inside the
    // table. Record 2, for example, starts at 6 + 2 * 12 = 30.
    CNameRecord Record(size_t index) const
    {
        const CByteSpan table(m_bytes);
        const size_t at = kNameHeaderSize + index * kNameRecordSize;
        CNameRecord record;
        record.platformId = table.U16BE(at);
        record.encodingId = table.U16BE(at + 2);
        record.languageId = table.U16BE(at + 4);
        record.nameId = table.U16BE(at + 6);
        const size_t length = table.U16BE(at + 8);
        // A record's offset counts from the string storage, whose own offset is at byte 4 of the
        // header. The sum of two 16-bit values can reach 131070, so it is kept in a size_t and
        // checked together with the length.
        const size_t start = size_t(table.U16BE(4)) + table.U16BE(at + 10);
        record.inTable = table.Has(start, length);
        if (record.inTable)
            record.text = table.Sub(start, length);
        return record;
    }

private:
    std::vector<uint8_t> m_bytes;
};

ZFont::Text DecodeRecord(const CNameRecord& record, uint32_t encoding)
{
    if (encoding == kNoDecoding || !record.inTable)
        return std::nullopt;
    return pf::Decode(record.text.Data(), record.text.Size(), encoding);
}

// The decoding of a Macintosh or Microsoft record by its encoding, as names
// other than full names are read.
uint32_t LegacyDecoding(uint16_t platformId, uint16_t encodingId)
{
    if (platformId == kPlatformMacintosh) {
        switch (encodingId) {
        case 0:
            return pf::kEncodingMacOSRoman;
        case 2:
            return pf::kEncodingBig5E;
        case 25:
            return pf::kEncodingGB18030;
        default:
            return kNoDecoding;
        }
    }
    if (platformId == kPlatformMicrosoft) {
        switch (encodingId) {
        case 1:
            return pf::kEncodingUTF16BE;
        case 3:
            return pf::kEncodingGBK;
        case 4:
            return pf::kEncodingBig5;
        default:
            return kNoDecoding;
        }
    }
    return kNoDecoding;
}

// The decoding of a record while the whole table is read. Microsoft fonts
// of the Chinese code pages still store their full names in UTF-16.
uint32_t ReadingDecoding(const CNameRecord& record)
{
    // Stricter than LookupDecoding: Unicode records of encodings other than 0 and 2 are passed
    // over here, and so are ISO records, for which LegacyDecoding has no answer.
    if (record.platformId == kPlatformUnicode)
        return record.encodingId == 0 || record.encodingId == 2 ? pf::kEncodingUTF16BE : kNoDecoding;
    const uint32_t legacy = LegacyDecoding(record.platformId, record.encodingId);
    // Only an encoding that LegacyDecoding knows is replaced. A Microsoft record of encoding 3 is
    // read as UTF-16 when it is a full name but as GBK when it is a family name; one of encoding 0
    // is skipped in both cases.
    if (legacy != kNoDecoding && record.platformId == kPlatformMicrosoft && record.nameId == kNameIdFullName)
        return pf::kEncodingUTF16BE;
    return legacy;
}

// The decoding of a record found by a single look-up.
uint32_t LookupDecoding(const CNameRecord& record)
{
    switch (record.platformId) {
    case kPlatformUnicode:
        return pf::kEncodingUTF16BE;
    case kPlatformIso:
        return pf::kEncodingISO2022JP;
    default:
        return LegacyDecoding(record.platformId, record.encodingId);
    }
}

enum class EFullName { kNone, kChinese, kEnglish };

// Tells which of the two full names a record can supply. Records of the Unicode and ISO platforms
// give kNone, so they never fill the Chinese or the English name.
EFullName FullNameLanguage(const CNameRecord& record)
{
    if (record.platformId == kPlatformMicrosoft) {
        if (record.languageId == kLanguageMicrosoftChinesePRC)
            return EFullName::kChinese;
        if (record.languageId == kLanguageMicrosoftEnglishUS)
            return EFullName::kEnglish;
    } else if (record.platformId == kPlatformMacintosh) {
        if (record.languageId == kLanguageMacintoshChinese)
            return EFullName::kChinese;
        if (record.languageId == kLanguageMacintoshEnglish)
            return EFullName::kEnglish;
    }
    return EFullName::kNone;
}

// The file and face the font configuration chose for a UI font.
ZFont::Face FaceOfUIFont(const pf::CFont& font)
{
    int index = 0;
    const pf::CFontFaceInfo* info = pf::CFontCatalog::Shared().FindFont(font.PostScriptName());
    // The catalog's index counts only within the catalog's file. When the font names another file,
    // or the catalog does not know the name, face 0 is opened instead.
    if (info != nullptr && info->file == font.FileName())
        index = info->index;
    return pf::CFontFace::Open(font.FileName(), index);
}

} // namespace

ZFont::ZFont(Face face, const Text& path, const Text& key, const Text& uiName, float pointSize)
    : m_cgFont(std::move(face)), m_pointSize(pointSize), m_uiFontName(uiName), m_path(path), m_cgName(key)
{
    // The parameter was moved from above, so the member is used from here on. Without a face, or
    // with no units per em, the ratio stays 0, which also avoids a division by zero.
    if (m_cgFont != nullptr && m_cgFont->UnitsPerEm() > 0)
        m_ratio = pointSize / float(m_cgFont->UnitsPerEm());
    copyNameTable();
}

std::shared_ptr<ZFont> ZFont::initWithUIFont(const pf::CFont* font, const Text& path)
{
    if (font == nullptr)
        return nullptr;
    // The constructor is private, so std::make_shared could not reach it. The font must be owned
    // by a shared_ptr because fontWithSize calls shared_from_this.
    return std::shared_ptr<ZFont>(
        new ZFont(FaceOfUIFont(*font), path, std::nullopt, pf::FromUTF8(font->Name()), float(font->PointSize())));
}

std::shared_ptr<ZFont> ZFont::initWithCGFont(Face face, float size)
{
    return std::shared_ptr<ZFont>(new ZFont(std::move(face), std::nullopt, std::nullopt, std::nullopt, size));
}

std::shared_ptr<ZFont> ZFont::initWithCGFont(Face face, const Text& path, const Text& key, const Text& uiName,
                                             float pointSize)
{
    return std::shared_ptr<ZFont>(new ZFont(std::move(face), path, key, uiName, pointSize));
}

std::shared_ptr<ZFont> ZFont::fontWithUIFont(const pf::CFont* font, const Text& path)
{
    return initWithUIFont(font, path);
}

std::shared_ptr<ZFont> ZFont::fontWithCGFont(Face face, float size) { return initWithCGFont(std::move(face), size); }

std::shared_ptr<ZFont> ZFont::fontWithURL(const Text& path, const Text& key, const Text& uiName, float pointSize)
{
    if (!path)
        return nullptr;
    Face face = pf::CFontFace::Open(pf::ToUTF8(*path));
    if (face == nullptr)
        return nullptr;
    return initWithCGFont(std::move(face), path, key, uiName, pointSize);
}

ZFont::Text ZFont::getChnFontName(const Text& fontName, const Text& path)
{
    if (!fontName)
        return std::nullopt;
    const pf::CFont font = pf::CFont::Named(pf::ToUTF8(*fontName), pf::CFont::kSystemFontSize);
    // Named returns a font object whatever the name, so this check is what turns away unknown
    // names.
    if (!font.IsKnownName())
        return std::nullopt;
    // Not null here, since the address of a local font is passed.
    const std::shared_ptr<ZFont> zfont = fontWithUIFont(&font, path);
    if (!zfont->hasChnFontInfo())
        return std::nullopt;
    return zfont->chnFontName();
}

const ZFont::Text& ZFont::displayName()
{
    if (!m_displayName) {
        // Looks at the stored names only and relies on the constructor having read the table. With
        // no full names, the family "Foo" and the UI name "Bar", the result is "Foo".
        for (const Text* name : {&m_chnFontName, &m_engFontName, &m_familyName, &m_uiFontName, &m_cgName}) {
            if (name->has_value()) {
                m_displayName = *name;
                break;
            }
        }
    }
    return m_displayName;
}

std::u16string ZFont::getNotNullDisplayName()
{
    const Text& name = displayName();
    return name ? *name : u"Symbol";
}

ZFont::Text ZFont::getDisplayNameWithDiscription()
{
    const Text& name = displayName();
    const Text& postScript = postScriptName();
    if (!postScript)
        return name;
    return name.value_or(u"") + u":" + *postScript;
}

const ZFont::Text& ZFont::chnFontName()
{
    if (!m_chnFontName)
        copyNameTable();
    return m_chnFontName;
}

const ZFont::Text& ZFont::engFontName()
{
    if (!m_engFontName)
        copyNameTable();
    return m_engFontName;
}

const ZFont::Text& ZFont::familyName()
{
    if (!m_familyName)
        copyNameTable();
    return m_familyName;
}

const ZFont::Text& ZFont::postScriptName()
{
    if (!m_postScriptName)
        copyNameTable();
    return m_postScriptName;
}

void ZFont::setCGFont(Face face)
{
    if (m_cgFont == nullptr)
        m_cgFont = std::move(face);
}

// At 16 points and 1000 units per em the ratio is 0.016: an ascent of 880 gives 14.08, rounded up
// to 15, and a descent of -120 gives -1.92, rounded down to -2. The leading is then 15 - (-2) =
// 17. Rounding away from the baseline keeps the line from being lower than the scaled glyph
// extents.
float ZFont::ascender() const { return m_cgFont ? std::ceil(float(m_cgFont->Ascent()) * m_ratio) : 0.f; }

float ZFont::descender() const { return m_cgFont ? std::floor(float(m_cgFont->Descent()) * m_ratio) : 0.f; }

float ZFont::leading() const { return ascender() - descender(); }

float ZFont::capHeight() const { return m_cgFont ? std::ceil(float(m_cgFont->CapHeight()) * m_ratio) : 0.f; }

float ZFont::xHeight() const { return m_cgFont ? std::ceil(float(m_cgFont->XHeight()) * m_ratio) : 0.f; }

std::shared_ptr<ZFont> ZFont::fontWithSize(float size)
{
    if (size == m_pointSize)
        return shared_from_this();
    // The face is shared rather than opened again, but the constructor reads its name table anew
    // for the new font.
    return initWithCGFont(m_cgFont, size);
}

bool ZFont::isEqual(const ZFont* other) const
{
    return other != nullptr && other->m_cgFont == m_cgFont && other->m_pointSize == m_pointSize;
}

int ZFont::compare(ZFont& other)
{
    // Asking for the Chinese name may read the table again, which is why neither font can be const
    // here.
    const bool mine = chnFontName().has_value();
    const bool theirs = other.chnFontName().has_value();
    if (mine != theirs)
        return mine ? -1 : 1;
    // Compares UTF-16 code units, not the sorting rules of a language: "Zeta" comes before "alpha"
    // because capitals have the lower codes.
    const int order = getNotNullDisplayName().compare(other.getNotNullDisplayName());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool ZFont::hasSymbolAttr(const Text& name, uint16_t platformId, uint16_t encodingId)
{
    (void)platformId;
    (void)encodingId;
    if (!name)
        return false;
    for (const char16_t* mark : kSymbolMarks) {
        // A mark counts anywhere in the name, so "MySymbols" matches.
        if (name->find(mark) != std::u16string::npos) {
            m_isSymbol = true;
            return true;
        }
    }
    // The flag is left as it was; copyNameTable clears it itself, and only for a name it has just
    // taken.
    return false;
}

// A symbol name ends the reading wherever its record is met, also when a
// getter reads the table again with the name already known, and only a name
// taken now sets flags: a second reading ends no later than the first did
// and leaves the names and flags as the first one left them, instead of
// going on to the names after a symbol name.
void ZFont::copyNameTable()
{
    CNameTable table;
    if (!table.Load(m_cgFont))
        return;
    const size_t count = table.Count();
    for (size_t i = 0; i < count; ++i) {
        const CNameRecord record = table.Record(i);
        const uint32_t decoding = ReadingDecoding(record);
        if (decoding == kNoDecoding)
            continue;
        if (record.nameId == kNameIdFamily) {
            // The first family record that decodes wins; one that does not decode leaves the name
            // absent, so a later record can still fill it.
            const bool taken = !m_familyName;
            if (taken)
                m_familyName = DecodeRecord(record, decoding);
            // Tests the stored name, not this record's text. With a first family record of "Foo
            // Emoji" the reading ends here: isSymbol stays true, the full names remain absent and
            // displayName falls back to the family name.
            if (hasSymbolAttr(m_familyName, record.platformId, record.encodingId))
                return;
            if (taken)
                m_isSymbol = false;
        } else if (record.nameId == kNameIdPostScript) {
            if (!m_postScriptName)
                m_postScriptName = DecodeRecord(record, decoding);
        } else if (record.nameId == kNameIdFullName) {
            const EFullName language = FullNameLanguage(record);
            // The Chinese name is not searched for symbol marks; taking it clears isSymbol, which
            // a family or English name met later can set again.
            if (language == EFullName::kChinese && !m_chnFontName) {
                m_chnFontName = DecodeRecord(record, decoding);
                m_hasChnFontInfo = true;
                m_isSymbol = false;
            } else if (language == EFullName::kEnglish) {
                const bool taken = !m_engFontName;
                if (taken)
                    m_engFontName = DecodeRecord(record, decoding);
                // Has to come before the flags below: an English name of "Foo Ornaments" is kept,
                // but the reading ends with isSymbol set and hasEngFontInfo not set by this
                // record.
                if (hasSymbolAttr(m_engFontName, record.platformId, record.encodingId))
                    return;
                if (taken) {
                    m_isSymbol = false;
                    m_hasEngFontInfo = true;
                }
            }
        }
        // With all four names known the remaining records have nothing to add. A font without a
        // Chinese name never gets here with success, so its table is read to the end unless a
        // symbol name stops it.
        if (m_chnFontName && m_engFontName && m_postScriptName && m_familyName)
            return;
    }
}

ZFont::Text ZFont::copyNameTableForID(uint16_t nameId, uint16_t languageId, uint16_t platformId) const
{
    CNameTable table;
    if (!table.Load(m_cgFont))
        return std::nullopt;
    const size_t count = table.Count();
    for (size_t i = 0; i < count; ++i) {
        const CNameRecord record = table.Record(i);
        // The first match settles the answer: if it does not decode, later records of the same IDs
        // are not tried.
        if (record.platformId == platformId && record.languageId == languageId && record.nameId == nameId)
            return DecodeRecord(record, LookupDecoding(record));
    }
    return std::nullopt;
}

ZFont::Text ZFont::copyNameTableEntryForID(uint16_t nameId) const
{
    CNameTable table;
    if (!table.Load(m_cgFont))
        return std::nullopt;
    const size_t count = table.Count();
    for (size_t i = 0; i < count; ++i) {
        const CNameRecord record = table.Record(i);
        if (record.nameId != nameId)
            continue;
        // The language is not compared, so the order of the table decides between languages.
        // Records in other encodings, such as Microsoft encoding 3, are passed over and the search
        // goes on.
        const bool unicode = record.platformId == kPlatformUnicode ||
                             (record.platformId == kPlatformMicrosoft && record.encodingId == 1) ||
                             (record.platformId == kPlatformMacintosh && record.encodingId == 1);
        if (unicode)
            return DecodeRecord(record, pf::kEncodingUTF16BE);
        if (record.platformId == kPlatformMacintosh && record.encodingId == 0)
            return DecodeRecord(record, pf::kEncodingMacOSRoman);
    }
    return std::nullopt;
}
