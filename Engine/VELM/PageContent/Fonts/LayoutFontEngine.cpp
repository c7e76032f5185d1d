/*
 * Answers a text layout's questions about fonts by passing them to the font manager. Selecting a
 * font by name, handle or object fills one font request, refreshes the line metrics and makes the
 * width cache entry for that font and size current. The measuring calls then realize the request
 * and query the manager, and most fall back to values derived from the font size when it gives no
 * answer. Selection calls return 1 or true for success, whereas the metrics calls return 0 for it,
 * as most of the manager's queries do.
 */
#include "Engine/VELM/PageContent/Fonts/LayoutFontEngine.h"

#include <cmath>
#include <limits>
#include <new>

#include "Engine/Base/FloatMatrix.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"

namespace {

// Sizes and cached widths closer than this are the same.
constexpr double kSizeTolerance = 0.0001;
// The font manager's style bits asked for a slant and weight.
int StyleFlagsOf(int slant, int weight)
{
    // Only the value 2 asks for a style; any other slant or weight counts as plain, so slant 2
    // with weight 1 gives italic alone.
    return (slant == 2 ? kXEKStyleItalic : 0) | (weight == 2 ? kXEKStyleBold : 0);
}

} // namespace

// Gives each font one lasting number. Handles start at 1, which leaves 0 to mean no font, and
// asking again for a known font returns the handle it already has.
int CXEKLayoutFontTable::HandleOf(CXEKFont* font)
{
    if (font == nullptr)
        return 0;
    auto found = m_handles.find(font);
    if (found != m_handles.end())
        return found->second;
    m_fonts.push_back(font);
    // The size after the push is the new handle, so the first font gets 1 and sits at index 0;
    // FontOf subtracts the 1 again.
    const int handle = static_cast<int>(m_fonts.size());
    m_handles.emplace(font, handle);
    return handle;
}

CXEKFont* CXEKLayoutFontTable::FontOf(int handle) const
{
    if (handle < 1 || static_cast<size_t>(handle) > m_fonts.size())
        return nullptr;
    return m_fonts[static_cast<size_t>(handle) - 1];
}

// Numbering restarts at 1 afterwards, so a handle given out earlier names no font or a different
// one.
void CXEKLayoutFontTable::Clear()
{
    m_fonts.clear();
    m_handles.clear();
}

// Finds the place for a character's width, creating its page on first use. Low codes index a
// vector of pages directly; negative and high ones go through a map. The pointer holds until
// Clear, and a slot of 0 means the width has not been measured yet.
double* XEKWidthCache::CWidthMap::MakeSlot(int code)
{
    const int page = code >> kPageBits;
    std::unique_ptr<double[]>* slot = nullptr;
    if (code >= 0 && page < kDirectPages) {
        if (m_direct.empty())
            m_direct.resize(kDirectPages);
        slot = &m_direct[static_cast<size_t>(page)];
    } else {
        slot = &m_far[page];
    }
    if (!*slot)
        *slot = std::make_unique<double[]>(kPageSize); // zeroed: nothing known
    // The mask picks the place within the page, which requires kPageSize to be the power of two
    // that kPageBits stands for; it also gives a valid offset for negative codes.
    return &(*slot)[static_cast<size_t>(code & (kPageSize - 1))];
}

void XEKWidthCache::CWidthMap::Clear()
{
    for (auto& page : m_direct)
        page.reset();
    m_far.clear();
}

bool CXEKLayoutFontEngine::FontKeyLess::operator()(const FontKey& a, const FontKey& b) const
{
    // Name first, then slant, then weight, so the same face name in two styles makes two map
    // entries.
    const int order = std::get<0>(a).Compare(std::get<0>(b).GetString());
    if (order != 0)
        return order < 0;
    if (std::get<1>(a) != std::get<1>(b))
        return std::get<1>(a) < std::get<1>(b);
    return std::get<2>(a) < std::get<2>(b);
}

CXEKLayoutFontEngine::CXEKLayoutFontEngine(CXEKFontCache* fontManager) : m_fontManager(fontManager)
{
    // The current entry is never null from here on; SelectWidthEntry and GetKerning use it without
    // a check.
    m_sizeCache.current = &m_sizeCache.entries[0];
}

CXEKLayoutFontEngine::~CXEKLayoutFontEngine() = default;

int CXEKLayoutFontEngine::InitEngine() { return 1; }

int CXEKLayoutFontEngine::DoneEngine() { return 1; }

int CXEKLayoutFontEngine::SelectFontByName(const wchar_t* name, double size, int weight, int style)
{
    // The inner overload takes slant before weight, the reverse of this method's order. If the
    // size is then refused, 0 is returned although the new font stays selected.
    if (!SelectFontByName(name, style, weight))
        return 0;
    return SetFontSize(size);
}

