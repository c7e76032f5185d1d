// The flow of a chapter's items onto pages: blocks with their margins,
// padding, widths and page breaks, inline runs laid out by the block
// processor and their glyphs placed line by line, floats with text beside
// them, the body's box and the joining of broken paragraphs.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Engine/EPUB/Layout/Decorations.h"
#include "Engine/EPUB/Layout/Layout.h"
#include "Engine/EPUB/Package.h"
#include "Engine/Layout/Complex/IComplexBlockProcessor.h"
#include "Engine/Layout/HTML/HTMLBlockLayoutEnumerator.h"

namespace {

// Slack, in pixels, for comparing lengths. Positions are sums of many doubles, so a line that fits
// a page exactly may come out a hair too long; without the slack it would be pushed onto a new
// page.
constexpr double kTolerance = 0.0001;
constexpr double kMmPerInch = 25.4;
// Resolved lengths never move the flow further than this many page heights.
constexpr double kLengthPages = 100;
// Floats and table cells lay out in contexts of their own; a hostile
// nesting of them stops here and the rest flows as plain blocks.
constexpr int kMaxNesting = 16;
constexpr int kLayoutOption = 13;
constexpr int kPageBreakAlways = 2;
constexpr int kFloatLeft = 7;
constexpr int kFloatRight = 8;
constexpr int kAlignRight = 2;
constexpr int kAlignCenter = 3;
constexpr int kTagP = 64;
constexpr int kTagHr = 43;
// Least distance in pixels between a float and the text beside it, used when the margin on the
// float's far side is smaller.
constexpr int kMinFloatGap = 10;

// Steps through a layout's lines as its records go by: each record's line,
// and the extent it grows that line by (its own box for a picture or box).
class CGlyphLineWalk {
public:
    // Keeps a reference to the lines, so the vector has to outlive the walk. A negative item count
    // is taken as zero.
    explicit CGlyphLineWalk(const std::vector<StreamLineRecord>& lines)
        : m_lines(lines), m_left(lines.empty() ? 0 : std::max(lines[0].nItemCount, 0))
    {
    }

    void Next(const StreamOutputItem& r, double& top, double& bottom)
    {
        while (m_left <= 0 && m_line + 1 < m_lines.size()) {
            ++m_line;
            m_left = std::max(m_lines[m_line].nItemCount, 0);
        }
        --m_left;
        const bool box = IsBox(r);
        // Without line records the glyph's own box stands in for its line.
        top = box ? r.box.Y0 : (m_lines.empty() ? r.box.Y0 : m_lines[m_line].dTop);
        bottom = box ? r.box.Y1 : (m_lines.empty() ? r.box.Y1 : m_lines[m_line].dBottom);
        // GrowGlyphLine takes bottom minus top as a height, so the two are put in order here.
        if (bottom < top)
            std::swap(top, bottom);
    }

    size_t Line() const { return m_line; }
    static bool IsBox(const StreamOutputItem& r) { return r.nKind == 3 || r.nKind == 4; }
    // A line break's characters: they end a line and draw nothing.
    static bool ShowsNothing(const StreamOutputItem& r)
    {
        return !IsBox(r) && (r.nChar == L'\r' || r.nChar == L'\n' || r.nChar == 0x2028 || r.nChar == 0x2029);
    }

private:
    const std::vector<StreamLineRecord>& m_lines;
    size_t m_line = 0;
    int m_left = 0;
};

// Has to list the same elements as IsClosingFlowItem: PlanFloat finds a float's end by counting
// these up and those down, and an opening type without its partner would run the float on to the
// chapter's end.
bool IsOpeningFlowItem(int type)
{
    return type == EPKItemType::kBlockStart || type == EPKItemType::kListStart || type == EPKItemType::kListItemStart ||
           type == EPKItemType::kTableStart || type == EPKItemType::kFloatStart;
}

bool IsClosingFlowItem(int type)
{
    return type == EPKItemType::kBlockEnd || type == EPKItemType::kListEnd || type == EPKItemType::kListItemEnd ||
           type == EPKItemType::kTableEnd || type == EPKItemType::kFloatEnd;
}

// Narrows [left, right] by a and b when more than the tolerance remains.
void Narrow(double& left, double& right, double a, double b)
{
    // Both insets are applied or neither is. Callers that pass one side at a time therefore keep
    // the first even when the second no longer fits: a box of 0 to 100 with 60 on each side
    // becomes 60 to 100, because the right inset would leave a negative width. Negative insets
    // widen the range.
    if (right - left - a - b > kTolerance) {
        left += a;
        right -= b;
    }
}

const wchar_t kHyphen[] = L"-";

bool HasBackgroundColor(const CEPKStyle* style)
{
    if (style == nullptr || style->Background == nullptr)
        return false;
    const int kind = style->Background->Color.Kind;
    return kind == 1 || kind == EPKColorKind::kRgb || kind == EPKColorKind::kInvert;
}

} // namespace

// One visible border side or a background colour is enough. The answer decides more than drawing:
// EndBlock cuts the bottom padding of an undecorated box at the page's end, and StopReached lets
// the flow stop only outside decorated boxes.
bool CEPKLayout::IsDecorated(const CEPKStyle* style)
{
    if (style == nullptr)
        return false;
    if (style->Border != nullptr) {
        for (const EPKBorderSide* side :
             {&style->Border->Left, &style->Border->Top, &style->Border->Right, &style->Border->Bottom})
            if (EPKIsVisibleBorder(*side))
                return true;
    }
    return HasBackgroundColor(style);
}

// Widens and never narrows. With a block, its outer box grows first and the context then takes the
// content box inside the padding: an outer box of 50 to 150 with padding 10, extended to 0 to 200,
// gives the context 10 to 190.
void CEPKLayout::ExtendExtents(EPKBlockBox* block, EPKPageContext& ctx, double left, double right)
{
    if (block != nullptr) {
        block->outerLeft = std::min(block->outerLeft, left);
        block->outerRight = std::max(block->outerRight, right);
        // The block's content box widens with it.
        left = block->outerLeft;
        right = block->outerRight;
        Narrow(left, right, block->paddingLeft, 0);
        Narrow(left, right, 0, block->paddingRight);
    }
    ctx.x0 = std::min(ctx.x0, left);
    ctx.x1 = std::max(ctx.x1, right);
}

// Hands the styles of the blocks ended since the record began to that record, then forgets it. The
// item is reset to -1 so that the next CaptureAnchor starts a new record even for the same item
// and page. Styles gathered with no record are dropped.
void CEPKLayout::FlushAnchors()
{
    if (m_anchor != nullptr)
        m_anchor->endedBlocks.insert(m_anchor->endedBlocks.end(), m_pendingStyles.begin(), m_pendingStyles.end());
    m_pendingStyles.clear();
    m_anchor = nullptr;
    m_anchorItem = -1;
}

void CEPKLayout::NoteEndedBlock(const EPKBlockBox& block, bool measure)
{
    // Blocks that end while no record is current belong to none.
    if (!measure && m_anchor != nullptr && Capturing())
        m_pendingStyles.push_back(block.style);
}

// Keeps one record for consecutive glyphs of the same item on the same page, so it can be called
// for each glyph.
void CEPKLayout::CaptureAnchor(const EPKPageContext& ctx, int item)
{
    if (item == m_anchorItem && ctx.page == m_anchorPage)
        return;
    // Has to come before the new item is stored, because FlushAnchors resets the item and must
    // fill the old record, not the new one.
    FlushAnchors();
    m_anchorItem = item;
    m_anchorPage = ctx.page;
    int marker = -1;
    // Searches from the innermost block outwards; the first with a background colour is the one
    // showing behind the item.
    for (auto it = ctx.blocks.rbegin(); it != ctx.blocks.rend(); ++it) {
        if (HasBackgroundColor((*it)->style)) {
            marker = (*it)->item;
            break;
        }
    }
    auto record = std::make_unique<EPKAnchorRecord>();
    record->objectId = m_book.package->NextSequenceId();
    record->item = item;
    record->page = ctx.page;
    // A background counts as new when another block supplies it or when it goes on to another
    // page, since each page needs it again.
    record->newBackground = marker >= 0 && (marker != m_lastBackgroundMarker || ctx.page != m_lastBackgroundPage);
    m_lastBackgroundMarker = marker;
    m_lastBackgroundPage = ctx.page;
    EPKAnchorRecord* raw = record.get();
    // The host takes over the record. The raw pointer is kept for adding ended blocks later, and
    // only when the host accepted the record.
    m_anchor = m_book.host->AddAnchor(ctx.page, m_currentChapter, std::move(record)) ? raw : nullptr;
}

