/*
 * Holds what the PDF font kinds share: reading the font descriptor, choosing the embedded program
 * and handing the font to the font cache. ReadDescriptor records a reference to the program and
 * may correct the font's kind by what the stream holds. SplitStyle and BindToFontService depend on
 * both results, so they have to come after it. Binding either registers the embedded bytes, shared
 * between fonts through a map keyed by object number, or, without a program, resolves the name and
 * then tries substitutes. The lookup name, style and kind are the state these steps pass along.
 */
#include "Engine/PDF/Font/Font.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "Engine/Base/Charset.h"
#include "Engine/Base/WideString.h"
#include "Engine/PDF/Font/UnicodeTable.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Parser/Parser.h"
#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/IFontRegistry.h"

namespace {

// Null stands for "no usable name", both for empty text and for a conversion that gives nothing,
// so callers can go on to another name with a single test.
std::unique_ptr<wchar_t[]> ToWide(const std::string& text)
{
    if (text.empty())
        return nullptr;
    std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(text.c_str(), 0));
    if (wide == nullptr || wide[0] == L'\0')
        return nullptr;
    return wide;
}

std::string StringText(const CDPKValue& value)
{
    const CDPKString* string = value.GetString();
    if (string == nullptr || string->GetBytes() == nullptr)
        return std::string();
    // Built from the stored length, so a zero byte inside the PDF string does not cut the text
    // short.
    return std::string(reinterpret_cast<const char*>(string->GetBytes()), size_t(string->GetLength()));
}

// An OpenType program's outlines by its first bytes: compact ones behind
// "OTTO", or a bare compact font (major version 1, a header of at least
// four bytes) labelled OpenType; anything else is taken as TrueType.
bool ProgramHasCompactOutlines(const CDPKValue& stream)
{
    DPKStreamBuffer head;
    DPKReadStreamBuffer(stream, 4, head);
    if (head.data == nullptr || head.size < 4)
        return false;
    const uint8_t* b = head.data.get();
    // A compact header 01 00 04 01 passes by its first and third bytes, while the TrueType version
    // 00 01 00 00 fails at the first.
    return std::memcmp(b, "OTTO", 4) == 0 || (b[0] == 1 && b[2] >= 4);
}

// What a FontFile3 program is by its first bytes: nothing at all, a
// TrueType font (an sfnt of TrueType outlines), or anything else (compact
// outlines, bare or behind "OTTO").
enum class ProgramForm { kEmpty, kTrueType, kOther };

ProgramForm ProgramFormOf(const CDPKValue& stream)
{
    DPKStreamBuffer head;
    DPKReadStreamBuffer(stream, 4, head);
    if (head.data == nullptr || head.size == 0)
        return ProgramForm::kEmpty;
    // One to three bytes are too few to compare but are still data, so such a program does not
    // count as empty.
    if (head.size < 4)
        return ProgramForm::kOther;
    const uint8_t* b = head.data.get();
    static const uint8_t kVersionOne[4] = {0, 1, 0, 0};
    if (std::memcmp(b, kVersionOne, 4) == 0 || std::memcmp(b, "true", 4) == 0)
        return ProgramForm::kTrueType;
    return ProgramForm::kOther;
}

} // namespace

// Gives null when dict is no dictionary, so callers can chain lookups and test only the final
// value.
void DPKFontDictGet(CDPKValue& out, const CDPKValue& dict, const char* key)
{
    const CDPKDict* d = dict.GetDict();
    if (d == nullptr) {
        out = CDPKValue::Null();
        return;
    }
    d->Get(out, key);
}

// Leaves an indirect entry as a reference. ReadDescriptor needs that for the font programs, whose
// object number later serves as the key in the program map.
void DPKFontDictGetRaw(CDPKValue& out, const CDPKValue& dict, const char* key)
{
    const CDPKDict* d = dict.GetDict();
    if (d == nullptr) {
        out = CDPKValue::Null();
        return;
    }
    d->GetRaw(out, key);
}

