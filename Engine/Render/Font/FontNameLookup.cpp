/*
 * Turns a font name into a font file by asking the registry in up to four steps, from the exact
 * name to looser guesses, and stopping at the first hit. The step functions fill the caller's
 * result only on success, except that the substitution step also leaves a name behind when it
 * fails. The options switch the later steps on, and the starting step lets a caller skip earlier
 * ones.
 */
#include "Engine/Render/Font/FontNameLookup.h"

#include <cwchar>

#include "Engine/Base/Charset.h"
#include "Engine/Render/Font/IFontRegistry.h"

namespace {

bool EndsWithNoCaseOf(const CWideString& text, const wchar_t* suffix)
{
    // The length test must come first: it keeps the pointer offset below from going negative.
    const int n = static_cast<int>(std::wcslen(suffix));
    return text.GetLength() >= n && WideCompareNoCase(text.GetString() + (text.GetLength() - n), suffix) == 0;
}

bool ByNameStyled(IFontRegistry* registry, const wchar_t* name, int style, FontLookupStep step,
                  FontFileOfName* found)
{
    // The style goes in through left, and what the registry leaves there is reported, so
    // found->style can differ from the style asked for.
    int left = style;
    CWideString path;
    if (!registry->FindFontFileStyled(name, &left, path, nullptr)) {
        return false;
    }
    found->path = path;
    found->name = name;
    found->style = left;
    found->step = step;
    return true;
}

bool BySubstitute(IFontRegistry* registry, const wchar_t* name, int style, FontFileOfName* found)
{
    CWideString substitute;
    if (!registry->FindSubstitution(name, substitute)) {
        return false;
    }
    if (ByNameStyled(registry, substitute.GetString(), style, kBySubstitute, found)) {
        return true;
    }
    // The substitute has no file, but its name stays in found so that a complete miss can still
    // report it.
    found->name = substitute;
    return false;
}

// Splits at the first dash and trims suffixes: "ArialPS-BoldMT" becomes "Arial" and "Bold", giving
// style 1. A recognised style word replaces the requested style; another word, such as "Light",
// keeps it.
bool ByFamilyWord(IFontRegistry* registry, const CWideString& name, int style, FontFileOfName* found)
{
    CWideString familyWord = name;
    CWideString styleWord;
    const int dash = name.FindChar(L'-');
    if (dash >= 0) {
        familyWord = name.Left(static_cast<uint32_t>(dash));
        if (name.GetLength() - dash - 1 >= 2) {
            styleWord = name.Mid(static_cast<uint32_t>(dash + 1), static_cast<uint32_t>(name.GetLength()));
        }
    }
    // Needing more than three characters leaves at least two after the cut, so "GPS" stays whole.
    if (familyWord.GetLength() > 3 && EndsWithNoCaseOf(familyWord, L"PS")) {
        familyWord = familyWord.Left(static_cast<uint32_t>(familyWord.GetLength() - 2));
    }
    if (styleWord.GetLength() > 3 && EndsWithNoCaseOf(styleWord, L"MT")) {
        styleWord = styleWord.Left(static_cast<uint32_t>(styleWord.GetLength() - 2));
    }
    CWideString family;
    CWideString path;
    // The resolved family only has to exist; the file is looked up under the trimmed word.
    if (!registry->ResolveFamilyName(familyWord.GetString(), family) || family.IsEmpty() ||
        !registry->FindFontFile(familyWord.GetString(), path, nullptr)) {
        return false;
    }
    found->path = path;
    found->name = familyWord;
    found->style = style;
    if (styleWord == L"Bold") {
        found->style = 1;
    } else if (styleWord == L"Italic") {
        found->style = 2;
    } else if (styleWord == L"BoldItalic") {
        found->style = 3;
    }
    found->step = kByFamilyWord;
    return true;
}

bool ByFamilyInName(IFontRegistry* registry, const CWideString& name, int style, FontFileOfName* found)
{
    // Names containing Arial never match by an embedded family.
    if (name.Find(L"Arial") >= 0) {
        return false;
    }
    CWideString inName;
    CWideString resolved;
    CWideString path;
    if (!registry->FindFamilyInText(name.GetString(), inName) ||
        !registry->ResolveFamilyName(inName.GetString(), resolved) || resolved.IsEmpty() ||
        !registry->FindFontFile(resolved.GetString(), path, nullptr)) {
        return false;
    }
    found->path = path;
    found->name = resolved;
    found->style = style;
    found->step = kByFamilyInName;
    return true;
}

} // namespace

// The name must not point into found->name, because found is reset before the name is read.
FontLookupStep FindFontFileOfName(IFontRegistry* registry, const wchar_t* name, int options, int style,
                                  FontLookupStep from, FontFileOfName* found)
{
    *found = FontFileOfName{};
    found->style = style;
    if (registry == nullptr || name == nullptr || *name == 0) {
        return kLookupNone;
    }
    // These comparisons rely on the step values rising in the order tried.
    if (from <= kByName && ByNameStyled(registry, name, style, kByName, found)) {
        return kByName;
    }
    if ((options & kLookupSubstitution) != 0 && from <= kBySubstitute && BySubstitute(registry, name, style, found)) {
        return kBySubstitute;
    }
    if ((options & kLookupLooseNames) != 0) {
        const CWideString asked(name);
        if (from <= kByFamilyWord && ByFamilyWord(registry, asked, style, found)) {
            return kByFamilyWord;
        }
        if (from <= kByFamilyInName && ByFamilyInName(registry, asked, style, found)) {
            return kByFamilyInName;
        }
    }
    // Saved across the reset; empty unless the substitution step ran and found a substitute.
    const CWideString substitute = found->name;
    *found = FontFileOfName{};
    found->style = style;
    found->name = substitute;
    return kLookupNone;
}