// Resolves a length and bounds it by the page height: a page 800 high gives a bound of 80000.
// Without a context a height of 1000 is assumed, and a page less than 1 high counts as 1.
double CEPKLayout::Px(const EPKLength& length, double reference, const CEPKStyle* style) const
{
    double bound = kLengthPages * 1000;
    if (m_context != nullptr)
        bound = kLengthPages * std::max(std::fabs(m_context->pageBottom - m_context->pageTop), 1.0);
    return ClampLength(m_lengths.LengthToPx(length, reference, style), bound);
}

// Returns 0 when the style states no usable line height, which callers read as "none". Relative
// values and bare numbers multiply the font size, so 1.5 at 16 pixels gives 24; their bound is ten
// times the font size rather than a number of pages.
double CEPKLayout::LineHeightPx(const CEPKStyle* style) const
{
    if (style == nullptr || style->Font == nullptr || !style->Font->LineHeight.IsSet())
        return 0;
    const EPKLength& l = style->Font->LineHeight;
    const double size = m_lengths.FontSizePx(style);
    double factor = 0;
    if (CEPKLengths::RelativeFactor(l, factor))
        return ClampLength(factor * size, size * 10);
    if (l.Unit == EPKUnit::kNumber)
        return ClampLength(l.Value * size, size * 10);
    if (l.Unit == EPKUnit::kAuto)
        return 0;
    return Px(l, size, style);
}

// Tells whether the reader's paragraph settings replace a block's own padding and margins. They
// apply to p elements, and not to those flagged as headings when headings are exempt. BeginBlock
// and EndBlock both ask, so a paragraph is treated alike at its top and bottom.
bool CEPKLayout::ParagraphOverride(const EPKContentItem& item) const
{
    const __EKPARAGRAPHSTYLE& ps = ParagraphStyle();
    if (!(ps.mask & (EKParagraphMask::kLineGap | EKParagraphMask::kSpacing)))
        return false;
    if (item.tagId != kTagP)
        return false;
    return !(ps.headingExemption && (item.flags & EPKElementFlags::kHeading));
}

// The factor is the line gap raised to the paragraph spacing plus one. A gap of 1.5 with a spacing
// of 1 gives 2.25, and a block with 16 pixel text then gets 16 * 1.25 = 20 pixels between
// paragraphs. Without a line gap the base is 1, so the spacing alone changes nothing.
double CEPKLayout::ParagraphSpacingFactor() const
{
    const __EKPARAGRAPHSTYLE& ps = ParagraphStyle();
    double k = (ps.mask & EKParagraphMask::kLineGap) ? ps.lineGap : 1.0;
    if (ps.mask & EKParagraphMask::kSpacing)
        k = std::pow(k, ps.paragraphSpacing + 1);
    if (!std::isfinite(k))
        k = 1.0;
    // Below 1 (a reader's line spacing of 0) the room between paragraphs
    // would be negative and lay them over each other: none is the least.
    return std::clamp(k, 1.0, 10.0);
}

// Lets the host have the page before anything is placed on it; code that moves ctx.page forward
// calls this right after. Counting passes need no pages, and page numbers below 1 are not passed
// on.
void CEPKLayout::TellPage(const EPKPageContext& ctx)
{
    if (!m_counting && ctx.page >= 1 && m_book.host != nullptr)
        m_book.host->EnsurePages(ctx.page, m_currentChapter);
}

// ctx.y is measured from the top of the content area, so 0 is just below the top margin. No margin
// is pending there for the next one to collapse with.
void CEPKLayout::NewPage(EPKPageContext& ctx)
{
    ctx.page += 1;
    TellPage(ctx);
    ctx.y = 0;
    ctx.collapsed = 0;
}

// Turns a position below the page into one on a later page. With a content height of 800, y = 1700
// becomes y = 100 two pages on. Exactly 1600 becomes 800 one page on: the tolerance keeps a flow
// that ends on the bottom edge on that page. The negated test also turns away a height that is not
// a number.
void CEPKLayout::NormaliseY(EPKPageContext& ctx)
{
    if (!(ctx.contentHeight >= 1))
        return;
    if (ctx.y > ctx.contentHeight + kTolerance) {
        // Clamped lengths keep this to a bounded number of pages.
        const double pages = std::floor((ctx.y - kTolerance) / ctx.contentHeight);
        ctx.y -= pages * ctx.contentHeight;
        ctx.page += static_cast<int>(pages);
        ctx.collapsed = 0;
        TellPage(ctx);
    }
}

// A stopAt below 1 means no limit. The flow does not stop while the innermost open block is
// decorated or lies in a decorated one, because the box's end has to be reached before its border
// and background can be drawn.
bool CEPKLayout::StopReached(const EPKPageContext& ctx, int stopAt) const
{
    if (stopAt < 1 || ctx.page <= stopAt)
        return false;
    return ctx.blocks.empty() || !ctx.blocks.back()->inheritsDecorated;
}

// Sets the context back to the content box of the block now on top of the stack, or to the body's
// when none is open. Without it, text after a nested block would keep that block's narrower width.
void CEPKLayout::RestoreExtent(EPKPageContext& ctx) const
{
    if (!ctx.blocks.empty()) {
        const EPKBlockBox& top = *ctx.blocks.back();
        double l = top.outerLeft;
        double r = top.outerRight;
        Narrow(l, r, top.paddingLeft, 0);
        Narrow(l, r, 0, top.paddingRight);
        ctx.x0 = l;
        ctx.x1 = r;
    } else {
        ctx.x0 = ctx.bodyLeft;
        ctx.x1 = ctx.bodyRight;
    }
}

