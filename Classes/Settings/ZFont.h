// One face of the platform's font service at one point size, described by
// what the face's "name" table says of it: a Chinese and an English full
// name, the family and the PostScript name, whether it is a symbol face, and
// its vertical metrics at that size. The font list and the kit's font
// registration decide by it which installed families to offer and under
// which name.
//
// The name table is read here, not by the font service: it may come from any
// installed font, so every record's place and length is checked against the
// table before its text is read. A name the table does not give is no value
// (std::nullopt), never an empty text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pf {
class CFont;
class CFontFace;
} // namespace pf

class ZFont : public std::enable_shared_from_this<ZFont> {
public:
    // Platform text that may be absent.
    using Text = std::optional<std::u16string>;
    // The face; a ZFont and the fonts made from it at other sizes share it.
    using Face = std::shared_ptr<const pf::CFontFace>;

    // Null for a null font. The face is the file the configuration chose for
    // the font's name; pointSize the font's size, uiFontName its name, path
    // the path given (the file the "Names" map gives for the name).
    static std::shared_ptr<ZFont> fontWithUIFont(const pf::CFont* font, const Text& path);
    static std::shared_ptr<ZFont> fontWithCGFont(Face face, float size);
    // The face read from the font file at path (its first face): null for no
    // path or a file that holds no face.
    static std::shared_ptr<ZFont> fontWithURL(const Text& path, const Text& key, const Text& uiName, float pointSize);
    // The Chinese full name of the platform's font of that name (at the
    // system font size); no value for no name, a name the platform does not
    // know, or a font without a Chinese full name.
    static Text getChnFontName(const Text& fontName, const Text& path);

    // The initialisers, for callers that make a font rather than ask for one;
    // the same as the makers above (a ZFont exists only through them).
    static std::shared_ptr<ZFont> initWithUIFont(const pf::CFont* font, const Text& path);
    static std::shared_ptr<ZFont> initWithCGFont(Face face, float size);
    static std::shared_ptr<ZFont> initWithCGFont(Face face, const Text& path, const Text& key, const Text& uiName,
                                                 float pointSize);

    ZFont(const ZFont&) = delete;
    ZFont& operator=(const ZFont&) = delete;

    // The Chinese full name, else the English one, else the family name,
    // else uiFontName, else cgName; fixed once one of them was found.
    const Text& displayName();
    // displayName, or "Symbol" when there is none.
    std::u16string getNotNullDisplayName();
    // displayName ":" postScriptName when the face has a PostScript name
    // (nothing before the colon without a display name), else displayName.
    Text getDisplayNameWithDiscription();

    // While a name is absent each call reads the name table again.
    const Text& chnFontName();
    const Text& engFontName();
    const Text& familyName();
    const Text& postScriptName();

    const Text& uiFontName() const { return m_uiFontName; }
    const Text& path() const { return m_path; }
    const Text& cgName() const { return m_cgName; }
    float pointSize() const { return m_pointSize; }
    // pointSize over the face's units per em, fixed when the font is made.
    float ratio() const { return m_ratio; }
    const Face& cgFont() const { return m_cgFont; }

    bool hasChnFontInfo() const { return m_hasChnFontInfo; }
    bool hasEngFontInfo() const { return m_hasEngFontInfo; }
    bool isSymbol() const { return m_isSymbol; }
    void setHasChnFontInfo(bool v) { m_hasChnFontInfo = v; }
    void setHasEngFontInfo(bool v) { m_hasEngFontInfo = v; }
    void setIsSymbol(bool v) { m_isSymbol = v; }

    // Attaches a face only when the font has none; setCgFont replaces it.
    void setCGFont(Face face);
    void setCgFont(Face face) { m_cgFont = std::move(face); }

    // In points at pointSize: ascender and capHeight, xHeight rounded up,
    // descender (negative) rounded down, leading the whole line height
    // ascender - descender.
    float ascender() const;
    float descender() const;
    float leading() const;
    float capHeight() const;
    float xHeight() const;

    // This font at its own size; else a new font over the same face, without
    // path, UI name or key.
    std::shared_ptr<ZFont> fontWithSize(float size);
    // The very same face object at an equal size.
    bool isEqual(const ZFont* other) const;
    // Fonts with a Chinese full name first, then by getNotNullDisplayName:
    // -1, 0 or 1.
    int compare(ZFont& other);

    // Reads the name table into the names and flags.
    void copyNameTable();
    // A name holding "Symbol", "Ornaments", "Emoji" or "Markerlett" (case
    // counts) sets isSymbol and answers true; the IDs are not looked at.
    bool hasSymbolAttr(const Text& name, uint16_t platformId, uint16_t encodingId);
    // The first record of the name, language and platform, decoded; no value
    // when there is none or it does not decode.
    Text copyNameTableForID(uint16_t nameId, uint16_t languageId, uint16_t platformId) const;
    // The first record of the name on platform 0, platform 3 encoding 1 or
    // platform 1 encoding 0 or 1.
    Text copyNameTableEntryForID(uint16_t nameId) const;

private:
    ZFont(Face face, const Text& path, const Text& key, const Text& uiName, float pointSize);

    Face m_cgFont;
    float m_pointSize = 0;
    float m_ratio = 0;
    Text m_uiFontName;
    Text m_path;
    Text m_cgName;
    bool m_hasChnFontInfo = false;
    bool m_hasEngFontInfo = false;
    bool m_isSymbol = true;
    Text m_displayName;
    Text m_chnFontName;
    Text m_engFontName;
    Text m_familyName;
    Text m_postScriptName;
};
