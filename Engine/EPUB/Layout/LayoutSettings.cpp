/*
 * Keeps a book's layout settings and its own deep copies of the font tables it is given. The
 * setters check their input and store it, and several then have the book empty its font lookup
 * cache. Layout fonts take effect through ApplyEntry: a default entry goes to the sink, a generic
 * one into the map that GenericFont reads. Without a sink a table is only stored, and
 * ApplyLayoutFonts has to apply it after the open.
 */
#include "Engine/EPUB/Layout/LayoutSettings.h"

#include <cwchar>
#include <new>

namespace {

bool IsEmptyBox(const __EK_BOX& box) { return box.left == box.right && box.top == box.bottom; }

// The copy comes from new[] and belongs to the caller. Null comes back both for a null name and
// for a failed allocation; ApplyEntry later skips such an entry.
wchar_t* DuplicateName(const wchar_t* name)
{
    if (!name)
        return nullptr;
    size_t length = std::wcslen(name);
    wchar_t* copy = new (std::nothrow) wchar_t[length + 1];
    if (copy)
        std::wmemcpy(copy, name, length + 1);
    return copy;
}

} // namespace

const wchar_t* EKGenericFamilyKeyword(int family)
{
    switch (family) {
    case EKGenericFamily::kSerif:
        return L"serif";
    case EKGenericFamily::kSansSerif:
        return L"sans-serif";
    case EKGenericFamily::kMonospace:
        return L"monospace";
    case EKGenericFamily::kCursive:
        return L"cursive";
    case EKGenericFamily::kFantasy:
        return L"fantasy";
    default:
        return nullptr;
    }
}

CEPKLayoutSettings::~CEPKLayoutSettings()
{
    ReplaceTable(m_param.fonts, m_param.fontCount, nullptr, 0, false);
    ReplaceTable(m_fallback, m_fallbackCount, nullptr, 0, false);
}

void CEPKLayoutSettings::ResetCache()
{
    if (m_cacheReset)
        m_cacheReset();
}

void CEPKLayoutSettings::ApplyEntry(const __EKFONTFORCHARSET& entry)
{
    if (!entry.fontName || entry.fontName[0] == 0)
        return;
    // A default entry has no generic keyword, so it bypasses the map and is dropped when no sink
    // is set.
    if (entry.genericFamily == EKGenericFamily::kDefault) {
        if (m_defaultFontSink)
            m_defaultFontSink(entry.charset, entry.fontName);
        return;
    }
    const wchar_t* keyword = EKGenericFamilyKeyword(entry.genericFamily);
    // Assignment lets the last of several entries with the same keyword and character set win.
    if (keyword)
        m_genericFonts[{CWideString(keyword), entry.charset}] = CWideString(entry.fontName);
}

// Frees the old table before copying, so entries must not point into it. Null entries or a zero
// count just empty the table, which is how the destructor uses it; a failed allocation leaves the
// same state, a null table with count 0.
void CEPKLayoutSettings::ReplaceTable(__EKFONTFORCHARSET*& table, unsigned& count, const __EKFONTFORCHARSET* entries,
                                      unsigned entryCount, bool apply)
{
    for (unsigned i = 0; table && i < count; ++i)
        delete[] table[i].fontName;
    delete[] table;
    table = nullptr;
    count = 0;
    m_genericFonts.clear();
    if (!entries || entryCount == 0)
        return;
    __EKFONTFORCHARSET* copy = new (std::nothrow) __EKFONTFORCHARSET[entryCount];
    if (!copy)
        return;
    for (unsigned i = 0; i < entryCount; ++i) {
        copy[i].charset = entries[i].charset;
        copy[i].genericFamily = entries[i].genericFamily;
        copy[i].fontName = DuplicateName(entries[i].fontName);
    }
    table = copy;
    count = entryCount;
    // Entries take effect only in an open book; the open applies the table.
    if (apply && m_defaultFontSink)
        for (unsigned i = 0; i < count; ++i)
            ApplyEntry(table[i]);
}

void CEPKLayoutSettings::ApplyLayoutFonts()
{
    for (unsigned i = 0; m_param.fonts && i < m_param.fontCount; ++i)
        ApplyEntry(m_param.fonts[i]);
}