// Walks the items from index to endIndex. Inline items gather in ctx.pending and are laid out
// together when a block boundary, a rule or the end is reached; open blocks form a stack in
// ctx.blocks, with the block argument as parent while that is empty. On return index is the first
// item not yet done, so a stopped chapter can be resumed from it. A context that is not its own,
// such as a float's, opens no floats and takes no page breaks; measuring moves y without placing
// text.
void CEPKLayout::FlowItems(EPKBlockBox* block, EPKPageContext& ctx, int& index, int endIndex, bool measure)
{
    ctx.lineOpen = false;
    ctx.pending.clear();
    const int count = ctx.content != nullptr ? static_cast<int>(ctx.content->items.size()) : 0;
    endIndex = std::min(endIndex, count);
    if (ctx.contentHeight < 1 || ctx.x1 - ctx.x0 < 1 || count == 0) {
        // Nothing can be placed in this geometry; the items count as done so
        // that a caller resuming the chapter does not come back for ever.
        index = std::max(index, endIndex);
        return;
    }
    // Counts FlowItems calls inside each other, so each return below has to take it back. Past the
    // limit floats and tables are no longer laid out specially.
    ++m_depth;
    int stopAt = (ctx.own && ctx.itemLimit < 1) ? ctx.stopPage : 0;
    const bool join = ParagraphStyle().joinBrokenParagraphs;
    // Looked up anew at each use, since blocks are pushed and popped while the walk goes on.
    auto topBlock = [&]() -> EPKBlockBox* { return ctx.blocks.empty() ? block : ctx.blocks.back().get(); };
    for (; index < endIndex; ++index) {
        // Once the item limit is passed the flow runs on so that the current page gets filled.
        // StopReached wants a page beyond stopAt: a limit met on page 5 sets it to 6, and the flow
        // ends at the first allowed block boundary on page 7.
        if (ctx.own && ctx.itemLimit > 0 && index >= ctx.itemLimit && stopAt == 0)
            stopAt = ctx.page + 1;
        const EPKContentItem* item = ctx.content->items[static_cast<size_t>(index)].get();
        if (item == nullptr)
            continue;
        switch (item->type) {
        case EPKItemType::kTextRun:
        case EPKItemType::kSvgPicture:
            ctx.pending.push_back(index);
            break;
        case EPKItemType::kPicture:
            // A successful float is placed at once, while the text gathered before it in the same
            // paragraph still waits, so that text too is laid out beside the picture. Otherwise
            // the picture stays in the run like a large glyph.
            if (ctx.own && !measure && m_depth <= kMaxNesting && FlowInlineFloat(topBlock(), ctx, index))
                break;
            ctx.pending.push_back(index);
            break;
        case EPKItemType::kBreak:
            if (item->tagId == kTagHr) {
                // A rule stands on its own line, so the text before it has to be placed first.
                PlaceRun(ctx, measure);
                if (StopReached(ctx, stopAt)) {
                    --m_depth;
                    return;
                }
                HorizontalRule(topBlock(), ctx, index, measure);
            } else {
                // When the break is joined, index already stands on its last item, and the pending
                // run goes on with the text after it.
                if (join && MergeBrokenParagraphs(ctx, index))
                    break;
                ctx.pending.push_back(index);
            }
            break;
        case EPKItemType::kBody:
            ApplyBodyBox(ctx, *item);
            if (item->style != nullptr && item->style->Background != nullptr && item->style->Background->Color.IsSet())
                ctx.bodyBackground = item->style->Background->Color;
            break;
        case EPKItemType::kBlockStart:
        case EPKItemType::kListStart:
        case EPKItemType::kListItemStart:
        case EPKItemType::kTableStart: {
            // The waiting text belongs before the new block and has to be laid out in the current
            // width, which BeginBlock is about to change.
            PlaceRun(ctx, measure);
            // index still points at the opening item, so a resumed flow begins with this block.
            if (StopReached(ctx, stopAt)) {
                --m_depth;
                return;
            }
            if (ctx.own && !measure && m_depth <= kMaxNesting && FlowFloat(topBlock(), ctx, index))
                break;
            EPKBlockBox* parent = topBlock();
            std::unique_ptr<EPKBlockBox> box = BeginBlock(parent, ctx, index, !ctx.own);
            // The first block of a float's context takes the float's full width, whatever its own
            // margins and width came to. The flag is cleared so that the blocks inside it keep
            // their own.
            if (ctx.spanFloat && ctx.blocks.empty()) {
                ctx.spanFloat = false;
                ExtendExtents(box.get(), ctx, ctx.bodyLeft, ctx.bodyRight);
            }
            if (item->type == EPKItemType::kListItemStart && parent != nullptr && parent->item >= 0)
                PlaceListMarker(parent, *box, ctx, index);
            box->decorated = IsDecorated(item->style);
            box->inheritsDecorated = box->decorated || (parent != nullptr && parent->inheritsDecorated);
            ctx.blocks.push_back(std::move(box));
            // The loop adds one to index, hence the subtraction: a table that returns 40 leaves 39
            // here and the walk goes on with item 40. A return value that does not lie ahead moves
            // the walk to the item after the opening one.
            if (item->type == EPKItemType::kTableStart) {
                // The walk goes on with the table's closing item; a table
                // without one (the chapter ends inside it) still moves on.
                if (m_depth <= kMaxNesting)
                    index = std::max(LayoutTable(ctx.blocks.back().get(), ctx, index, measure), index + 1) - 1;
            }
            break;
        }
        case EPKItemType::kListItemEnd:
            ctx.listItemClosed = 1;
            [[fallthrough]];
        case EPKItemType::kBlockEnd:
        case EPKItemType::kListEnd:
        case EPKItemType::kTableEnd: {
            // Has to be asked before PlaceRun, which would already end the paragraph the joined
            // text is to continue.
            if (join && MergeBrokenParagraphs(ctx, index))
                break;
            PlaceRun(ctx, measure);
            // A closing item without an open block only ends the text before it.
            if (ctx.blocks.empty())
                break;
            EPKBlockBox& box = *ctx.blocks.back();
            // EndBlock settles the end page and position that the decorations need. The box is a
            // reference into the stack, so it is popped after its last use, and the width can be
            // restored only once its parent is on top.
            EndBlock(box, ctx, !ctx.own);
            NoteEndedBlock(box, measure);
            if (box.decorated && !measure)
                BlockDecorations(box.outerLeft, box.outerRight, box.startPage, box.endPage, box.startY, box.endY,
                                 box.style, 0, ctx);
            ctx.blocks.pop_back();
            RestoreExtent(ctx);
            // The closing item is done, so index moves past it before returning; a resumed flow
            // would otherwise close one block too many.
            if (StopReached(ctx, stopAt)) {
                ++index;
                --m_depth;
                return;
            }
            break;
        }
        case EPKItemType::kRubyStart:
            index = AppendRubyToRun(ctx, index);
            break;
        case EPKItemType::kFloatStart:
            // When the element cannot float, index stays where it is and its contents flow as
            // ordinary inline items.
            if (ctx.own && !measure && m_depth <= kMaxNesting)
                FlowInlineFloat(topBlock(), ctx, index);
            break;
        default:
            break;
        }
    }
    // The last run may start below the page after a margin, so its page is settled and made known
    // before it is placed.
    NormaliseY(ctx);
    if (!m_counting && ctx.page >= 1 && !ctx.blocks.empty() && !ctx.pending.empty())
        TellPage(ctx);
    PlaceRun(ctx, measure);
    // A float still open here has its bottom below the text beside it. Moving the flow down to it
    // keeps what follows from being laid over the float.
    if (ctx.floatRecord) {
        ContinueAfterFloat(ctx, ctx.floatRecord->page, ctx.floatRecord->y);
        ctx.floatRecord.reset();
    }
    --m_depth;
}

// Adds a whole ruby group to the pending run and returns the index of its last item. Only ruby
// marks and text are taken, other items inside are left out, and nested groups are matched by
// depth. A group that is never closed takes the rest of the chapter, so the last index is
// returned.
int CEPKLayout::AppendRubyToRun(EPKPageContext& ctx, int index) const
{
    const int count = static_cast<int>(ctx.content->items.size());
    int depth = 0;
    int i = index;
    for (; i < count; ++i) {
        const EPKContentItem* item = ctx.content->items[static_cast<size_t>(i)].get();
        if (item == nullptr)
            continue;
        switch (item->type) {
        case EPKItemType::kRubyStart:
            ++depth;
            break;
        case EPKItemType::kRubyEnd:
            --depth;
            break;
        case EPKItemType::kTextRun:
        case EPKItemType::kRubyPartStart:
        case EPKItemType::kRubyPartEnd:
            break;
        default:
            continue;
        }
        ctx.pending.push_back(i);
        if (depth == 0)
            return i;
    }
    return count - 1;
}

// Combines the body's margin and padding with the book's margins, side by side in the order left,
// top, right, bottom. As in CSS, percentages refer to a width even for top and bottom. With a page
// 600 wide, a 10% body margin and a book margin of 40, the default takes the larger, 60, and mode
// 3 the smaller, 40.
void CEPKLayout::ApplyBodyBox(EPKPageContext& ctx, const EPKContentItem& body)
{
    const CEPKStyle* style = body.style;
    if (style == nullptr || (style->Margin == nullptr && style->Padding == nullptr))
        return;
    const double pageWidth = std::fabs(ctx.pageRight - ctx.pageLeft);
    const double pageHeight = std::fabs(ctx.pageBottom - ctx.pageTop);
    double css[4] = {0, 0, 0, 0}; // left, top, right, bottom
    if (style->Margin != nullptr) {
        css[0] = Px(style->Margin->Left, pageWidth, style);
        css[1] = Px(style->Margin->Top, pageWidth, style);
        css[2] = Px(style->Margin->Right, pageWidth, style);
        css[3] = Px(style->Margin->Bottom, pageWidth, style);
    }
    if (style->Padding != nullptr) {
        const double left = std::max(pageWidth - css[0] - css[2], 0.0);
        css[0] += Px(style->Padding->Left, left, style);
        css[1] += Px(style->Padding->Top, left, style);
        css[2] += Px(style->Padding->Right, left, style);
        css[3] += Px(style->Padding->Bottom, left, style);
    }
    const double book[4] = {ctx.marginLeft, ctx.marginTop, ctx.marginRight, ctx.marginBottom};
    double out[4];
    // The host names how the body's box and the book's margins combine; the
    // layout parameters' own int is the kit's and no layout step reads it.
    const int mode = m_book.host != nullptr ? m_book.host->GetMode() : 2;
    for (int i = 0; i < 4; ++i) {
        switch (mode) {
        case 0:
            out[i] = css[i];
            break;
        case 1:
            out[i] = book[i];
            break;
        case 3:
            out[i] = std::min(css[i], book[i]);
            break;
        default:
            out[i] = std::max(css[i], book[i]);
            break;
        }
    }
    // Margins that would leave no more than a pixel of content are not applied; the context keeps
    // its former ones.
    if (pageWidth - out[0] - out[2] <= 1 || pageHeight - out[1] - out[3] <= 1)
        return;
    ctx.marginLeft = out[0];
    ctx.marginTop = out[1];
    ctx.marginRight = out[2];
    ctx.marginBottom = out[3];
    // The content height and both widths follow from the new margins, so all of them change
    // together; horizontal positions count from the page's left edge, not from the margin.
    ctx.contentHeight = pageHeight - out[1] - out[3];
    ctx.x0 = ctx.bodyLeft = out[0];
    ctx.x1 = ctx.bodyRight = pageWidth - out[2];
}

