// CDPKFont: a PDF font dictionary made ready for text: it turns the bytes of
// a shown string into character codes, Unicode values, glyph indices and
// advances (MapCode), and has made its glyphs known to the document's font
// cache under a font id, either by name (an installed font) or from the
// embedded font program.
//
// CDPKFont::Load picks the class from the Subtype: CDPKSimpleFont for Type1,
// MMType1, Type1C, TrueType, Type3 and anything else, CDPKCIDFont for Type0.
// A font is built completely by its constructor; Load never fails.
//
// Fonts are created with reference count 0; every holder adds one. A font
// belongs to one document and is used by one thread at a time.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKParser;
class CDPKUnicodeTable;
class CFontCache;

// The font kind, reported outside as the font's type code.
enum DPKFontKind : int32_t {
    kDPKFontOther = 0,  // any other subtype, handled as a simple font
    kDPKFontType1 = 1,  // also MMType1
    kDPKFontType1C = 2, // Type 1 with a compact (FontFile3 Type1C) program
    kDPKFontType3 = 3,
    kDPKFontTrueType = 4,
    kDPKFontCIDType0 = 5,
    kDPKFontCIDType0C = 6, // CIDFontType0 with a compact program
    kDPKFontCIDType2 = 7,
};

// Program formats handed to the font cache.
enum DPKFontProgramFormat : int {
    kDPKProgramType1 = 0,
    kDPKProgramTrueType = 1,
    kDPKProgramCID = 2,
    kDPKProgramCompact = 3
};

// The font programs a document's fonts have read, by the object number of
// the program stream, so that fonts sharing one stream share one buffer. An
// entry with no data records a program that could not be read. The map
// drops its entries at Clear (the resource cache's ClearFonts, after a
// page's text is made); a font that keeps its program, and what was handed
// out from such a font, hold the buffer on until they are gone too.
class CDPKFontProgramMap {
public:
    struct Program {
        DPKStreamBuffer buffer;
        const uint8_t* Data() const { return buffer.data.get(); }
        size_t Size() const { return buffer.size; }
    };
    using Shared = std::shared_ptr<const Program>;
    // The entry of the object number, null when none.
    Shared Find(int number) const;
    // Stores data under the number (an existing entry is kept) and returns
    // the entry; null without memory.
    Shared Insert(int number, DPKStreamBuffer&& data);
    void Clear() { m_programs.clear(); }
    // Drops every entry but those of the numbers.
    template <class Numbers>
    void KeepOnly(const Numbers& numbers)
    {
        for (auto it = m_programs.begin(); it != m_programs.end();)
            it = numbers.count(it->first) != 0 ? std::next(it) : m_programs.erase(it);
    }
    size_t Count() const { return m_programs.size(); }

private:
    std::map<int, Shared> m_programs;
};

class CDPKFont {
public:
    // Largest font program read from a document: a decompression bomb must
    // not take the engine's memory.
    static constexpr int64_t kMaxProgramBytes = 64 * 1024 * 1024;
    // Largest ToUnicode or embedded CMap text read.
    static constexpr int64_t kMaxCMapTextBytes = 16 * 1024 * 1024;
    // Unicode values MapCode callers make room for.
    static constexpr int kMaxUnicode = 8;

    CDPKFont(const CDPKFont&) = delete;
    CDPKFont& operator=(const CDPKFont&) = delete;
    virtual ~CDPKFont();

    // A new font (count 0) for the font dictionary fontDict (resolved);
    // fontValue is the unresolved value (a reference or the dictionary).
    // metricsOnly: nothing is registered with the font cache.
    static CDPKFont* Load(CDPKParser* document, const char* resourceName, CDPKFontProgramMap* programs, int metricsOnly,
                          const CDPKValue& fontValue, const CDPKValue& fontDict);

    int AddRef() { return ++m_refCount; }
    // Deletes the font at 0 and returns 0, else the new count.
    int Release();