int CXEKLayoutFontEngine::SelectFontFile(const wchar_t*, double, int, int) { return 0; }

// Weight and style are ignored because the font behind the handle brings its own.
int CXEKLayoutFontEngine::SelectFontHandle(int handle, double size, int, int)
{
    CXEKFont* font = m_fontTable != nullptr ? m_fontTable->FontOf(handle) : nullptr;
    if (!SelectFont(font))
        return 0;
    return SetFontSize(size);
}

int CXEKLayoutFontEngine::SelectFontName(const wchar_t* name) { return SelectFontByName(name, m_slant, m_weight); }

// The caller must pass a CXEKFont pointer; the cast cannot check it.
int CXEKLayoutFontEngine::SelectFontObject(void* font) { return SelectFont(static_cast<CXEKFont*>(font)); }

bool CXEKLayoutFontEngine::SelectFontByName(const wchar_t* name, int slant, int weight)
{
    if (m_fontManager == nullptr || name == nullptr || *name == 0)
        return false;
    if (m_selected && m_fontName == name && slant == m_slant && weight == m_weight)
        return true;
    FontKey key{CWideString(name), slant, weight};
    auto cached = m_fontMap.find(key);
    if (cached != m_fontMap.end()) {
        m_fontName = name;
        m_slant = slant;
        m_weight = weight;
        m_fontInfo = cached->second;
        m_fontInfo.name = m_fontName.GetString();
        m_selected = true;
        Refresh();
    } else {
        int style = StyleFlagsOf(slant, weight);
        int fontId = 0;
        // A face that is not found leaves before any member changes, so the earlier selection
        // stays usable. The style is passed by address, and the slant angle and weight below
        // follow the value it holds after the call.
        if (m_fontManager->FindFaceByName(name, &style, &fontId) != 0)
            return false;
        m_fontName = name;
        m_slant = slant;
        m_weight = weight;
        m_fontInfo.key = fontId;
        m_fontInfo.name = m_fontName.GetString();
        m_fontInfo.hasEmbeddedFont = false;
        m_fontInfo.hasFontFile = true;
        m_fontInfo.encoding = 1;
        m_fontInfo.style = style;
        m_fontInfo.italicAngle = (style & kXEKStyleItalic) != 0 ? 12 : 0;
        m_fontInfo.weight = (style & kXEKStyleBold) != 0 ? 700 : 400;
        m_selected = true;
        Refresh();
        // Stored after Refresh, so that anything realizing the font put into the request is kept
        // with it.
        m_fontMap.emplace(std::move(key), m_fontInfo);
    }
    SelectWidthEntry(m_fontInfo.key, m_fontInfo.size);
    return true;
}

bool CXEKLayoutFontEngine::SelectFont(CXEKFont* font)
{
    if (font == nullptr)
        return false;
    if (m_selected && m_fontInfo.key == font->id) {
        Refresh();
        return true;
    }
    // The description is the font's; the size stays the engine's.
    const double size = m_fontInfo.size;
    font->GetInfo(&m_fontInfo);
    m_fontInfo.size = size;
    // With the name empty, a later selection by name cannot match the shortcut in SelectFontByName
    // and does a full selection again.
    m_fontName.Clear();
    m_selected = true;
    Refresh();
    SelectWidthEntry(m_fontInfo.key, m_fontInfo.size);
    return true;
}

// Runs before each metrics query made by this engine, except in GetCharBox, which relies on the
// face already being current.
void CXEKLayoutFontEngine::Realize() { CXEKFont::Realize(m_fontManager, &m_fontInfo); }

void CXEKLayoutFontEngine::Refresh()
{
    const double size = m_fontInfo.size;
    // The defaults are set first and each successful query replaces its own. A size of 12 that
    // cannot be measured gives ascent 12, descent 0, line height 12 and widest advance 12.
    m_ascent = size;
    m_descent = 0;
    m_lineHeight = size;
    m_maxAdvance = size;
    if (!CanMeasure())
        return;
    Realize();
    double value = 0;
    if (m_fontManager->GetAscender(m_fontInfo, &value) == 0)
        m_ascent = value;
    if (m_fontManager->GetDescender(m_fontInfo, &value) == 0)
        m_descent = value;
    if (m_fontManager->GetHeight(m_fontInfo, &value) == 0)
        m_lineHeight = value;
    if (m_fontManager->GetMaxAdvance(m_fontInfo, &value) == 0)
        m_maxAdvance = value;
}