// Decides whether the break at index is one that cut a paragraph in two. On true the caller skips
// the item, and index is placed so that the loop's increment lands on the item to go on with. The
// item before has to be a text run.
bool CEPKLayout::MergeBrokenParagraphs(const EPKPageContext& ctx, int& index) const
{
    if (!ParagraphStyle().joinBrokenParagraphs || index <= 1)
        return false;
    const auto& items = ctx.content->items;
    const int count = static_cast<int>(items.size());
    auto at = [&](int i) -> const EPKContentItem* {
        return i >= 0 && i < count ? items[static_cast<size_t>(i)].get() : nullptr;
    };
    const EPKContentItem* before = at(index - 1);
    if (before == nullptr || before->type != EPKItemType::kTextRun)
        return false;
    // Count the breaks: a p closing followed by a p opening of the same
    // style, or a br.
    int i = index;
    int breaks = 0;
    int lastBreak = index;
    for (;;) {
        const EPKContentItem* a = at(i);
        const EPKContentItem* b = at(i + 1);
        if (a != nullptr && a->type == EPKItemType::kBlockEnd && a->tagId == kTagP && b != nullptr &&
            b->type == EPKItemType::kBlockStart && b->tagId == kTagP && b->style == a->style) {
            lastBreak = i;
            ++breaks;
            i += 2;
        } else if (a != nullptr && a->type == EPKItemType::kBreak && a->tagId != kTagHr) {
            lastBreak = i;
            ++breaks;
            i += 1;
        } else {
            break;
        }
    }
    if (breaks == 0)
        return false;
    // Several breaks in a row shrink to the last one. With text at 5 and line breaks at 6, 7 and
    // 8, index becomes 7 and the loop goes on with 8; what precedes it is then no text, so that
    // break is kept. With paired paragraph ends and starts the skipped items balance, so the block
    // stack stays right.
    if (breaks > 1) {
        index = lastBreak - 1;
        return true;
    }
    // Text in another style is taken as a new paragraph, not as the rest of this one.
    const EPKContentItem* next = at(i);
    if (next == nullptr || next->type != EPKItemType::kTextRun || next->style != before->style)
        return false;
    const auto* prevData = dynamic_cast<const EPKTextData*>(before->data.get());
    const auto* nextData = dynamic_cast<const EPKTextData*>(next->data.get());
    if (prevData == nullptr || nextData == nullptr || prevData->text.IsEmpty() || nextData->text.IsEmpty())
        return false;
    static const std::wstring_view kJoinStarts = L"!),.:;?]\u2019\u201d\u3001\u3002\u3009\u300b\u300d\u300f\u3011"
                                                 L"\u3015\ufe42\ufe44\uff01\uff09\uff0c\uff0e\uff1a\uff1b\uff1f\uff3d";
    static const std::wstring_view kSentenceEnds = L"!\".?\u201d\u2026\u3002\u300d\ufe42\ufe44\uff01\uff0e\uff1f";
    const wchar_t first = nextData->text.GetString()[0];
    const wchar_t last = prevData->text.GetString()[prevData->text.GetLength() - 1];
    // Joined when the next text starts with closing punctuation or the previous one does not end a
    // sentence. "the quick" and "brown" are joined; "done." and "Next" are not; "done." and ")"
    // are. Index goes to the last item of the break.
    if (kJoinStarts.find(first) != std::wstring_view::npos || kSentenceEnds.find(last) == std::wstring_view::npos) {
        index = i - 1;
        return true;
    }
    return false;
}

// Opens a block: takes the parent's content box, cuts off the margins, applies the width, then the
// padding, and leaves the result as the context's text width. After that the top margin and
// padding move ctx.y. The caller pushes the box onto the stack. A nested block, as in a float,
// ignores its page break.
std::unique_ptr<EPKBlockBox> CEPKLayout::BeginBlock(EPKBlockBox* parent, EPKPageContext& ctx, int index, bool nested)
{
    auto box = std::make_unique<EPKBlockBox>();
    const EPKContentItem& item = *ctx.content->items[static_cast<size_t>(index)];
    const CEPKStyle* style = item.style;
    box->item = index;
    box->style = style;
    double left = ctx.bodyLeft;
    double right = ctx.bodyRight;
    if (parent != nullptr) {
        left = parent->outerLeft;
        right = parent->outerRight;
        Narrow(left, right, parent->paddingLeft, 0);
        Narrow(left, right, 0, parent->paddingRight);
        parent->childCounter += 1;
    }
    double width = right - left;
    if (style != nullptr && style->Margin != nullptr) {
        box->marginLeft = Px(style->Margin->Left, width, style);
        box->marginRight = Px(style->Margin->Right, width, style);
        box->marginTop = Px(style->Margin->Top, width, style);
        box->marginBottom = Px(style->Margin->Bottom, width, style);
    }
    Narrow(left, right, box->marginLeft, 0);
    Narrow(left, right, 0, box->marginRight);
    if (style != nullptr && style->Box != nullptr) {
        const EPKBoxGroup& b = *style->Box;
        if (b.Height.IsSet())
            box->specifiedHeight = std::max(Px(b.Height, ctx.contentHeight, style), 0.0);
        double w = b.Width.IsSet() && b.Width.Unit != EPKUnit::kAuto ? Px(b.Width, right - left, style) : 0;
        // The largest width caps a stated one and stands in for a missing one. With 500 available,
        // no width and a maximum of 300 give 300; a maximum of 600 fails the next test and the box
        // keeps its 500.
        if (b.MaxWidth.IsSet() && b.MaxWidth.Unit != EPKUnit::kAuto) {
            const double maxWidth = Px(b.MaxWidth, right - left, style);
            if (maxWidth > 1 && (w <= 1 || maxWidth < w))
                w = maxWidth;
        }
        if (w > 1 && w < right - left) {
            if (b.Float == kFloatLeft) {
                right = left + w;
            } else if (b.Float == kFloatRight) {
                left = right - w;
            } else {
                // A narrower box that does not float is placed by its parent's text alignment.
                // Centred, a box of 300 in a room from 0 to 500 goes from 100 to 400.
                const int align = parent != nullptr && parent->style != nullptr && parent->style->TextStyle != nullptr
                                      ? parent->style->TextStyle->Align
                                      : 0;
                if (align == kAlignCenter) {
                    left += (right - left - w) / 2;
                    right = left + w;
                } else if (align == kAlignRight) {
                    left = right - w;
                } else {
                    right = left + w;
                }
            }
        }
    }
    box->outerLeft = left;
    box->outerRight = right;
    // Padding percentages refer to the box after its width is applied. Negative padding is not
    // allowed, so it becomes zero.
    width = right - left;
    if (style != nullptr && style->Padding != nullptr) {
        box->paddingLeft = std::max(Px(style->Padding->Left, width, style), 0.0);
        box->paddingRight = std::max(Px(style->Padding->Right, width, style), 0.0);
        box->paddingTop = std::max(Px(style->Padding->Top, width, style), 0.0);
        box->paddingBottom = std::max(Px(style->Padding->Bottom, width, style), 0.0);
    }
    double x0 = left;
    double x1 = right;
    Narrow(x0, x1, box->paddingLeft, 0);
    Narrow(x0, x1, 0, box->paddingRight);
    ctx.x0 = x0;
    ctx.x1 = x1;

    // g is the padding above the content and f the margin above the box; the reader's paragraph
    // settings replace both.
    double g = box->paddingTop;
    double f = box->marginTop;
    if (ParagraphOverride(item)) {
        g = 0;
        f = m_lengths.FontSizePx(style) * (ParagraphSpacingFactor() - 1);
    }
    const bool breakBefore =
        style != nullptr && style->PageBreak != nullptr && style->PageBreak->Before == kPageBreakAlways;
    // A break at the top of a page is ignored, as it would leave an empty page. After a break
    // ctx.collapsed is set to a quarter of the page height: on a page 800 high, following top
    // margins of less than 200 count as already given and add no space at the page's top.
    if (breakBefore && !nested && ctx.y > 0) {
        ctx.page += 1;
        TellPage(ctx);
        ctx.collapsed = std::fabs(ctx.pageBottom - ctx.pageTop) * 0.25;
        ctx.y = 0;
        ctx.listItemClosed = 2;
    } else if (ctx.collapsed < f || (std::fabs(ctx.collapsed) < kTolerance && f < -kTolerance)) {
        // Adjoining margins collapse: ctx.collapsed is the gap already given, and only what
        // exceeds it is added. After a gap of 20 a margin of 30 moves y by 10, and one of 10 not
        // at all. A negative margin pulls the block up only when no gap is in place.
        ctx.y += f - ctx.collapsed;
        ctx.collapsed = f;
    }
    box->startPage = ctx.page;
    box->startY = ctx.marginTop + ctx.y;
    // The margin may have carried y below the page. The box starts on the page where that point
    // falls, although the context itself is moved there later, by NormaliseY.
    if (ctx.contentHeight >= 1) {
        while (box->startY > ctx.marginTop + ctx.contentHeight + kTolerance) {
            box->startY -= ctx.contentHeight;
            box->startPage += 1;
        }
    }
    if (!ctx.firstLine)
        ctx.firstLine = std::make_unique<EPKFirstLineRecord>();
    // Kept from the first block opened in this context. OpenFloat uses it to see whether a float
    // began on a later page than the text around it. Its y is relative to the content area, unlike
    // startY.
    if (!ctx.firstLine->set)
        *ctx.firstLine = {true, box->startPage, box->startY - ctx.marginTop};
    // Padding separates the block's margin from those of its children, so the next margin starts
    // from nothing.
    if (g > 0)
        ctx.collapsed = 0;
    ctx.y += g;
    return box;
}