int CEPKLayoutSettings::SetLayoutParam(const __EKLAYOUTPARAM* param)
{
    // The checks come before the first change, so a refused record leaves the settings as they
    // were.
    if (!param || param->dpi == 0 || param->defaultFontSize <= 0.0001 || param->fontScale <= 0)
        return EKSettingsResult::kBadLayoutParam;
    // Just the box of the chosen orientation must be non-empty. Values other than 1 count as
    // portrait, as in CurrentBox.
    if (param->orientation == 1) {
        if (IsEmptyBox(param->landscapeBox))
            return EKSettingsResult::kEmptyLandscapeBox;
    } else if (IsEmptyBox(param->portraitBox)) {
        return EKSettingsResult::kEmptyPortraitBox;
    }
    // Must precede the assignment below, which overwrites the pointer to the old table.
    ReplaceTable(m_param.fonts, m_param.fontCount, nullptr, 0, true);
    m_param = *param;
    // The record copy carried the caller's pointer; the book keeps its own.
    m_param.fonts = nullptr;
    m_param.fontCount = 0;
    // Relies on the pointer being null by now; otherwise ReplaceTable would delete the caller's
    // array.
    ReplaceTable(m_param.fonts, m_param.fontCount, param->fonts, param->fontCount, true);
    ResetCache();
    return 0;
}

int CEPKLayoutSettings::SetFontScale(double scale, int relative)
{
    // The negated test refuses NaN as well as zero and negative scales. A relative scale
    // multiplies: 1.5 followed by a relative 1.2 gives 1.8.
    if (!(scale > 0))
        return EKSettingsResult::kBadArgument;
    m_param.fontScale = relative ? m_param.fontScale * scale : scale;
    return 0;
}

int CEPKLayoutSettings::SetPageGeometry(int orientation, const __EK_BOX* box, const __EKMARGIN* margin)
{
    if (orientation != 0 && orientation != 1)
        return EKSettingsResult::kGeometryOrientation;
    m_param.orientation = orientation;
    __EK_BOX& storedBox = orientation == 0 ? m_param.portraitBox : m_param.landscapeBox;
    __EKMARGIN& storedMargin = orientation == 0 ? m_param.portraitMargin : m_param.landscapeMargin;
    if (margin)
        storedMargin = *margin;
    if (box) {
        if (IsEmptyBox(*box))
            return orientation == 0 ? EKSettingsResult::kGeometryPortraitBox : EKSettingsResult::kGeometryLandscapeBox;
        storedBox = *box;
    }
    return 0;
}

// Null switches the overrides off through the mask and keeps the other stored values.
int CEPKLayoutSettings::SetParagraphStyle(const __EKPARAGRAPHSTYLE* style)
{
    if (style)
        m_paragraph = *style;
    else
        m_paragraph.mask = 0;
    ResetCache();
    return 0;
}

int CEPKLayoutSettings::SetFallbackFonts(const __EKFONTFORCHARSET* fonts, unsigned count)
{
    // Pointer and count must agree: null with 3 entries is refused, and so is a table with count
    // 0.
    if ((fonts == nullptr) != (count == 0))
        return EKSettingsResult::kBadArgument;
    if (m_fallbackCount == 0 && count == 0)
        return 0;
    ReplaceTable(m_fallback, m_fallbackCount, fonts, count, false);
    ResetCache();
    return 0;
}

int CEPKLayoutSettings::SetTextColor(const int* argb)
{
    if (!argb) {
        m_textColor.mode = 0;
        return 0;
    }
    // The mode is compared too, because a null call keeps the old components: setting the same
    // colour again must bring mode 2 back.
    if (m_textColor.mode != 2 || m_textColor.alpha != argb[0] || m_textColor.red != argb[1] ||
        m_textColor.green != argb[2] || m_textColor.blue != argb[3])
        m_textColor = {2, argb[0], argb[1], argb[2], argb[3]};
    return 0;
}

// The result points into the map, so it must not be kept across a call that replaces a font table.
const CWideString* CEPKLayoutSettings::GenericFont(const CWideString& keyword, int charset) const
{
    auto found = m_genericFonts.find({keyword, charset});
    return found == m_genericFonts.end() ? nullptr : &found->second;
}

const __EK_BOX& CEPKLayoutSettings::CurrentBox() const
{
    return m_param.orientation == 1 ? m_param.landscapeBox : m_param.portraitBox;
}

const __EKMARGIN& CEPKLayoutSettings::CurrentMargin() const
{
    return m_param.orientation == 1 ? m_param.landscapeMargin : m_param.portraitMargin;
}