// Makes the entry for this font and size current, reusing a matching one or clearing out another.
// The counter serves as a clock that ticks once per selection, so an entry's age is the number of
// selections since its stamp.
void CXEKLayoutFontEngine::SelectWidthEntry(int32_t fontId, double size)
{
    XEKWidthCache& cache = m_sizeCache;
    // A default font changed (the reader chose another font for an open
    // book) opens its new face under the default record's key, which its
    // name then selects: the widths kept for that key are the old face's,
    // so none outlives the change.
    const uint64_t generation = XEKDefaultFontsGeneration();
    if (generation != cache.defaultsGeneration) {
        for (XEKWidthCache::Entry& e : cache.entries) {
            e.widths.Clear();
            e.kerning.reset();
        }
        cache.defaultsGeneration = generation;
    }
    const uint32_t now = ++cache.counter;
    auto matches = [&](const XEKWidthCache::Entry& e) {
        return e.fontId == fontId && std::fabs(e.size - size) < kSizeTolerance;
    };
    if (matches(*cache.current)) {
        cache.current->stamp = now;
        return;
    }
    XEKWidthCache::Entry* oldest = nullptr;
    XEKWidthCache::Entry* leastUsed = nullptr;
    for (XEKWidthCache::Entry& e : cache.entries) {
        if (&e != cache.current && matches(e)) {
            e.stamp = now;
            cache.current = &e;
            return;
        }
        // An entry unused for kOldAge selections is the preferred one to replace, the oldest stamp
        // first. If none is that old, the lowest use count decides, and the first entry wins a
        // tie. The loop sets leastUsed on its first unmatched entry, so a victim is always found.
        if (now - e.stamp >= XEKWidthCache::kOldAge && (oldest == nullptr || e.stamp < oldest->stamp))
            oldest = &e;
        if (leastUsed == nullptr || e.useCount < leastUsed->useCount)
            leastUsed = &e;
    }
    XEKWidthCache::Entry* victim = oldest != nullptr ? oldest : leastUsed;
    victim->fontId = fontId;
    victim->size = size;
    victim->useCount = 0;
    victim->stamp = now;
    // Widths and kerning belong to the old font and size and would be wrong under the new key.
    victim->widths.Clear();
    victim->kerning.reset();
    cache.current = victim;
}

int CXEKLayoutFontEngine::SetScriptHint(int bits)
{
    if (m_fontManager == nullptr)
        return 0;
    // Just the two lowest bits count: 6 becomes 2, while 4 becomes 0 and is refused.
    bits &= 3;
    if (bits == 0)
        return 0;
    m_fontManager->SetDefaultFacesInUse(bits);
    return 1;
}

int CXEKLayoutFontEngine::SetFontSize(double size)
{
    // A size that is not a number fails like a size of 0.
    if (m_fontManager == nullptr || !(size > 0))
        return 0;
    if (std::fabs(size - m_fontInfo.size) < kSizeTolerance)
        return 1;
    // Whole sizes only: the width cache then holds few entries per font.
    // Sizes past what a glyph can be drawn at are held there.
    const double whole = size < 1 ? 1.0 : std::trunc(size);
    // A size of 12.9 is stored as 12 and 0.4 as 1. The width entry and line metrics depend on the
    // size, so both are renewed right after.
    m_fontInfo.size = whole < CXEKFontCache::kMaxPixels ? whole : CXEKFontCache::kMaxPixels;
    SelectWidthEntry(m_fontInfo.key, m_fontInfo.size);
    Refresh();
    return 1;
}

// Writes a width in every case, so the pointer must not be null. A character that cannot be
// measured counts as one em wide.
void CXEKLayoutFontEngine::MeasureCharAdvance(int ch, double* width)
{
    double asked = 0;
    if (CanMeasure()) {
        Realize();
        if (m_fontManager->CharAdvance(m_fontInfo, ch, &asked) == 0)
            *width = asked;
        else
            *width = m_fontInfo.size;
    } else {
        *width = m_fontInfo.size;
    }
}

double CXEKLayoutFontEngine::GetCharTop(int ch)
{
    double value = 0;
    if (CanMeasure()) {
        Realize();
        if (m_fontManager->CharAscent(m_fontInfo, ch, &value) == 0)
            return value;
    }
    return m_fontInfo.size;
}

// Without a measurement the bottom is 0 while GetCharTop gives the full size, so the character is
// taken to stand on the baseline.
double CXEKLayoutFontEngine::GetCharBottom(int ch)
{
    double value = 0;
    if (CanMeasure()) {
        Realize();
        if (m_fontManager->CharDescent(m_fontInfo, ch, &value) == 0)
            return value;
    }
    return 0;
}

int CXEKLayoutFontEngine::HasKerning()
{
    if (!CanMeasure())
        return 0;
    Realize();
    return m_fontManager->HasKerning(m_fontInfo) ? 1 : 0;
}

