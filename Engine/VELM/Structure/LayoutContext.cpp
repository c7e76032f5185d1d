/*
 * Hands a layout engine the entries of a reflow item list one at a time, each as a
 * StreamLayoutItem with its content, font, margins and paragraph format. Reset sets the list and
 * the start offset; the layout then calls NextItem until it answers 0. Styles come from the item
 * or the table's default, and their lengths are turned into device units. The font, the base size
 * for script pieces and the indent state carry over from one item to the next, so items have to be
 * drawn in list order, with a Reset before every new pass.
 */
#include "Engine/VELM/Structure/LayoutContext.h"

#include <algorithm>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "Engine/VELM/Structure/StyleTable.h"

namespace {

// The character set whose default font the default run takes (GB).
constexpr int kDefaultRunCharset = 134;
constexpr double kDefaultRunSize = 10.0;
// Used when neither the item nor the table offers a style; this and the line gap below equal the
// defaults of XEKPieceStyleText.
constexpr double kDefaultIndent = 2.0;
constexpr double kDefaultLineGap = 1.0;
// Format versions from which images carry their piece value.
constexpr int32_t kPieceValueVersion = 0x101;
// Piece kinds the layout looks at.
constexpr int kPieceSuperscript = 14;
constexpr int kPieceSubscript = 15;
constexpr int kPieceParagraphImage = 11;

// Both ends count as valid. Styles allow 0 to 3, images and placements 0 to 2; callers leave the
// record's field as it was when the value fails.
bool IsAlignment(int32_t value, int32_t last) { return value >= 0 && value <= last; }

} // namespace

CXEKLayoutContext::CXEKLayoutContext(CXEKDocContext* context)
{
    SetContext(context);
    CXEKFontCache* fontManager = context != nullptr ? context->GetFontCache() : nullptr;
    m_defaultFontName = XEKGetDefaultFontName(fontManager, kDefaultRunCharset);
    // The run borrows the characters of m_defaultFontName, and m_currentFont copies that pointer.
    // The string has to be set first and stay unchanged while either font is in use.
    m_defaultRun.name = m_defaultFontName.GetString();
    m_defaultRun.size = kDefaultRunSize;
}

CXEKLayoutContext::~CXEKLayoutContext() = default;

// Keeps both pointers without copying, so the list and the holder must outlive the pass. The start
// offset is only stored here; the first call of Next uses it up. Resolution, scale and room size
// are left as they are.
void CXEKLayoutContext::Reset(CXEKPageHolder* pages, const std::vector<CXEKHtmlItem*>* items, int32_t startOffset)
{
    m_pages = pages;
    m_items = items;
    m_index = 0;
    m_offset = 0;
    m_pending = false;
    m_skip = startOffset;
    m_currentFont = m_defaultRun;
    m_lastBaseSize = kDefaultRunSize;
}

CXEKStyleTable* CXEKLayoutContext::GetStyleTable() const
{
    CXEKDocContext* context = GetContext();
    return context != nullptr ? context->GetCurrentStyleTable() : nullptr;
}

// A point is 1/72 inch: 12 points at 96 dpi and scale 1 give 16 device units.
double CXEKLayoutContext::PointsToDevice(double points) const { return points / 72.0 * m_dpi * m_scale; }

double CXEKLayoutContext::UnitsToDevice(double units) const
{
    CXEKDocContext* context = GetContext();
    // Without a context a unit counts as 0.1 mm, so 254 units make one inch, or 96 device units at
    // 96 dpi and scale 1.
    const double millimetres = context != nullptr ? context->GetUnit() : 0.1;
    return units * millimetres / 25.4 * m_dpi * m_scale;
}

double CXEKLayoutContext::MarginToDevice(double units) const { return XEKBoundDeviceLength(UnitsToDevice(units)); }

// A null style stands for the table's default. The answer is still null when there is no table or
// it has no default, so callers test it.
const CXEKPieceStyle* CXEKLayoutContext::EffectiveStyle(CXEKPieceStyle* style) const
{
    if (style != nullptr) {
        // A style that is itself an effective copy has none of its own.
        CXEKPieceStyle* copy = style->GetEffectiveStyle();
        return copy != nullptr ? copy : style;
    }
    CXEKStyleTable* table = GetStyleTable();
    return table != nullptr ? table->GetDefaultStyle() : nullptr;
}

