// The engine's table from font names to font files. It opens no font: it
// answers which file belongs to a name, which family a loosely spelled name
// belongs to and which font is the default of a Windows charset.
//
// Results marked "found" are 1 or 0. Wide-string pointers handed out point into
// the registry and stay valid for the registry's life (values replaced later
// are kept, so a reader on another thread never holds a dangling pointer).
// Every operation may be called from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"

// Style bits of a face.
constexpr int kFontStyleBold = 1;
constexpr int kFontStyleItalic = 2;
constexpr int kFontStyleBoldItalic = 3;
constexpr int kFontStyleExtra = 16;
constexpr int kFontStyleExtraItalic = 18;

// Windows charset numbers the font service knows defaults for.
constexpr int kCharsetAnsi = 0;
constexpr int kCharsetShiftJis = 128;
constexpr int kCharsetHangul = 130;
constexpr int kCharsetGb2312 = 134;
constexpr int kCharsetBig5 = 136;

struct FontRegistration {
    const wchar_t* name = nullptr; // required; a face name when a family is given
    const wchar_t* const* aliases = nullptr;
    uint32_t aliasCount = 0;
    const wchar_t* path = nullptr;   // required
    const wchar_t* family = nullptr; // null: the name is the family
    int style = 0;
};

class IFontRegistry {
public:
    virtual ~IFontRegistry() = default;

    // ResolveFamilyStyle with style 0.
    virtual int ResolveFamilyName(const wchar_t* name, CWideString& family) = 0;
    // The family of a loosely spelled name (the name itself when none
    // matches); with style bits, a face that carries them may replace it and
    // the bits left to simulate come back. Found: a family matched.
    virtual int ResolveFamilyStyle(const wchar_t* name, int* style, CWideString& outName) = 0;
    virtual int IsListedFont(const wchar_t* name) = 0;
    // At most 64 pairs; the oldest goes first.
    virtual void AddSubstitution(const wchar_t* name, const wchar_t* value) = 0;
    virtual int FindSubstitution(const wchar_t* name, CWideString& value) = 0;
    // The first family whose name or alias occurs in the text.
    virtual int FindFamilyInText(const wchar_t* text, CWideString& family) = 0;
    virtual int GetFontCharset(const wchar_t* name) = 0;
    // Adds the resource font folder (directory + "Resource/Font/") to the file
    // table; names already known keep their files.
    virtual void LoadResourceFonts(const wchar_t* directory, int standardNames) = 0;
    virtual int FindFontFile(const wchar_t* name, CWideString& path, const wchar_t** family) = 0;
    // The style bits that remain to be simulated come back in *style.
    virtual int FindFontFileStyled(const wchar_t* name, int* style, CWideString& path, const wchar_t** family) = 0;
    virtual int GetFamilyNames(const wchar_t* name, std::vector<CWideString>& names) = 0;
    virtual void GetCharsetFontList(CWideString** fonts, int* count, int charset, int flag) = 0;
    virtual int RegisterFontFile(const wchar_t* name, const wchar_t* path) = 0;
    virtual int RegisterFont(const FontRegistration* registration) = 0;
    virtual int SetDefaultFont(const wchar_t* name, int charset) = 0;
    // Null for a charset without a default.
    virtual const wchar_t* GetDefaultFontName(int charset) = 0;
    virtual const wchar_t* GetDefaultFontFile(int charset) = 0;
    // Found while a font source (CFontRegistry::SetFontSource) waits for the
    // first lookup that needs its fonts; a default set meanwhile is only
    // noted, and checked when it is first read.
    virtual int IsSourcePending() = 0;
};