int CXEKLayoutFontEngine::GetKerning(int first, int second, double* x, double* y)
{
    if (!CanMeasure())
        return 0;
    // The pair's value depends on the font and the size only, which the
    // current width entry stands for.
    XEKWidthCache::Entry& entry = *m_sizeCache.current;
    // If the allocation fails the table stays null, and pairs are then asked from the manager each
    // time.
    if (entry.kerning == nullptr)
        entry.kerning.reset(new (std::nothrow) XEKWidthCache::KerningSlot[XEKWidthCache::kKerningSlots]);
    // Both codes are cut to 32 bits before they are joined, so a negative second code cannot spill
    // into the half of the first.
    const uint64_t pair = (uint64_t(uint32_t(first)) << 32) | uint32_t(second);
    XEKWidthCache::KerningSlot* slot = nullptr;
    // Different pairs may share a slot: 65 and 86 hash to 65 * 131 + 86 = 8601 before the modulo.
    // The full pair is compared on lookup, and a newcomer simply overwrites the slot.
    if (entry.kerning != nullptr)
        slot = &entry.kerning[(uint32_t(first) * 131u + uint32_t(second)) % XEKWidthCache::kKerningSlots];
    double value = 0;
    if (slot != nullptr && slot->pair == pair) {
        value = slot->value;
    } else {
        Realize();
        // A failure is cached as NaN, so the same pair is not asked again; the check below turns
        // it into a return of 0 with x and y untouched.
        if (m_fontManager->GetKerning(m_fontInfo, first, second, &value) != 0)
            value = std::numeric_limits<double>::quiet_NaN();
        if (slot != nullptr)
            *slot = {pair, value};
    }
    if (std::isnan(value))
        return 0;
    if (x != nullptr)
        *x = value;
    if (y != nullptr)
        *y = 0.0;
    return 1;
}

int CXEKLayoutFontEngine::HasVerticalMetrics()
{
    if (!CanMeasure())
        return 0;
    Realize();
    return m_fontManager->HasVerticalMetrics(m_fontInfo) ? 1 : 0;
}

// Returns 1 only when there is nowhere to write. Default metrics also return 0, so the caller
// cannot tell them from measured ones.
int CXEKLayoutFontEngine::FillMetrics(int code, bool byGlyph, GlyphMetrics* metrics)
{
    if (metrics == nullptr)
        return 1;
    // A negative glyph index names no glyph: the defaults.
    if (CanMeasure() && (!byGlyph || code >= 0)) {
        Realize();
        // The query fills a local copy, so a failed one leaves nothing half written in the
        // caller's metrics.
        GlyphMetrics asked;
        const int result = byGlyph ? m_fontManager->GlyphMetricsByIndex(m_fontInfo, static_cast<uint32_t>(code),
                                                                        CFloatMatrix(), &asked)
                                   : m_fontManager->CharMetrics(m_fontInfo, code, CFloatMatrix(), false, &asked);
        if (result == 0) {
            *metrics = asked;
            return 0;
        }
    }
    const double size = m_fontInfo.size;
    *metrics = GlyphMetrics{size, size, 0, 0, size, 0, 0, size};
    return 0;
}

int CXEKLayoutFontEngine::GetCharMetrics(int ch, GlyphMetrics* metrics) { return FillMetrics(ch, false, metrics); }

int CXEKLayoutFontEngine::GetGlyphMetrics(int glyph, GlyphMetrics* metrics)
{
    return FillMetrics(glyph, true, metrics);
}

// Gives glyph 0 and found as false when nothing can be measured; found may be null.
int CXEKLayoutFontEngine::GetVerticalGlyph(int ch, bool* found)
{
    bool substituted = false;
    uint32_t glyph = 0;
    if (CanMeasure()) {
        Realize();
        glyph = m_fontManager->GetGlyphIndexOfChar(m_fontInfo, ch, &substituted);
    }
    if (found != nullptr)
        *found = substituted;
    return static_cast<int>(glyph);
}

int CXEKLayoutFontEngine::GetCharBox(__MP_BOX* box, int ch)
{
    if (m_fontManager == nullptr || box == nullptr)
        return 0;
    // The face the cache has current: the layout asks right after measuring
    // the same character, so no realizing is needed.
    XEKGlyphBox found;
    // Here 0 from the manager means failure, unlike the metrics queries above, and the caller's
    // box is then left unchanged.
    if (m_fontManager->GetGlyphBox(&found, ch, false) == 0)
        return 0;
    box->X0 = found.left;
    box->Y0 = found.bottom;
    box->X1 = found.right;
    box->Y1 = found.top;
    return 1;
}