// Settles where the box ends for its decorations, then moves the flow past its bottom padding and
// margin. It leaves the stack alone; the caller draws the decorations and pops the block.
void CEPKLayout::EndBlock(EPKBlockBox& block, EPKPageContext& ctx, bool nested)
{
    const EPKContentItem& item = *ctx.content->items[static_cast<size_t>(block.item)];
    const CEPKStyle* style = block.style;
    if (block.specifiedHeight > 1) {
        block.endPage = block.startPage;
        block.endY = block.startY + block.specifiedHeight;
    } else {
        block.endPage = ctx.page;
        block.endY = ctx.marginTop + ctx.y + block.paddingBottom;
    }
    // Carries an end below the page over to later pages, as NormaliseY does for the flow, so that
    // the decorations can be drawn page by page.
    if (ctx.contentHeight >= 1 && block.endY > ctx.marginTop + ctx.contentHeight + kTolerance) {
        const double pages = std::floor((block.endY - ctx.marginTop - kTolerance) / ctx.contentHeight);
        block.endY -= pages * ctx.contentHeight;
        block.endPage += static_cast<int>(pages);
    }
    double e = block.marginBottom;
    const double lineHeight = LineHeightPx(style);
    // A large line height asks for more room below the block. With 16 pixel text and a line height
    // of 24 the margin is at least 24 - 11.2 = 12.8 pixels.
    if (lineHeight > 0)
        e = std::max(e, lineHeight - 0.7 * m_lengths.FontSizePx(style));
    double d = block.paddingBottom;
    if (ParagraphOverride(item)) {
        d = 0;
        e = m_lengths.FontSizePx(style) * (ParagraphSpacingFactor() - 1);
    }
    // Space that shows nothing stops at the page's bottom: the padding of a
    // box without border or background, like the margin below, never
    // carries the flow onto a page of its own. (A chapter whose last box
    // ended near the bottom came out with an empty page after it.)
    const double bottom = ctx.contentHeight;
    if (!block.decorated && bottom >= 1 && ctx.y + d > bottom + kTolerance)
        d = std::max(0.0, bottom - ctx.y);
    ctx.y += d;
    const bool breakAfter =
        style != nullptr && style->PageBreak != nullptr && style->PageBreak->After == kPageBreakAlways;
    // Returns before the bottom margin is added, since that space would otherwise appear at the
    // top of the new page.
    if (breakAfter && !nested && ctx.y > 0) {
        ctx.page += 1;
        TellPage(ctx);
        ctx.collapsed = std::fabs(ctx.pageBottom - ctx.pageTop) * 0.25;
        ctx.y = 0;
        ctx.listItemClosed = 2;
        return;
    }
    // An empty block lets its top and bottom margins collapse into one. With 20 above and 30
    // below, y has already moved by 20 and gets only the missing 10.
    if (block.startPage == block.endPage && std::fabs(block.startY - block.endY) <= kTolerance) {
        if (ctx.collapsed < e) {
            ctx.y += e - ctx.collapsed;
            ctx.collapsed = e;
        }
        return;
    }
    // The margin is cut off at the page's bottom: at y = 790 of 800 a margin of 30 becomes 10. At
    // the top of a page it is left as it is.
    if (ctx.y > 0 && ctx.y + e > bottom + kTolerance)
        e = std::max(0.0, bottom - ctx.y);
    ctx.collapsed = e;
    ctx.y += e;
    // A negative margin cannot pull the flow above the top of the page.
    if (ctx.y < 0)
        ctx.y = 0;
}

// Lays out the pending items as one run and places its glyphs, leaving ctx.pending empty on each
// path. While glyphs are placed, GrowGlyphLine turns the pages; the extent reached on the last
// page is added to y at the end.
void CEPKLayout::PlaceRun(EPKPageContext& ctx, bool measure)
{
    if (ctx.pending.empty())
        return;
    if (ctx.x1 - ctx.x0 <= 1 || m_slot == nullptr || !m_slot->feeder) {
        ctx.pending.clear();
        return;
    }
    double height = 0;
    const int glyphs = LayoutInlineRun(ctx, height);
    // Measuring adds the run's whole height in one piece, without page turns or objects. An empty
    // run adds nothing and leaves the pending margin in place.
    if (measure) {
        if (glyphs > 0 && height > 0) {
            ctx.y += height;
            ctx.collapsed = 0;
        }
        ctx.pending.clear();
        return;
    }
    // Margins may have moved y below the page; the glyphs need the page and y they will really
    // stand on.
    NormaliseY(ctx);
    if (ctx.page >= 1 && !ctx.blocks.empty())
        TellPage(ctx);
    if (Capturing())
        FlushAnchors();
    ctx.lineOpen = false;
    ctx.lineTop = ctx.lineBottom = 0;
    if (glyphs > 0) {
        if (IHTMLBlockLayoutEnumerator* e = m_slot->processor->GetLayoutEnumerator())
            PlaceGlyphs(ctx, *e);
    }
    // The extent still open has not been counted in y yet. Text also separates margins, so the
    // next one collapses with nothing.
    if (ctx.lineOpen && ctx.lineBottom - ctx.lineTop > 0) {
        ctx.y += ctx.lineBottom - ctx.lineTop;
        ctx.collapsed = 0;
    }
    ctx.lineOpen = false;
    ctx.lineTop = ctx.lineBottom = 0;
    ctx.pending.clear();
    // Forgetting the text object keeps the next run from adding its glyphs to this one's.
    m_textObject = nullptr;
    m_textRun = nullptr;
}

// Lays out the pending items in the context's width and returns the number of records, or 0 when
// layout fails. The layout rectangle has no bottom limit, because the run is cut into pages later,
// as its glyphs are placed.
int CEPKLayout::LayoutInlineRun(EPKPageContext& ctx, double& height)
{
    height = 0;
    const double width = ctx.x1 - ctx.x0;
    // Has to come before the feeder is set up: it either ends the open float, leaving a null
    // record, or works out the size of the space the feeder keeps free for it.
    if (ctx.floatRecord)
        CloseFloat(ctx, true);
    IHTMLBlockProcessor* processor = m_slot->processor;
    CEPKElementFeeder& feeder = *m_slot->feeder;
    const __MP_BOX rect{0, 0, width, DBL_MAX};
    processor->SetLayoutRect(&rect);
    processor->SetLayoutOptions(kLayoutOption);
    // A language outside 1 to 4 is passed on as 0.
    const int language = Param().hyphenation;
    processor->SetHyphenationLanguage(language >= 1 && language <= 4 ? language : 0);
    const __MP_BOX box{0, 0, width, ctx.contentHeight};
    IHTMLBlockLayoutEnumerator* e = nullptr;
    // The second attempt is made when the first does not finish or gives no enumerator, and
    // differs in the flag handed to the feeder.
    for (int attempt = 0; attempt < 2; ++attempt) {
        feeder.Init(&ctx.pending, box, attempt == 0, ctx.floatRecord.get());
        const int status = processor->LayoutHTML();
        e = processor->GetLayoutEnumerator();
        if ((status == kComplexLayoutDone || status == kComplexLayoutFull) && e != nullptr)
            break;
        e = nullptr;
    }
    if (e == nullptr)
        return 0;
    height = std::max(e->GetContentBottom(), 0.0);
    return e->GetRecordCount();
}

