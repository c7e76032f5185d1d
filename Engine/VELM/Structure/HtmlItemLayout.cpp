// The layout runs of the reflow items: what the reflow layout measures.
#include <cmath>

#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/LayoutContext.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "Engine/VELM/Structure/StyleTable.h"

namespace {

// Every override at once: a layout without a style table takes the run's
// own font and size from the page.
constexpr int kHtmlItemLayoutAllFlags = -1;

} // namespace

double XEKBoundRunSize(double points)
{
    // NaN has to be caught first: comparisons with it are false, so the bounds below would let it
    // through.
    if (std::isnan(points))
        return kXEKStyleDefaultFontSize;
    // A size of -5 becomes 0, and 1200 or infinity becomes 1000.
    return points < 0.0 ? 0.0 : (points > kXEKMaxRunSize ? kXEKMaxRunSize : points);
}

double XEKBoundDeviceLength(double value)
{
    // Negative lengths and NaN both become 0, while infinity is cut to the upper bound.
    if (std::isnan(value) || value < 0.0)
        return 0.0;
    return value > kXEKMaxDeviceLength ? kXEKMaxDeviceLength : value;
}

// Settles the flags first, then the font source, slant and weight, and last the size. The caller
// must set slant and weight beforehand, because they are read here as well as written.
void XEKResolveTextRunFont(CXEKLayoutContext* context, const CXEKHtmlText& item, const CXEKPieceStyle* style,
                           XEKLayoutFont& font)
{
    CXEKStyleTable* table = context != nullptr ? context->GetStyleTable() : nullptr;
    int flags = table != nullptr ? table->GetFlags() : kHtmlItemLayoutAllFlags;
    CXEKFont* resource = nullptr;
    // The flags also drop to 0 when there is no context or the page's font is not found. The run
    // then uses a font name and the style's size, even if the table asked for the run's own size.
    // Flags already 0 skip the lookup.
    if (flags != 0 && (context == nullptr ||
                       ResolveTextResources(&item, context->GetPageHolder(), &resource, nullptr) == 0))
        flags = 0;
    const XEKStyleFont* entry = style != nullptr ? style->GetFontEntry(0) : nullptr;

    if ((flags & kXEKStyleFlagPageFont) != 0) {
        font.source = kFontByHandle;
        font.resource = resource;
        font.name = nullptr;
        // A 0 set here passes the slant step below untouched; the weight works the same way.
        if ((flags & kXEKStyleFlagKeepSlant) != 0)
            font.slant = 0;
        if ((flags & kXEKStyleFlagKeepWeight) != 0)
            font.weight = 0;
    } else {
        font.source = kFontByName;
        font.resource = nullptr;
        // The style's first font name comes first, then the default run's name; without a context
        // there is no name.
        font.name = entry != nullptr && !entry->name.IsEmpty() ? entry->name.GetString()
                    : context != nullptr                       ? context->GetDefaultRun().name
                                                               : nullptr;
    }
    // A nonzero slant becomes 2 when the style's first font has style 1, and 1 otherwise, also
    // when there is no style. Weight follows the same rule.
    if (font.slant != 0)
        font.slant = entry != nullptr && entry->style == 1 ? 2 : 1;
    if (font.weight != 0)
        font.weight = entry != nullptr && entry->weight == 1 ? 2 : 1;

    double size = (flags & kXEKStyleFlagRunSize) != 0 ? item.size
                  : entry != nullptr                  ? entry->size
                                                      : kXEKStyleDefaultFontSize;
    // The size is bounded before the table's limit and the conversion see it, and the converted
    // length is bounded once more below. Without a context the result stays in points.
    size = XEKBoundRunSize(size);
    if (table != nullptr)
        table->ApplySizeLimit(&size);
    font.size = context != nullptr ? XEKBoundDeviceLength(context->PointsToDevice(size)) : size;
}

// Kinds that do not override this, such as breaks, groups and ruby, take no run when they stand in
// a list.
int CXEKHtmlItem::FillLayoutRun(CXEKLayoutContext* /*context*/, XEKLayoutRun* /*run*/) { return 0; }

int CXEKHtmlText::FillLayoutRun(CXEKLayoutContext* context, XEKLayoutRun* run)
{
    // Nothing has been written to the record yet, so the list filler can give the same slot to the
    // next item.
    if (run == nullptr || text.IsEmpty())
        return 0;
    run->nKind = kItemText;
    // The run points at the item's own text, so the item must outlive the run and its text must
    // not change meanwhile.
    run->pText = text.GetString();
    XEKLayoutFont font;
    // The record's own slant and weight go in, so a 0 there comes back as 0.
    font.slant = run->nStyle;
    font.weight = run->nWeight;
    XEKResolveTextRunFont(context, *this, style, font);
    run->nFontRefKind = font.source;
    if (font.source == kFontByHandle)
        run->nFontHandle = context != nullptr ? context->GetFontTable().HandleOf(font.resource) : 0;
    else
        run->pFont = font.name;
    run->dFontSize = font.size;
    run->nStyle = font.slant;
    run->nWeight = font.weight;
    return 1;
}