    virtual int IsCID() const { return 0; }
    virtual int IsVertical() const { return 0; }
    // Decodes one code from bytes (count available): the code, its Unicode
    // values (at most capacity), the horizontal advance, the vertical
    // advance w1y and origin (vx, vy) in text-space units per unit of font
    // size, the glyph name where the font names glyphs (may be null), the
    // glyph index (may be null). Returns the bytes consumed: at least 1 and
    // never more than count (0 only when count is below 1).
    virtual int MapCode(const uint8_t* bytes, int count, uint32_t* code, uint32_t* unicode, int capacity,
                        int* unicodeCount, double* advance, double* w1y, double* vx, double* vy, std::string* glyphName,
                        uint32_t* glyphIndex) = 0;
    // The default vertical metrics (DW, w1y, vy) of a composite font; null for
    // simple fonts.
    virtual const double* GetCIDMetrics() const = 0;
    // The character whose glyph draws code, given the character MapCode
    // reads for it (shown): the text's character unless the font draws
    // by other means; 0 when only the code can pick the glyph.
    virtual uint32_t DrawnCharacter(uint32_t code, uint32_t shown) const
    {
        (void)code;
        return shown;
    }
    // True when the file itself gives the code's width (not a table of the
    // standard metrics or a default).
    virtual bool HasFileWidth(uint32_t code) const
    {
        (void)code;
        return false;
    }

    // Shared construction steps.
    void ReadDescriptor(const CDPKValue& fontDict);
    void SplitStyle();
    void BindToFontService(CDPKParser* document, CDPKFontProgramMap* programs, int encodingTag);
    DPKStreamBuffer ReadFontProgram();
    CDPKUnicodeTable* LoadToUnicode(const CDPKValue& fontDict, int codeWidth);
    static bool GetCIDSystemInfo(const CDPKValue& dict, std::string& text);

    // The subset tag rule: six characters 0x40-0x5B before a '+' at index 6.
    static bool HasSubsetTag(const std::string& name);
    static void RemoveSubsetTag(std::string& name);

    const std::string& GetResourceName() const { return m_resourceName; }
    void SetResourceName(const char* name) { m_resourceName = name != nullptr ? name : ""; }
    const CDPKValue& GetFontValue() const { return m_fontValue; }
    const std::string& GetDisplayName() const { return m_displayName; }
    const std::string& GetLookupName() const { return m_lookupName; }
    const std::string& GetFontFamily() const { return m_fontFamily; }
    DPKFontKind GetKind() const { return m_kind; }
    const std::string& GetEncodingName() const { return m_encodingName; }
    uint32_t GetFlags() const { return m_flags; }
    const std::string& GetEmbeddedName() const { return m_embeddedName; }
    const CDPKValue& GetProgramValue() const { return m_programValue; }
    bool IsEmbedded() const { return m_programValue.IsRef(); }
    // Object number of the program, -1 when not embedded.
    int GetProgramObject() const;
    int32_t GetProgramLength() const { return m_programLength; }
    const uint8_t* GetProgramData() const { return m_programData; }
    // What keeps GetProgramData's bytes alive: a holder of it may outlive
    // the font and the document's program map.
    const CDPKFontProgramMap::Shared& GetProgramHolder() const { return m_program; }
    const double* GetFontMatrix() const { return m_fontMatrix; }
    // left, bottom, right, top
    const double* GetBBox() const { return m_bbox; }
    double GetMissingWidth() const { return m_missingWidth; }
    double GetAscent() const { return m_ascent; }
    double GetDescent() const { return m_descent; }
    bool IsLoaded() const { return m_loaded != 0; }
    int GetCharset() const { return m_charset; }
    int GetStyle() const { return m_style; }
    bool IsStandard() const { return m_standard != 0; }
    bool HasToUnicode() const { return m_hasToUnicode != 0; }
    CDPKParser* GetDocument() const { return m_document; }
    int GetFontId() const { return m_fontId; }
    int GetRefCount() const { return m_refCount; }

    // Glyph boxes (left, bottom, right, top in em units) the font service
    // gave for codes of this font, kept so that the text lists of a long
    // document ask once per code. False when the code has none kept.
    bool FindGlyphBox(uint32_t code, double box[4]) const
    {
        if (code < kByteCodes) {
            if (!m_byteBoxes || !(*m_byteBoxes)[code].kept)
                return false;
            std::copy((*m_byteBoxes)[code].box, (*m_byteBoxes)[code].box + 4, box);
            return true;
        }
        const auto found = m_glyphBoxes.find(code);
        if (found == m_glyphBoxes.end())
            return false;
        std::copy(found->second.begin(), found->second.end(), box);
        return true;
    }
    void KeepGlyphBox(uint32_t code, const double box[4])
    {
        if (code < kByteCodes) {
            if (!m_byteBoxes)
                m_byteBoxes.reset(new (std::nothrow) std::array<KeptBox, kByteCodes>());
            if (m_byteBoxes && !(*m_byteBoxes)[code].kept)
                (*m_byteBoxes)[code] = KeptBox{{box[0], box[1], box[2], box[3]}, true};
            return;
        }
        if (m_glyphBoxes.size() < kMaxKeptGlyphBoxes)
            m_glyphBoxes.emplace(code, std::array<double, 4>{box[0], box[1], box[2], box[3]});
    }