bool DPKIsNameValue(const CDPKValue& value, const char* text)
{
    if (!value.IsName())
        return false;
    const char* name = value.GetName();
    return name != nullptr && std::strcmp(name, text) == 0;
}

CDPKFontProgramMap::Shared CDPKFontProgramMap::Find(int number) const
{
    const auto it = m_programs.find(number);
    return it != m_programs.end() ? it->second : nullptr;
}

// The first buffer stored for a number stays: a later Insert returns it and drops the new data, so
// pointers that fonts already hold into it remain valid. Null means that memory ran out.
CDPKFontProgramMap::Shared CDPKFontProgramMap::Insert(int number, DPKStreamBuffer&& data)
{
    try {
        Shared& slot = m_programs[number];
        // A slot can exist and be null if an earlier attempt ran out of memory after the map entry
        // was made; it is then filled like a new one.
        if (slot == nullptr) {
            auto program = std::make_shared<Program>();
            program->buffer = std::move(data);
            slot = std::move(program);
        }
        return slot;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CDPKFont::CDPKFont(CDPKParser* document, const char* resourceName, const CDPKValue& fontValue, const char* baseFont,
                   int fontId)
    : m_fontValue(fontValue), m_document(document), m_fontId(fontId)
{
    if (resourceName != nullptr)
        m_resourceName = resourceName;
    if (baseFont != nullptr) {
        // The lookup name keeps its subset tag for now, while the name for display loses it at
        // once. BindToFontService strips the tag only when there is no embedded program.
        m_lookupName = baseFont;
        m_displayName = baseFont;
        RemoveSubsetTag(m_displayName);
    }
}

CDPKFont::~CDPKFont()
{
    m_programValue.SetNone();
    m_fontValue.SetNone();
}

int CDPKFont::Release()
{
    if (--m_refCount <= 0) {
        delete this;
        // The object is gone, so the count can no longer be read from the member.
        return 0;
    }
    return m_refCount;
}

// A tag is six characters before the first '+', as in "ABCDEF+Serif"; "ABCDE+Serif" has none. The
// accepted range runs from '@' to '[', so it takes in those two besides A to Z.
bool CDPKFont::HasSubsetTag(const std::string& name)
{
    const size_t plus = name.find('+');
    if (plus != 6)
        return false;
    for (size_t i = 0; i < 6; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x40 || c > 0x5B)
            return false;
    }
    return true;
}

void CDPKFont::RemoveSubsetTag(std::string& name)
{
    // Seven characters go, the six of the tag and the plus: "ABCDEF+Serif" becomes "Serif".
    if (HasSubsetTag(name))
        name.erase(0, 7);
}

// The object number of the embedded program, or -1 when the font holds no reference to one. The
// generation is not part of the key.
int CDPKFont::GetProgramObject() const
{
    int number = -1;
    int generation = 0;
    if (!m_programValue.GetRef(number, generation))
        return -1;
    return number;
}

CFontCache* CDPKFont::FontCache() const { return m_document != nullptr ? m_document->GetFontCache() : nullptr; }

// The fallback answers only for a font without a usable lookup name; when the registry cannot be
// reached the result is 0, whatever the fallback. With skipTag the registry is asked for the name
// behind the seven characters of the tag.
int CDPKFont::RegistryCharset(bool skipTag, int fallback) const
{
    std::unique_ptr<wchar_t[]> wide = ToWide(m_lookupName);
    if (wide == nullptr)
        return fallback;
    CFontCache* cache = FontCache();
    IFontRegistry* registry = cache != nullptr ? cache->GetRegistry() : nullptr;
    if (registry == nullptr)
        return 0;
    const wchar_t* name = wide.get();
    if (skipTag && DPKIsSubsetFontName(name))
        name += 7;
    return registry->GetFontCharset(name);
}

// Fills the font from its descriptor; without one, only the program reference is cleared and the
// other fields keep their values. The kind must be set beforehand, since it decides which program
// entries are accepted, and it can be different afterwards. FontFile is tried first, then
// FontFile2, then FontFile3, and the first one accepted wins.
void CDPKFont::ReadDescriptor(const CDPKValue& fontDict)
{
    m_programValue.SetNone();
    CDPKValue descriptor;
    DPKFontDictGet(descriptor, fontDict, DPKNames::FontDescriptor);
    if (!descriptor.IsDict())
        return;

    CDPKValue value;
    DPKFontDictGet(value, descriptor, DPKNames::Flags);
    if (value.IsInteger())
        m_flags = m_descriptorFlags = uint32_t(value.GetInteger());

    DPKFontDictGet(value, descriptor, DPKNames::FontName);
    if (value.IsName() && value.GetName() != nullptr) {
        m_embeddedName = value.GetName();
        // Compared while the tag is still on: with the lookup name "Serif" and the FontName
        // "ABCDEF+Serif", the lookup name takes the tagged form and the embedded name ends up as
        // "Serif". An untagged FontName never replaces the lookup name.
        if (m_embeddedName != m_lookupName && HasSubsetTag(m_embeddedName))
            m_lookupName = m_embeddedName;
        RemoveSubsetTag(m_embeddedName);
    }

    DPKFontDictGet(value, descriptor, DPKNames::FontFamily);
    if (value.IsString())
        m_fontFamily = StringText(value);

    DPKFontDictGetRaw(value, descriptor, DPKNames::FontFile);
    // Only a reference is accepted, because a direct value has no object number under which its
    // bytes could be shared.
    if (value.IsRef() && m_kind == kDPKFontType1)
        m_programValue = value;

    DPKFontDictGetRaw(value, descriptor, DPKNames::FontFile2);
    if (!m_programValue.IsRef() && value.IsRef() && (m_kind == kDPKFontTrueType || m_kind == kDPKFontCIDType2))
        m_programValue = value;

    DPKFontDictGetRaw(value, descriptor, DPKNames::FontFile3);
    if (!m_programValue.IsRef() && value.IsRef()) {
        CDPKValue stream;
        // The stream is resolved here just to look at its label and first bytes; what the font
        // keeps is still the reference.
        CDPKValue::Resolve(stream, value, m_document);
        if (stream.IsStream()) {
            CDPKValue streamDict;
            DPKStreamDict(streamDict, stream);
            CDPKValue programType;
            DPKFontDictGet(programType, streamDict, DPKNames::Subtype);
            if (DPKIsNameValue(programType, "Type1")) {
                if (m_kind == kDPKFontType1)
                    m_programValue = value;
            } else if (DPKIsNameValue(programType, "Type1C")) {
                // The label is not always the truth: an empty program leaves
                // the font to its stand-in, and a TrueType or OpenType one is
                // read as what its first bytes say.
                const ProgramForm form = ProgramFormOf(stream);
                if (form == ProgramForm::kTrueType && (m_kind == kDPKFontType1 || m_kind == kDPKFontTrueType)) {
                    m_kind = kDPKFontTrueType;
                    m_programValue = value;
                } else if (form == ProgramForm::kTrueType && m_kind == kDPKFontCIDType0) {
                    m_kind = kDPKFontCIDType2;
                    m_programValue = value;
                } else if (form != ProgramForm::kEmpty) {
                    if (m_kind == kDPKFontType1)
                        m_kind = kDPKFontType1C;
                    // A CID font's compact program that is name-keyed: its
                    // glyphs are reached by CID as glyph index.
                    if (m_kind == kDPKFontCIDType0)
                        m_kind = kDPKFontCIDType0C;
                    // The kinds were adjusted just above, so a Type1 or CIDType0 font passes this
                    // test. A font that is still TrueType or CIDType2 here takes no program from
                    // the stream.
                    if (m_kind == kDPKFontType1C || m_kind == kDPKFontCIDType0C)
                        m_programValue = value;
                }
            } else if (DPKIsNameValue(programType, "TrueType")) {
                if (m_kind == kDPKFontTrueType)
                    m_programValue = value;
            } else if (DPKIsNameValue(programType, "CIDFontType0C")) {
                if (m_kind == kDPKFontCIDType0) {
                    m_kind = kDPKFontCIDType0C;
                    m_programValue = value;
                }
            } else if (DPKIsNameValue(programType, "OpenType")) {
                // A CID font's OpenType program, compact or TrueType
                // outlines: FreeType reads either by itself.
                if (m_kind == kDPKFontCIDType0)
                    m_kind = kDPKFontCIDType0C;
                if (m_kind == kDPKFontCIDType0C || m_kind == kDPKFontCIDType2) {
                    m_programValue = value;
                } else if (m_kind == kDPKFontType1 || m_kind == kDPKFontType1C || m_kind == kDPKFontTrueType) {
                    // A simple font's codes reach the glyphs as its outlines
                    // say: compact ones by glyph name, TrueType ones through
                    // the character map, whatever the font's subtype.
                    m_kind = ProgramHasCompactOutlines(stream) ? kDPKFontType1C : kDPKFontTrueType;
                    m_programValue = value;
                }
            }
        }
    }

    DPKFontDictGet(value, descriptor, DPKNames::MissingWidth);
    if (value.IsNumber())
        m_missingWidth = value.GetNumber();
    DPKFontDictGet(value, descriptor, DPKNames::Ascent);
    // The descriptor counts in thousandths. A zero is taken as "not given" and leaves the earlier
    // ascent in place; the descent below follows the same rule, while the missing width is stored
    // unscaled.
    if (value.IsNumber() && value.GetNumber() / 1000 != 0)
        m_ascent = value.GetNumber() / 1000;
    DPKFontDictGet(value, descriptor, DPKNames::Descent);
    if (value.IsNumber() && value.GetNumber() / 1000 != 0)
        m_descent = value.GetNumber() / 1000;
    DPKFontDictGet(value, descriptor, DPKNames::FontBBox);
    if (const CDPKArray* box = value.GetArray()) {
        // A short array or an element that is no number leaves the matching entries of the box as
        // they were.
        for (int i = 0; i < 4 && i < box->GetCount(); ++i) {
            CDPKValue element;
            box->GetAt(element, i);
            if (element.IsNumber())
                m_bbox[i] = element.GetNumber() / 1000;
        }
    }
}

// Turns a style suffix into style bits (1 bold, 2 italic) and a spaced name: "Foo,Bold" becomes
// "Foo Bold" with style 1. This is for TrueType outlines without an embedded program only, as an
// embedded one needs no search by name.
void CDPKFont::SplitStyle()
{
    if ((m_kind != kDPKFontTrueType && m_kind != kDPKFontCIDType2) || m_programValue.IsRef())
        return;
    // A comma goes before a hyphen, so "Foo-X,Bold" is cut at the comma and becomes "Foo-X Bold".
    size_t cut = m_lookupName.find(',');
    if (cut == std::string::npos)
        cut = m_lookupName.find('-');
    if (cut == std::string::npos)
        return;
    const std::string whole = m_lookupName;
    const std::string word = whole.substr(cut + 1);
    m_lookupName = whole.substr(0, cut);
    // With nothing after the separator the name stays cut and the style is untouched: "Foo,"
    // becomes "Foo".
    if (word.empty())
        return;
    if (word == "Bold") {
        m_style = 1;
        m_lookupName += " Bold";
    } else if (word == "Italic") {
        m_style = 2;
        m_lookupName += " Italic";
    } else if (word == "BoldItalic") {
        m_style = 3;
        m_lookupName += " Bold Italic";
    } else {
        // The suffix is no known style but part of the name, so "Foo-Narrow" is put back whole.
        m_style = 0;
        m_lookupName = whole;
    }
}

// Picks one of twelve standard faces from the descriptor flags, the style bits and words in the
// lookup name. Flags 0x42 (serif and italic) with the name "FooBold" give "Times-BoldItalic".
std::string CDPKFont::StandardSubstitute() const
{
    constexpr uint32_t kFixedPitch = 1;
    constexpr uint32_t kSerif = 2;
    constexpr uint32_t kItalic = 0x40;
    constexpr uint32_t kForceBold = 0x40000;
    const std::string& name = m_lookupName;
    const auto names = [&name](std::initializer_list<const char*> words) {
        for (const char* word : words) {
            if (name.find(word) != std::string::npos)
                return true;
        }
        return false;
    };
    const bool bold = (m_descriptorFlags & kForceBold) != 0 || (m_style & 1) != 0 || names({"Bold", "bold"});
    // The italic angle alone, like the script flag, leaves the face upright,
    // as other readers draw it.
    const bool italic =
        (m_descriptorFlags & kItalic) != 0 || (m_style & 2) != 0 || names({"Italic", "Oblique", "italic", "oblique"});
    // Fixed pitch is tested before serif, so a font with both flags gets a Courier face and keeps
    // its column widths.
    if ((m_descriptorFlags & kFixedPitch) != 0)
        return bold ? (italic ? "Courier-BoldOblique" : "Courier-Bold") : (italic ? "Courier-Oblique" : "Courier");
    if ((m_descriptorFlags & kSerif) != 0)
        return bold ? (italic ? "Times-BoldItalic" : "Times-Bold") : (italic ? "Times-Italic" : "Times-Roman");
    return bold ? (italic ? "Helvetica-BoldOblique" : "Helvetica-Bold") : (italic ? "Helvetica-Oblique" : "Helvetica");
}

DPKStreamBuffer CDPKFont::ReadFontProgram()
{
    CDPKValue stream;
    CDPKValue::Resolve(stream, m_programValue, m_document);
    DPKStreamBuffer data;
    if (!stream.IsStream()) {
        // Dropping the reference makes the font count as not embedded from here on.
        m_programValue.SetNone();
        return data;
    }
    // A read cut short by memory keeps what it has: the buffer is not lost,
    // and the loop has ended.
    // The decoded length, where the descriptor's program says it, saves the
    // regrowing of a large buffer.
    CDPKValue streamDict;
    DPKStreamDict(streamDict, stream);
    int64_t hint = 0;
    if (CDPKDict* d = streamDict.GetDict()) {
        CDPKValue length;
        d->GetByName(length, "Length1");
        // Length is the size of the stream as stored, so for a compressed program it is only a
        // rough hint; the bound on the read is kMaxProgramBytes either way.
        if (!length.IsInteger())
            d->Get(length, DPKNames::Length);
        if (length.IsInteger() && length.GetInteger() > 0)
            hint = length.GetInteger();
    }
    DPKReadStreamBuffer(stream, kMaxProgramBytes, data, hint);
    return data;
}

// Makes the font known to the cache of the given document under m_fontId. Without a program this
// is a search by name; with one, the bytes are read once per object number and registered from
// memory. A null cache skips the search or the registration, but the program is still read and can
// be retained.
void CDPKFont::BindToFontService(CDPKParser* document, CDPKFontProgramMap* programs, int encodingTag)
{
    CFontCache* cache = document != nullptr ? document->GetFontCache() : nullptr;
    if (!m_programValue.IsRef()) {
        RemoveSubsetTag(m_lookupName);
        std::unique_ptr<wchar_t[]> wide = ToWide(m_lookupName);
        if (wide == nullptr)
            wide = ToWide(m_resourceName);
        if (cache != nullptr && wide != nullptr) {
            CWideString name(wide.get());
            // A font with a charset other than 0 stops here even when nothing was found, since the
            // faces tried below are Latin ones.
            if (cache->ResolveFont(name, &m_style, m_charset, m_fontId, 1) != 0 || m_charset != 0)
                return;
            // A Latin font the service has no face of: the fallback name,
            // then the standard face its flags and name point to, as other
            // readers substitute (rather than one default face for all).
            for (const std::string& other : {m_fallbackLookupName, StandardSubstitute()}) {
                std::unique_ptr<wchar_t[]> otherWide = ToWide(other);
                if (other.empty() || otherWide == nullptr)
                    continue;
                CWideString substitute(otherWide.get());
                // A local style, so that trying substitutes cannot change the font's own m_style.
                int style = 0;
                if (cache->ResolveFont(substitute, &style, 0, m_fontId, 1) != 0)
                    return;
            }
        }
        return;
    }

    // Taken before the read, because ReadFontProgram may clear the reference the number comes
    // from.
    const int number = GetProgramObject();
    CDPKFontProgramMap::Shared program = programs != nullptr ? programs->Find(number) : nullptr;
    if (program == nullptr) {
        DPKStreamBuffer data = ReadFontProgram();
        if (programs == nullptr)
            return; // nowhere to keep the buffer while the font lives
        // An empty result is stored too, so the next font with this object number finds it and
        // does not read the stream again.
        program = programs->Insert(number, std::move(data));
    }
    if (program == nullptr || program->Size() == 0)
        return;
    // These point into the shared buffer and own nothing; they hold only while the map or
    // m_program keeps the buffer alive.
    m_programData = program->Data();
    m_programLength = int32_t(program->Size());

    // A kind without a case keeps -1 and is not registered. The three CID kinds share one format,
    // whatever their outlines.
    int format = -1;
    switch (m_kind) {
    case kDPKFontType1:
        format = kDPKProgramType1;
        break;
    case kDPKFontType1C:
        format = kDPKProgramCompact;
        break;
    case kDPKFontTrueType:
        format = kDPKProgramTrueType;
        break;
    case kDPKFontCIDType0:
    case kDPKFontCIDType0C:
    case kDPKFontCIDType2:
        format = kDPKProgramCID;
        break;
    default:
        break;
    }
    if (format >= 0 && cache != nullptr) {
        std::unique_ptr<wchar_t[]> wide = ToWide(m_lookupName);
        cache->AddMemoryFont(wide != nullptr ? wide.get() : L"", m_programData, size_t(m_programLength), format,
                             m_resourceName.c_str(), m_fontId, encodingTag);
    }
    // Comes after the registration, which still needs the pointer. A font that does not retain its
    // program gives up the pointer but keeps the length; one that does takes a share in the
    // buffer, so the bytes outlive the map's own entry.
    if (m_retainProgram == 0) {
        m_programData = nullptr;
    } else {
        m_program = std::move(program);
        m_retainedLength = m_programLength;
    }
}

CDPKUnicodeTable* CDPKFont::LoadToUnicode(const CDPKValue& fontDict, int codeWidth)
{
    (void)codeWidth;
    CDPKValue stream;
    DPKFontDictGet(stream, fontDict, DPKNames::ToUnicode);
    if (!stream.IsStream())
        return nullptr;
    DPKStreamBuffer text;
    DPKReadStreamBuffer(stream, kMaxCMapTextBytes, text);
    CDPKUnicodeTable* table =
        CDPKUnicodeTable::CreateFromCMapBytes(reinterpret_cast<const char*>(text.data.get()), text.size);
    // Set only when a table was really made, so a ToUnicode stream that gives none leaves the font
    // marked as without one.
    if (table != nullptr)
        m_hasToUnicode = 1;
    return table;
}

// Joins the two strings with a hyphen: Registry "A" and Ordering "B" give "A-B". On false the text
// is empty, even if it held something before the call.
bool CDPKFont::GetCIDSystemInfo(const CDPKValue& dict, std::string& text)
{
    text.clear();
    CDPKValue info;
    DPKFontDictGet(info, dict, DPKNames::CIDSystemInfo);
    if (!info.IsDict())
        return false;
    CDPKValue registry;
    CDPKValue ordering;
    DPKFontDictGet(registry, info, DPKNames::Registry);
    DPKFontDictGet(ordering, info, DPKNames::Ordering);
    if (!registry.IsString() || !ordering.IsString())
        return false;
    text = StringText(registry) + "-" + StringText(ordering);
    return true;
}

// The one place where a graphics state takes and drops its font reference,
// beside the font's count: the state, below the fonts, knows them by name
// only.
void CDPKGState::RetainFont(CDPKFont* font)
{
    if (font != nullptr)
        font->AddRef();
}

void CDPKGState::ReleaseFont(CDPKFont* font)
{
    // This may be the last reference, in which case the font is deleted here and the state must
    // not use the pointer again.
    if (font != nullptr)
        font->Release();
}