// Reads the lines first and then walks the glyphs along them. For each glyph the open extent grows
// first, which may turn the page, and only then is its position worked out. Glyphs of one
// decorated inline element on one line are gathered into a span and decorated together.
void CEPKLayout::PlaceGlyphs(EPKPageContext& ctx, IHTMLBlockLayoutEnumerator& e)
{
    const CEPKElementFeeder& feeder = *m_slot->feeder;
    std::vector<StreamLineRecord> lines;
    e.Reset();
    if (e.GetLineCount() > 0) {
        while (e.NextLine()) {
            StreamLineRecord line;
            e.GetLineInfo(&line);
            lines.push_back(line);
        }
    }
    if (m_counting) {
        if (auto* records = dynamic_cast<CHTMLBlockLayoutEnumerator*>(&e)) {
            CountGlyphLines(ctx, lines, records->List().Records());
            return;
        }
    }
    // With a chapter number out of range there is nowhere to record places; the glyphs then still
    // move the pages on but are not placed.
    EPKChapterLayout* chapter = m_currentChapter >= 1 && m_currentChapter <= ChapterCount()
                                    ? &m_chapters[static_cast<size_t>(m_currentChapter - 1)]
                                    : nullptr;
    CGlyphLineWalk walk(lines);
    int lastItem = -1;
    // Consecutive glyphs of one decorated inline element on one line.
    struct Span {
        const CEPKStyle* style = nullptr;
        int page = 0;
        size_t line = 0;
        double left = 0, top = 0, right = 0, bottom = 0;
    } span;
    const CEPKStyle* blockStyle = ctx.blocks.empty() ? nullptr : ctx.blocks.back()->style;
    auto flush = [&]() {
        if (span.style != nullptr)
            InlineDecorations(span.style, blockStyle, span.left, span.top, span.right, span.bottom, span.page, ctx);
        span.style = nullptr;
    };
    e.Reset();
    while (e.NextChar()) {
        StreamOutputItem r;
        e.GetCharInfo(&r);
        double top = 0;
        double bottom = 0;
        walk.Next(r, top, bottom);
        const size_t line = walk.Line();
        const bool isBox = CGlyphLineWalk::IsBox(r);
        GrowGlyphLine(ctx, top, bottom, CGlyphLineWalk::ShowsNothing(r));
        const EPKRunRecord* run = feeder.RunOf(r.nTextPosition);
        if (m_counting || run == nullptr || chapter == nullptr)
            continue;
        if (Capturing())
            CaptureAnchor(ctx, run->item);
        // Taken after GrowGlyphLine, which may have changed y and lineTop. It is the page position
        // of ctx.lineTop, so a point in the run is placed at pageY plus its distance from lineTop:
        // with a top margin of 50, y = 0 and lineTop = 300, a point at 320 stands at 70.
        const double pageY = ctx.marginTop + ctx.y;
        RecordGlyphPlace(*chapter, ctx, *run, r, pageY, top, lastItem);
        const EPKContentItem* item = Item(run->item);
        if (item == nullptr)
            continue;
        const CEPKStyle* decorating = InlineDecorates(item->style, blockStyle) ? item->style : nullptr;
        // A span ends where the decorating style, the page or the line changes, so an element
        // broken over two lines gets one box on each.
        if (span.style != nullptr && (decorating != span.style || span.page != ctx.page || span.line != line))
            flush();
        if (decorating != nullptr) {
            const double left = ctx.x0 + r.box.X0;
            const double right = ctx.x0 + r.box.X1;
            if (span.style == nullptr) {
                span = {decorating,
                        ctx.page,
                        line,
                        left,
                        pageY + (top - ctx.lineTop),
                        right,
                        pageY + (bottom - ctx.lineTop)};
            } else {
                // The span's height comes from its line and is the same for all its glyphs, so
                // only its sides move.
                span.left = std::min(span.left, left);
                span.right = std::max(span.right, right);
            }
        }
        if (PlacePictureGlyph(ctx, *item, *run, r, pageY))
            continue;
        if (run->text == nullptr || isBox)
            continue;
        PlaceTextGlyph(ctx, *run, r, pageY);
    }
    // The last span has no glyph after it to end it.
    flush();
}

void CEPKLayout::CountGlyphLines(EPKPageContext& ctx, const std::vector<StreamLineRecord>& lines,
                                 const std::vector<StreamOutputItem>& records)
{
    // Counting places nothing: only how far each line and box reaches moves
    // the pages on. The glyphs of a line share its extent, and growing the
    // open line by the extent it was just grown by changes nothing, so each
    // extent is taken once.
    // A glyph that shows nothing may grow its line less than a visible one
    // of the same extent after it: only a repeat of a visible glyph's
    // extent, or a blank after one, is passed over.
    CGlyphLineWalk walk(lines);
    bool grown = false;
    double grownTop = 0;
    double grownBottom = 0;
    for (const StreamOutputItem& r : records) {
        double top = 0;
        double bottom = 0;
        walk.Next(r, top, bottom);
        const bool blank = CGlyphLineWalk::ShowsNothing(r);
        if (grown && top == grownTop && bottom == grownBottom)
            continue;
        GrowGlyphLine(ctx, top, bottom, blank);
        grown = !blank;
        grownTop = top;
        grownBottom = bottom;
    }
}

// Converts layout pixels to millimetres: at 96 dpi, 96 pixels are 25.4 mm. A resolution of 0
// counts as 1, which avoids a division by zero.
double CEPKLayout::PxToMm(double px) const
{
    const unsigned dpi = std::max(Param().dpi, 1u);
    return px * kMmPerInch / dpi;
}

// Extends the open extent, lineTop to lineBottom, by a glyph's line and turns the page when it no
// longer fits. The extent covers all lines of the run on the current page, and ctx.y stays at its
// start. With a content height of 800, y = 100 and lines of 20, 35 lines reach 800 and fit; the
// 36th turns the page and lineTop becomes 700.
void CEPKLayout::GrowGlyphLine(EPKPageContext& ctx, double top, double bottom, bool showsNothing)
{
    // What a line that shows nothing may take of the page: the rest of it.
    // (A chapter ending in a line break at the bottom of a page came out
    // with an empty last page.)
    const double room = std::max(0.0, ctx.contentHeight - ctx.y);
    if (!ctx.lineOpen) {
        if (showsNothing && ctx.y > kTolerance && ctx.y + (bottom - top) >= ctx.contentHeight + kTolerance) {
            // Blank characters take what is left of the page instead of opening a new one for
            // nothing.
            ctx.lineOpen = true;
            ctx.lineTop = top;
            ctx.lineBottom = top + room;
            return;
        }
        // The run's first line goes on when it would pass the bottom of a
        // page that already holds something.
        if (ctx.y > kTolerance && ctx.y + (bottom - top) >= ctx.contentHeight + kTolerance) {
            NewPage(ctx);
            if (Capturing())
                FlushAnchors();
        }
        ctx.lineOpen = true;
        ctx.lineTop = top;
        ctx.lineBottom = bottom;
        return;
    }
    // A line taller than the page stays on the page it starts.
    const bool started = ctx.y > kTolerance || top - ctx.lineTop > kTolerance;
    if (showsNothing && started && ctx.y + (bottom - ctx.lineTop) >= ctx.contentHeight + kTolerance) {
        ctx.lineBottom = std::max(ctx.lineBottom, ctx.lineTop + room);
        return;
    }
    if (started && ctx.y + (bottom - ctx.lineTop) >= ctx.contentHeight + kTolerance) {
        ctx.page += 1;
        TellPage(ctx);
        // The run goes on at the top of the new page: this line's top now matches y = 0, and the
        // lines before it are left behind.
        ctx.lineTop = top;
        ctx.lineBottom = bottom;
        ctx.y = 0;
        ctx.collapsed = 0;
        // A text object belongs to one page, so the glyphs after the turn need a new one.
        m_textObject = nullptr;
        if (Capturing())
            FlushAnchors();
    } else {
        ctx.lineBottom = std::max(ctx.lineBottom, bottom);
    }
}

// Records where an item begins and which item and offset a page begins with. Both use emplace, so
// the first place found stands when an item or page comes by again.
void CEPKLayout::RecordGlyphPlace(EPKChapterLayout& chapter, EPKPageContext& ctx, const EPKRunRecord& run,
                                  const StreamOutputItem& r, double pageY, double top, int& lastItem)
{
    if (run.item != lastItem) {
        lastItem = run.item;
        EPKPagePlace place{m_currentChapter, ctx.page, PxToMm(ctx.x0 + r.box.X0), PxToMm(pageY + (top - ctx.lineTop))};
        chapter.positions.emplace(__EKFLOWPOSITION{run.item, 0}, place);
    }
    if (ctx.page == ctx.lastRecordedPage)
        return;
    ctx.lastRecordedPage = ctx.page;
    // The offset inside the item: the run may start part way into it (after
    // a change of character-set class).
    int offset = r.nTextPosition - run.first;
    if (run.text != nullptr) {
        int length = 0;
        const wchar_t* original = nullptr;
        // When the run's text lies within the item's shown text, the distance between the two is
        // added. For a run starting at character 120, its fifth following glyph gives offset 125.
        const wchar_t* shown = ShownText(run.item, length, original);
        if (shown != nullptr && run.text >= shown && run.text <= shown + length)
            offset += static_cast<int>(run.text - shown);
    }
    const __EKFLOWPOSITION start{run.item, std::max(offset, 0)};
    chapter.pageStarts.emplace(ctx.page, start);
    // Offset 0 needs no second entry, as the item's beginning is recorded above.
    if (start.lSubIndex >= 1) {
        EPKPagePlace place{m_currentChapter, ctx.page, PxToMm(ctx.x0 + r.box.X0), PxToMm(pageY + (top - ctx.lineTop))};
        chapter.positions.emplace(start, place);
    }
}