// Gives an item that is not text the first font entry of its style and makes it the current font.
// Without an entry the font of the item before is repeated, so the record still gets a usable
// size.
void CXEKLayoutContext::ApplyStyleFont(const CXEKPieceStyle* style, StreamLayoutItem* record)
{
    if (record == nullptr)
        return;
    const XEKStyleFont* entry = style != nullptr && style->GetFontCount() > 0 ? style->GetFontEntry(0) : nullptr;
    if (entry == nullptr) {
        PutFont(m_currentFont, *record);
        return;
    }
    XEKLayoutFont font;
    font.source = kFontByName;
    font.name = !entry->name.IsEmpty() ? entry->name.GetString() : m_defaultRun.name;
    // In device units like every other size the layout is given, so that
    // a script item after this one is measured against a size of the same
    // unit.
    font.size = XEKBoundDeviceLength(PointsToDevice(XEKBoundRunSize(entry->size)));
    // An entry value of 1 becomes 2 and every other value becomes 1; the weight follows the same
    // rule.
    font.slant = entry->style == 1 ? 2 : 1;
    font.weight = entry->weight == 1 ? 2 : 1;
    font.subscript = record->bLowered;
    font.superscript = record->bRaised;
    font.ownSize = record->dScriptSize;
    PutFont(font, *record);
    m_currentFont = font;
}

int CXEKLayoutContext::NextItem(void* userData, StreamLayoutItem* record)
{
    // The cast is unchecked, so the layout must be given a CXEKLayoutContext pointer as its user
    // data.
    auto* self = static_cast<CXEKLayoutContext*>(userData);
    if (self == nullptr || record == nullptr)
        return 0;
    return self->Next(record);
}