    // How much a substitute face's glyph of a one-byte code is narrowed to
    // fit the width the file gives it, kept once asked; false when not kept.
    bool FindGlyphFit(uint32_t code, double* fit) const
    {
        if (code >= kByteCodes || !m_byteFits || (*m_byteFits)[code] < 0)
            return false;
        *fit = (*m_byteFits)[code];
        return true;
    }
    void KeepGlyphFit(uint32_t code, double fit)
    {
        if (code >= kByteCodes)
            return;
        if (!m_byteFits) {
            m_byteFits.reset(new (std::nothrow) std::array<float, kByteCodes>());
            if (m_byteFits)
                m_byteFits->fill(-1);
        }
        if (m_byteFits)
            (*m_byteFits)[code] = static_cast<float>(fit);
    }

protected:
    CDPKFont(CDPKParser* document, const char* resourceName, const CDPKValue& fontValue, const char* baseFont,
             int fontId);

    // The document's font cache, null when it has none.
    CFontCache* FontCache() const;
    // The registry's charset of the lookup name (skipping a subset tag when
    // skipTag); fallback when the name does not convert or there is no
    // registry.
    int RegistryCharset(bool skipTag, int fallback) const;

    // The standard face that stands in for a font that is not embedded and
    // whose name the font service does not know: Courier, Helvetica or Times
    // by the descriptor's flags, bold and italic by the flags and the name.
    std::string StandardSubstitute() const;

    std::string m_resourceName;
    CDPKValue m_fontValue;
    // Asked of the font service when the lookup name finds no face (the
    // Times faces under their Windows names when the standard faces are not
    // installed).
    std::string m_fallbackLookupName;
    // The descriptor's Flags as the file gives them.
    uint32_t m_descriptorFlags = 0;
    std::string m_displayName;
    std::string m_lookupName;
    std::string m_fontFamily;
    DPKFontKind m_kind = kDPKFontOther;
    std::string m_encodingName = "Custom";
    uint32_t m_flags = 0;
    std::string m_embeddedName;
    CDPKValue m_programValue;
    int32_t m_programLength = 0;
    double m_fontMatrix[6] = {0.001, 0, 0, 0.001, 0, 0};
    double m_bbox[4] = {0, 0, 0, 0};
    double m_missingWidth = 0;
    double m_ascent = 0;
    double m_descent = 0;
    uint8_t m_loaded = 0;
    uint8_t m_retainProgram = 1;
    const uint8_t* m_programData = nullptr;
    // Holds m_programData's buffer while the font keeps its program.
    CDPKFontProgramMap::Shared m_program;
    int32_t m_retainedLength = 0;
    int32_t m_charset = 0;
    int32_t m_style = 0;
    uint8_t m_standard = 0;
    uint8_t m_hasToUnicode = 0;
    CDPKParser* m_document = nullptr;
    int32_t m_refCount = 0;
    int32_t m_fontId = 0;

private:
    // A composite font may use tens of thousands of codes.
    static constexpr size_t kMaxKeptGlyphBoxes = 8192;
    std::unordered_map<uint32_t, std::array<double, 4>> m_glyphBoxes;
    // One-byte codes, by far the most shown, are kept in a table looked up
    // by the code instead of a hashed search per glyph.
    static constexpr uint32_t kByteCodes = 256;
    struct KeptBox {
        double box[4];
        bool kept;
    };
    std::unique_ptr<std::array<KeptBox, kByteCodes>> m_byteBoxes;
    // Below zero: not asked yet.
    std::unique_ptr<std::array<float, kByteCodes>> m_byteFits;
};

// Reads a dictionary entry: out = the value under key (a built-in name
// handle), references resolved; null when dict is no dictionary.
void DPKFontDictGet(CDPKValue& out, const CDPKValue& dict, const char* key);
// The same without resolving.
void DPKFontDictGetRaw(CDPKValue& out, const CDPKValue& dict, const char* key);
// True when value is a name with this text.
bool DPKIsNameValue(const CDPKValue& value, const char* text);