// Scales the picture by the smaller of the two ratios, so it fits both ways and keeps its
// proportions, and centres it. A picture of 200 by 100 in a room of 600 by 800 is scaled by 3 to
// 600 by 300, with 250 pixels free above and below.
EPKPlaceRect CEPKLayout::FittedLonePicture(const EPKPageContext& ctx, const EPKContentItem& item,
                                           const EPKPlaceRect& laid) const
{
    // The picture's own proportions: its stated size, else its pixels (an
    // SVG's size or view box); the laid-out box's when it has none.
    constexpr double kUnbounded = 1 << 20;
    int w = 0, h = 0;
    if (item.type == EPKItemType::kPicture) {
        const auto* data = dynamic_cast<const EPKTextData*>(item.data.get());
        bool keep = false;
        if (data != nullptr && data->picture)
            m_lengths.ImageIntrinsicSize(data->picture.get(), item.style, w, h, keep, kUnbounded, kUnbounded);
    } else if (const auto* svg = dynamic_cast<const EPKSvgPicture*>(item.data.get())) {
        m_lengths.SvgBoxSize(*svg, w, h, kUnbounded, kUnbounded, item.style);
    }
    double pw = w, ph = h;
    if (!(pw >= 1 && ph >= 1)) {
        pw = laid.right - laid.left;
        ph = laid.bottom - laid.top;
    }
    const double roomW = ctx.x1 - ctx.x0, roomH = ctx.contentHeight;
    // Without a usable size or room there is nothing to scale by, so the picture stays where the
    // layout put it.
    if (!(pw >= 1 && ph >= 1 && roomW >= 1 && roomH >= 1))
        return laid;
    const double scale = std::min(roomW / pw, roomH / ph);
    const double fw = pw * scale, fh = ph * scale;
    const double left = ctx.x0 + (roomW - fw) / 2, top = ctx.marginTop + (roomH - fh) / 2;
    return {left, top, left + fw, top + fh};
}

// Places the glyph when its item is a picture and returns true; false leaves it to PlaceTextGlyph.
// Image objects take millimetres, while the host's PlaceImage gets the rectangle in pixels. The
// text object is dropped so that text after the picture starts a new one.
bool CEPKLayout::PlacePictureGlyph(const EPKPageContext& ctx, const EPKContentItem& item, const EPKRunRecord& run,
                                   const StreamOutputItem& r, double pageY)
{
    EPKPlaceRect rect{ctx.x0 + r.box.X0, pageY + (r.box.Y0 - ctx.lineTop), ctx.x0 + r.box.X1,
                      pageY + (r.box.Y1 - ctx.lineTop)};
    // A page of a picture book shows its picture fitted to the page, a
    // small one enlarged as a large one is shrunk, not at its pixel size in
    // the corner.
    if (run.item == ctx.lonePicture && ctx.own)
        rect = FittedLonePicture(ctx, item, rect);
    if (item.type == EPKItemType::kPicture) {
        auto object = std::make_unique<EPKImageObject>();
        object->objectId = m_book.package->NextSequenceId();
        object->x = PxToMm(rect.left);
        object->y = PxToMm(rect.top);
        object->width = PxToMm(rect.right - rect.left);
        object->height = PxToMm(rect.bottom - rect.top);
        object->image = run.image;
        object->item = run.item;
        m_book.host->AddPageObject(ctx.page, m_currentChapter, std::move(object));
        m_textObject = nullptr;
        return true;
    }
    if (item.type == EPKItemType::kSvgPicture) {
        m_book.host->PlaceImage(ctx.page, m_currentChapter, dynamic_cast<const EPKSvgPicture*>(item.data.get()), rect);
        m_textObject = nullptr;
        return true;
    }
    return false;
}

// Gathers following glyphs of one run into one text object, adding an x and y pair to its origins
// for each. The first glyph creates the object with the rest of the run's text.
void CEPKLayout::PlaceTextGlyph(const EPKPageContext& ctx, const EPKRunRecord& run, const StreamOutputItem& r,
                                double pageY)
{
    const int inRun = r.nTextPosition - run.first;
    const double gx = PxToMm(ctx.x0 + r.x);
    double y = pageY + (r.y - ctx.lineTop);
    // A line break kept at the page's bottom (its line stopped there) sits
    // on the bottom edge rather than below it.
    if (CGlyphLineWalk::ShowsNothing(r) && ctx.contentHeight >= 1)
        y = std::min(y, ctx.marginTop + ctx.contentHeight);
    const double gy = PxToMm(y);
    // A hyphen the line breaking put in, not one of the text.
    const bool inserted = r.nChar == L'-' && (inRun < 0 || inRun >= run.length || run.text[inRun] != L'-');
    // The glyph joins the open object only when it is the next character of the same run on the
    // same page and the object still expects more.
    if (!inserted && m_textObject != nullptr && m_textRun == &run && m_textNext == r.nTextPosition &&
        m_textPage == ctx.page && m_textObject->placed < m_textObject->total) {
        m_textObject->origins.push_back(gx);
        m_textObject->origins.push_back(gy);
        m_textObject->placed += 1;
        m_textNext += 1;
        return;
    }
    auto object = std::make_unique<EPKTextObject>();
    object->objectId = m_book.package->NextSequenceId();
    object->color = run.color;
    object->fontId = run.fontId;
    object->fontSize = run.fontSize;
    object->origins = {gx, gy};
    object->placed = 1;
    // An inserted hyphen has no character in the run, so it gets an object of its own, without an
    // item. The next glyph then starts another object.
    if (inserted) {
        object->text = kHyphen;
        object->total = 1;
    } else {
        object->item = run.item;
        object->text = run.text + std::clamp(inRun, 0, run.length);
        // Counts the characters from here to the run's end: a run of 50 that goes on to a new page
        // at character 30 gets a second object with a total of 20.
        object->total = std::max(run.length - inRun, 1);
    }
    EPKTextObject* raw = object.get();
    const bool kept = m_book.host->AddPageObject(ctx.page, m_currentChapter, std::move(object));
    // The host owns the object now; the pointer is kept for further glyphs only when the host
    // accepted it.
    m_textObject = kept && !inserted ? raw : nullptr;
    m_textRun = &run;
    m_textNext = r.nTextPosition + 1;
    m_textPage = ctx.page;
}

// ---------------------------------------------------------------------------
// Floats

void CEPKLayout::ContinueAfterFloat(EPKPageContext& ctx, int page, double y)
{
    if (page > ctx.page) {
        ctx.page = page;
        ctx.y = y;
        TellPage(ctx);
    } else if (page == ctx.page) {
        ctx.y = std::max(ctx.y, y);
    }
}

// Called before each run is laid out while a float is open. Either the float ends and the flow
// goes on below it, or its placeholder is sized for the text that runs beside it.
void CEPKLayout::CloseFloat(EPKPageContext& ctx, bool reconcile)
{
    EPKFloatRecord& f = *ctx.floatRecord;
    // How much of the current text width the float takes up. A block that overlaps it by less than
    // two default font sizes does not wrap around it but continues below.
    const double width = f.right ? ctx.x1 - f.edge : f.edge - ctx.x0;
    const bool ended = f.page < ctx.page || (f.page == ctx.page && f.y <= ctx.y);
    if (width < 2 * m_lengths.DefaultFontSizePx() || ended || !reconcile) {
        const int page = f.page;
        const double y = f.y;
        ctx.floatRecord.reset();
        ContinueAfterFloat(ctx, page, y);
        return;
    }
    f.placeholderWidth = width;
    // The distance from the flow to the float's bottom, over page boundaries too. With pages of
    // 800, a float ending at 100 on the next page and the flow at 700, it is 800 + 100 - 700 =
    // 200, of which the 100 left on this page are used.
    double height = (f.page - ctx.page) * ctx.contentHeight + (f.y - ctx.y);
    // Text beside the float is laid out one page at a time.
    height = std::min(height, ctx.contentHeight - ctx.y);
    f.placeholderHeight = height < 1 ? 0 : height;
}

struct CEPKLayout::FloatPlan {
    int last = 0; // the element's last item
    bool right = false;
    double left = 0; // the room the float is laid out in
    double rightEdge = 0;
    double width = 0;
    double occupied = 0; // the width and the gap on the far side
};