// Answers 1 with the record filled, or 0 at the end of the pass. The caller may pass the same
// record again: fields an item does not set keep their earlier values, which is why margins are
// cleared and the script bytes written for each item.
int CXEKLayoutContext::Next(StreamLayoutItem* record)
{
    if (m_items == nullptr || m_index < 0 || static_cast<size_t>(m_index) >= m_items->size())
        return 0;
    const std::vector<CXEKHtmlItem*>& items = *m_items;
    // Positions count from the start offset, not from the head of the list. With items of 5 and 10
    // characters and a start of 8, the first record has position 0 and 7 characters, and the next
    // one has position 7.
    record->nTextPosition = m_offset;
    std::fill(record->margins, record->margins + 4, 0.0);

    // Passes over items that end at or before the start offset. Null and empty items count as
    // length 0 and are passed too. What is left in m_skip afterwards is the part of the next item
    // already shown.
    while (m_skip >= 1) {
        const CXEKHtmlItem* skipped = items[static_cast<size_t>(m_index)];
        const int length = skipped != nullptr ? skipped->GetLength() : 0;
        if (length > m_skip)
            break;
        m_skip -= length;
        ++m_index;
        // The last item passed over sets the indent state just as if it had been given out, so the
        // first item of the pass is indented by the same rule.
        m_pending = skipped != nullptr && skipped->softFlag != 0;
        if (static_cast<size_t>(m_index) >= items.size())
            return 0;
    }

    CXEKHtmlItem* item = items[static_cast<size_t>(m_index)];
    ++m_index;
    if (item == nullptr)
        return 0;
    const CXEKPieceStyle* own = EffectiveStyle(item->style);
    // The reflow builders give no item a second style, so the table's
    // default style stands in for it.
    const CXEKPieceStyle* second = EffectiveStyle(nullptr);
    // Adds the whole length; the text and group cases below take the skipped part off again.
    m_offset += item->GetLength();

    switch (item->GetKind()) {
    case kXEKItemBreak:
        record->nKind = kItemLineBreak;
        break;
    case kXEKItemText: {
        auto* text = dynamic_cast<CXEKHtmlText*>(item);
        if (text == nullptr)
            return 0;
        record->nKind = kItemText;
        const int length = text->text.GetLength();
        // Clamped to the string itself, so the pointer stays inside it and the remaining length
        // cannot become negative.
        const int skip = std::clamp(m_skip, 0, length);
        record->pText = text->text.GetString() + skip;
        record->nTextLength = length - skip;
        if (m_skip > 0) {
            m_offset -= skip;
            m_skip = 0;
        }
        FillTextFont(text, own, record);
        if (own == nullptr)
            record->nBlockAlignment = 0;
        else if (IsAlignment(own->GetAlign(), 3))
            record->nBlockAlignment = own->GetAlign();
        break;
    }
    case kXEKItemImage:
        record->nKind = kItemObject;
        ApplyStyleFont(own, record);
        FillImage(item, own, record);
        break;
    case kXEKItemCharGroup:
        record->nKind = kItemUpright;
        record->pNested = static_cast<CXEKHtmlCharGroup*>(item)->PrepareLayout(this);
        ApplyStyleFont(own, record);
        break;
    case kXEKItemIntGroup: {
        record->nKind = kItemEmbedded;
        XEKIntGroupLayoutBlock* block = static_cast<CXEKHtmlIntGroup*>(item)->PrepareLayout(this);
        record->pNested = block;
        if (m_skip > 0) {
            // The characters of the group the previous page already showed.
            if (block != nullptr)
                block->nProgress = m_skip;
            m_offset -= m_skip;
            m_skip = 0;
        }
        ApplyStyleFont(own, record);
        break;
    }
    case kXEKItemRuby: {
        record->nKind = kItemRuby;
        XEKRubyLayoutBlock* block = static_cast<CXEKHtmlRuby*>(item)->PrepareLayout(this);
        record->pNested = block;
        // A ruby item takes the font of its first base entry instead of its style's, and passes it
        // on to the items after it. An empty block leaves the current font in place.
        if (block != nullptr && block->nBaseCount >= 1 && block->pBase != nullptr)
            m_currentFont = TakeFont(block->pBase[0]);
        PutFont(m_currentFont, *record);
        XEKStyleMargin margin;
        // GetMargin answers 0 only when the style has a margin record; otherwise the zeros set
        // above stay.
        if (own != nullptr && own->GetMargin(&margin) == 0) {
            record->margins[kMarginLeft] = MarginToDevice(margin.left);
            record->margins[kMarginRight] = MarginToDevice(margin.right);
            record->margins[kMarginTop] = MarginToDevice(margin.top);
            record->margins[kMarginBottom] = MarginToDevice(margin.bottom);
        }
        break;
    }
    default:
        // A page break, or anything this layout does not place, ends the
        // pass; the item counts as given out.
        return 0;
    }

    // Paragraph format: the own style's and the second style's.
    double indent = own != nullptr ? own->GetIndent() : kDefaultIndent;
    double secondIndent = second != nullptr ? second->GetIndent() : kDefaultIndent;
    // The item before had its soft flag set, so this one gets no first-line indent from either
    // style. The flag serves one item and is set anew at the end.
    if (m_pending) {
        indent = 0;
        secondIndent = 0;
        m_pending = false;
    }
    record->dBlockFirstLineIndent = FiniteOrZero(indent);
    record->dBlockLineSpacing = own != nullptr ? FiniteOrZero(own->GetLineGap()) : kDefaultLineGap;
    record->dBlockParaSpacing = own != nullptr ? FiniteOrZero(own->GetParaSpacing()) : 0.0;
    if (second == nullptr)
        record->nAlignment = 0;
    else if (IsAlignment(second->GetAlign(), 3))
        record->nAlignment = second->GetAlign();
    record->dFirstLineIndent = FiniteOrZero(secondIndent);
    record->dLineSpacing = second != nullptr ? FiniteOrZero(second->GetLineGap()) : kDefaultLineGap;
    record->dParaSpacing = second != nullptr ? FiniteOrZero(second->GetParaSpacing()) : 0.0;
    if (IsAlignment(item->placement, 2))
        record->nPlacement = item->placement;

    // Script pieces are measured against the size of the text before them.
    record->dScriptSize = record->dFontSize;
    if (item->pieceKind == kPieceSubscript || item->pieceKind == kPieceSuperscript) {
        // One of the two only: a subscript right after a superscript must
        // not keep the raised byte of the record it reuses.
        record->bLowered = item->pieceKind == kPieceSubscript ? 1 : 0;
        record->bRaised = item->pieceKind == kPieceSuperscript ? 1 : 0;
        record->dFontSize = m_lastBaseSize;
    } else {
        record->bLowered = 0;
        record->bRaised = 0;
        m_lastBaseSize = record->dFontSize;
    }
    m_pending = item->softFlag != 0;
    return 1;
}