int CXEKHtmlImage::FillLayoutRun(CXEKLayoutContext* context, XEKLayoutRun* run)
{
    if (run == nullptr)
        return 0;
    run->nKind = kItemObject;
    const XEKStyleFont* entry = style != nullptr ? style->GetFontEntry(0) : nullptr;
    if (entry != nullptr) {
        run->nFontRefKind = kFontByName;
        run->pFont = !entry->name.IsEmpty() ? entry->name.GetString()
                     : context != nullptr   ? context->GetDefaultRun().name
                                            : nullptr;
        run->dFontSize = XEKBoundRunSize(entry->size);
        run->nStyle = entry->style == 1 ? 2 : 1;
        run->nWeight = entry->weight == 1 ? 2 : 1;
    } else if (context != nullptr) {
        context->PutFont(context->GetDefaultRun(), *run);
    }
    // Without a margin or a context the record keeps the margins it came with.
    if (style != nullptr && style->margin != nullptr && context != nullptr) {
        const XEKStyleMargin& margin = *style->margin;
        run->margins[kMarginLeft] = XEKBoundDeviceLength(context->UnitsToDevice(margin.left));
        run->margins[kMarginRight] = XEKBoundDeviceLength(context->UnitsToDevice(margin.right));
        run->margins[kMarginTop] = XEKBoundDeviceLength(context->UnitsToDevice(margin.top));
        run->margins[kMarginBottom] = XEKBoundDeviceLength(context->UnitsToDevice(margin.bottom));
    }
    return 1;
}

// Packs the filled runs to the front by moving on only when an item reports success. Three items
// whose middle one is an empty text give two runs, and the count is 2.
void XEKFillLayoutRuns(CXEKLayoutContext* context, const XEKHtmlItemList& items, std::vector<XEKLayoutRun>& runs,
                       const XEKLayoutRun** out, int* count)
{
    // One fresh record per item is room enough for every run and clears what an earlier call left.
    runs.assign(items.size(), XEKLayoutRun());
    size_t filled = 0;
    for (CXEKHtmlItem* item : items) {
        if (item != nullptr && item->FillLayoutRun(context, &runs[filled]) != 0)
            ++filled;
    }
    runs.resize(filled);
    // The pointer leads into the vector, so it holds only until the vector is filled again or
    // destroyed.
    if (out != nullptr)
        *out = runs.empty() ? nullptr : runs.data();
    if (count != nullptr)
        *count = static_cast<int>(runs.size());
}

// The block is a member and points into the group's run vector, so another call rewrites what an
// earlier result showed. Progress goes back to 0 each time.
XEKIntGroupLayoutBlock* CXEKHtmlIntGroup::PrepareLayout(CXEKLayoutContext* context)
{
    int count = 0;
    XEKFillLayoutRuns(context, children, m_runs, &m_block.pRuns, &count);
    m_block.nCount = count;
    m_block.nLineCount = value;
    m_block.nProgress = 0;
    return &m_block;
}

XEKCharGroupLayoutBlock* CXEKHtmlCharGroup::PrepareLayout(CXEKLayoutContext* context)
{
    int count = 0;
    XEKFillLayoutRuns(context, children, m_runs, &m_block.pRuns, &count);
    m_block.nCount = count;
    m_block.bHeightNeutral = value;
    return &m_block;
}

// Base and ruby text need separate vectors, since the block points into both at once and a second
// fill of one vector would overwrite the base runs.
XEKRubyLayoutBlock* CXEKHtmlRuby::PrepareLayout(CXEKLayoutContext* context)
{
    XEKFillLayoutRuns(context, baseItems, m_baseRuns, &m_block.pBase, &m_block.nBaseCount);
    XEKFillLayoutRuns(context, rubyItems, m_rubyRuns, &m_block.pText, &m_block.nTextCount);
    // Values outside 1 to 4 fall back to 0, centred: 7 gives 0, 3 stays 3.
    m_block.nAlignment = align >= 1 && align <= 4 ? align : 0;
    // Every position other than 1 counts as 0.
    m_block.nPosition = position == 1 ? 1 : 0;
    return &m_block;
}