// Finds a float's last item, its room and its width, without placing it. False means the element
// is to flow as if it did not float; each refusal comes before the context is changed, so the
// caller can simply carry on.
bool CEPKLayout::PlanFloat(EPKBlockBox* block, EPKPageContext& ctx, int index, FloatPlan& plan)
{
    const auto& items = ctx.content->items;
    const int count = static_cast<int>(items.size());
    const EPKContentItem& item = *items[static_cast<size_t>(index)];
    const CEPKStyle* style = item.style;
    if (style == nullptr || style->Box == nullptr)
        return false;
    const int side = style->Box->Float;
    if (side != kFloatLeft && side != kFloatRight)
        return false;
    // The last item is the one that closes the element. A picture is its own last item, and an
    // element that is never closed reaches to the chapter's end.
    int last = index;
    if (IsOpeningFlowItem(item.type)) {
        int depth = 0;
        for (int i = index; i < count; ++i) {
            const EPKContentItem* it = items[static_cast<size_t>(i)].get();
            if (it == nullptr)
                continue;
            if (IsOpeningFlowItem(it->type))
                ++depth;
            if (IsClosingFlowItem(it->type) && --depth == 0) {
                last = i;
                break;
            }
            last = i;
        }
    }
    double left = ctx.bodyLeft;
    double right = ctx.bodyRight;
    if (block != nullptr) {
        left = block->outerLeft;
        right = block->outerRight;
        Narrow(left, right, block->paddingLeft, 0);
        Narrow(left, right, 0, block->paddingRight);
    }
    const double available = right - left;
    double w = 0;
    if (style->Box->Width.IsSet() && style->Box->Width.Unit != EPKUnit::kAuto) {
        w = Px(style->Box->Width, available, style);
        if (w < 1 || available < w + kTolerance)
            return false;
    } else {
        // Without a stated width a float is accepted only when it holds nothing but pictures; it
        // is then as wide as the widest one.
        for (int i = index; i <= last; ++i) {
            const EPKContentItem* it = items[static_cast<size_t>(i)].get();
            if (it == nullptr || IsOpeningFlowItem(it->type) || IsClosingFlowItem(it->type))
                continue;
            if (it->type != EPKItemType::kPicture)
                return false;
            const auto* data = dynamic_cast<const EPKTextData*>(it->data.get());
            int iw = 1;
            int ih = 1;
            if (data != nullptr && data->picture)
                m_lengths.ImageBoxSize(data->picture.get(), it->style, iw, ih, available, ctx.contentHeight);
            w = std::max(w, static_cast<double>(iw));
        }
        if (w <= 0 || available <= w)
            return false;
    }
    // The far margin is the one facing the text: the left one for a float on the right.
    const bool rightSide = side == kFloatRight;
    double far = 0;
    if (style->Margin != nullptr)
        far = Px(rightSide ? style->Margin->Left : style->Margin->Right, available, style);

    // An open float on the other side ends first; one on the same side
    // narrows the new one.
    if (ctx.floatRecord && ctx.floatRecord->right != rightSide) {
        const int page = ctx.floatRecord->page;
        const double y = ctx.floatRecord->y;
        ctx.floatRecord.reset();
        ContinueAfterFloat(ctx, page, y);
    }
    if (ctx.floatRecord) {
        if (rightSide)
            right = std::min(right, ctx.floatRecord->edge);
        else
            left = std::max(left, ctx.floatRecord->edge);
        if (right - left < w)
            return false;
    }
    plan.last = last;
    plan.right = rightSide;
    plan.left = left;
    plan.rightEdge = right;
    plan.width = w;
    // The margin counts when it is wider than the least gap: a float of 200 with a margin of 4
    // occupies 210, with one of 30 it occupies 230.
    plan.occupied = std::max(w + far, w + kMinFloatGap);
    return true;
}

// Makes a context as wide as the float that starts at the flow's present page and height, with the
// same page and margins. The pending margin is carried over so that the float's own top margin
// collapses with it, and the last recorded page so that a page's start is not recorded again.
EPKPageContext CEPKLayout::NewFloatContext(const EPKPageContext& ctx, const FloatPlan& plan) const
{
    EPKPageContext fc;
    fc.page = ctx.page;
    fc.y = ctx.y;
    fc.content = ctx.content;
    fc.marginTop = ctx.marginTop;
    fc.marginBottom = ctx.marginBottom;
    fc.marginLeft = ctx.marginLeft;
    fc.marginRight = ctx.marginRight;
    fc.pageLeft = ctx.pageLeft;
    fc.pageTop = ctx.pageTop;
    fc.pageRight = ctx.pageRight;
    fc.pageBottom = ctx.pageBottom;
    fc.contentHeight = ctx.contentHeight;
    fc.bodyLeft = plan.right ? plan.rightEdge - plan.width : plan.left;
    fc.bodyRight = plan.right ? plan.rightEdge : plan.left + plan.width;
    fc.x0 = fc.bodyLeft;
    fc.x1 = fc.bodyRight;
    fc.collapsed = ctx.collapsed;
    fc.own = false;
    fc.spanFloat = true;
    fc.lastRecordedPage = ctx.lastRecordedPage;
    return fc;
}

// Called once the float's contents are placed. It notes the float's bottom and inner edge and
// leaves ctx.y where the float began, so that the following text runs beside it.
void CEPKLayout::OpenFloat(EPKPageContext& ctx, const EPKPageContext& fc, const FloatPlan& plan, const CEPKStyle* style)
{
    ctx.lastRecordedPage = std::max(ctx.lastRecordedPage, fc.lastRecordedPage);
    auto record = std::make_unique<EPKFloatRecord>();
    record->page = fc.page;
    record->y = fc.y;
    // With two floats on the same side, the lower bottom of the two counts, or text would run into
    // the longer one.
    if (ctx.floatRecord && (ctx.floatRecord->page > record->page ||
                            (ctx.floatRecord->page == record->page && ctx.floatRecord->y > record->y))) {
        record->page = ctx.floatRecord->page;
        record->y = ctx.floatRecord->y;
    }
    record->right = plan.right;
    record->edge = plan.right ? plan.rightEdge - plan.occupied : plan.left + plan.occupied;
    const double beside = plan.right ? record->edge - ctx.x0 : ctx.x1 - record->edge;
    // Room narrower than one font size holds no text, so the flow goes on below the float.
    if (beside < m_lengths.FontSizePx(style)) {
        ctx.floatRecord.reset();
        ContinueAfterFloat(ctx, record->page, record->y);
        return;
    }
    // When the float itself started on a later page, the text beside it has to start there too.
    if (fc.firstLine && fc.firstLine->set && fc.firstLine->page > ctx.page) {
        ctx.page = fc.firstLine->page;
        ctx.y = fc.firstLine->y;
        TellPage(ctx);
    }
    ctx.floatRecord = std::move(record);
}

// Floats a block or a picture. On success index is the element's last item, and the caller's loop
// steps past it.
bool CEPKLayout::FlowFloat(EPKBlockBox* block, EPKPageContext& ctx, int& index)
{
    FloatPlan plan;
    if (!PlanFloat(block, ctx, index, plan))
        return false;
    // The element's own block opens inside the float context and spans it.
    EPKPageContext fc = NewFloatContext(ctx, plan);
    // Flowing the float's contents resets the text object, so the outer one is put back
    // afterwards.
    EPKTextObject* savedObject = m_textObject;
    int i = index;
    FlowItems(nullptr, fc, i, plan.last + 1, false);
    m_textObject = savedObject;
    OpenFloat(ctx, fc, plan, ctx.content->items[static_cast<size_t>(index)]->style);
    index = plan.last;
    return true;
}

// FlowItems opens no block for a floated inline element, so its box is opened, closed and
// decorated here by hand, in the same order as there.
bool CEPKLayout::FlowInlineFloat(EPKBlockBox* block, EPKPageContext& ctx, int& index)
{
    const auto& items = ctx.content->items;
    const EPKContentItem& item = *items[static_cast<size_t>(index)];
    // A floated picture floats like a block.
    if (item.type != EPKItemType::kFloatStart)
        return FlowFloat(block, ctx, index);
    FloatPlan plan;
    if (!PlanFloat(block, ctx, index, plan))
        return false;
    EPKPageContext fc = NewFloatContext(ctx, plan);
    EPKTextObject* savedObject = m_textObject;
    // A floated inline element is a box of its own: its padding, borders and
    // background go round the whole float.
    std::unique_ptr<EPKBlockBox> box = BeginBlock(nullptr, fc, index, true);
    // FlowItems would give the full width to the first block it opens; the box made here has it
    // already, so the flag is cleared.
    fc.spanFloat = false;
    ExtendExtents(box.get(), fc, fc.bodyLeft, fc.bodyRight);
    box->decorated = IsDecorated(item.style);
    box->inheritsDecorated = box->decorated;
    fc.blocks.push_back(std::move(box));
    const EPKContentItem* closing = items[static_cast<size_t>(plan.last)].get();
    // The closing item is left out when there is one; in an element that is never closed the last
    // item is content and has to be flowed.
    const int end =
        plan.last > index && closing != nullptr && closing->type == EPKItemType::kFloatEnd ? plan.last : plan.last + 1;
    int i = index + 1;
    FlowItems(nullptr, fc, i, end, false);
    // Blocks the element left open end with it.
    if (fc.blocks.size() > 1)
        fc.blocks.resize(1);
    if (!fc.blocks.empty()) {
        EPKBlockBox& floated = *fc.blocks.back();
        EndBlock(floated, fc, true);
        NoteEndedBlock(floated, false);
        if (floated.decorated)
            BlockDecorations(floated.outerLeft, floated.outerRight, floated.startPage, floated.endPage, floated.startY,
                             floated.endY, floated.style, 0, fc);
        fc.blocks.clear();
    }
    m_textObject = savedObject;
    OpenFloat(ctx, fc, plan, item.style);
    index = plan.last;
    return true;
}