// The item must be a text item, since the cast inside is unchecked; Next has already tested it.
// The resolved font becomes the current one, which later items without a font entry repeat.
void CXEKLayoutContext::FillTextFont(const CXEKHtmlItem* item, const CXEKPieceStyle* own, StreamLayoutItem* record)
{
    // The font fields a text run of the item gets, over the slant and
    // weight the record holds.
    XEKLayoutFont font;
    font.slant = record->nStyle;
    font.weight = record->nWeight;
    XEKResolveTextRunFont(this, *static_cast<const CXEKHtmlText*>(item), own, font);
    font.subscript = record->bLowered;
    font.superscript = record->bRaised;
    font.ownSize = record->dScriptSize;
    PutFont(font, *record);
    m_currentFont = font;
}

// Sets the margins, then fits the image into the room they leave, then sets how it sits in the
// line. The margins come first because the scale depends on that room.
void CXEKLayoutContext::FillImage(const CXEKHtmlItem* item, const CXEKPieceStyle* own, StreamLayoutItem* record)
{
    const auto* image = static_cast<const CXEKHtmlImage*>(item);
    double* margins = record->margins;
    XEKStyleMargin margin;
    if (own != nullptr && own->GetMargin(&margin) == 0) {
        margins[kMarginLeft] = MarginToDevice(margin.left);
        margins[kMarginRight] = MarginToDevice(margin.right);
        margins[kMarginTop] = MarginToDevice(margin.top);
        margins[kMarginBottom] = MarginToDevice(margin.bottom);
        // The side the image is set against keeps no margin.
        if (item->alignment == 1)
            margins[kMarginRight] = 0;
        else if (item->alignment == 0)
            margins[kMarginLeft] = 0;
        // Margins that fill the whole width are dropped as a pair: 60 and 40 in a width of 100
        // leave nothing, so both become 0. The negated test also catches a NaN, for which every
        // comparison is false.
        if (!(m_width > margins[kMarginLeft] + margins[kMarginRight]))
            margins[kMarginLeft] = margins[kMarginRight] = 0;
        if (!(m_height > margins[kMarginTop] + margins[kMarginBottom]))
            margins[kMarginTop] = margins[kMarginBottom] = 0;
    }
    const double roomWidth = std::max(0.0, FiniteOrZero(m_width - margins[kMarginLeft] - margins[kMarginRight]));
    const double roomHeight = std::max(0.0, FiniteOrZero(m_height - margins[kMarginTop] - margins[kMarginBottom]));
    const double width = XEKBoundDeviceLength(UnitsToDevice(SideLength(image->box[0], image->box[2])));
    const double height = XEKBoundDeviceLength(UnitsToDevice(SideLength(image->box[1], image->box[3])));
    // Shrunk to the room, keeping its proportions; never enlarged.
    double factor = 1.0;
    // The smaller ratio wins: an image of 600 by 400 in a room of 300 by 400 gets factor 0.5 and
    // becomes 300 by 200. A side of zero is left out to avoid dividing by it.
    if (width > 0)
        factor = std::min(factor, roomWidth / width);
    if (height > 0)
        factor = std::min(factor, roomHeight / height);
    record->box.X0 = 0;
    record->box.Y0 = 0;
    // Multiplying back can round to slightly more than the room, so the result is capped once
    // more.
    record->box.X1 = std::min(width * factor, roomWidth);
    record->box.Y1 = std::min(height * factor, roomHeight);
    // The image's own alignment is used here, not the one of its style.
    if (IsAlignment(item->alignment, 2))
        record->nBlockAlignment = item->alignment;
    CXEKDocContext* context = GetContext();
    // The test is strict: version 0x102 takes the piece value, while 0x101 still gets mode 1,
    // which leaves the position field untouched.
    if (context != nullptr && context->GetFormatVersion() > kPieceValueVersion) {
        record->nBaselineMode = 0;
        record->nBaselinePosition = item->pieceValue;
    } else {
        record->nBaselineMode = 1;
    }
    // For kinds 1 and 2 the placement decides; for the rest it is ignored and only kind 11 sets
    // the byte. Both branches write it, so no value of an earlier image stays in the record.
    if (item->pieceKind == 1 || item->pieceKind == 2)
        record->bTurnsWithLine = item->placement == 2 ? 1 : 0;
    else
        record->bTurnsWithLine = item->pieceKind == kPieceParagraphImage ? 1 : 0;
}
