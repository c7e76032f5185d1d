/*
 * Lays out a stream of items, pulled one at a time from the caller's callback, down a rectangle.
 * Layout gathers a run of inline items, sets it at full width or beside an active float, and then
 * places the block item that ended the run. The text and the objects each keep a bottom and a
 * spacing owed below it, and the next piece is positioned from these. m_gathered holds the reason
 * pulling stopped, and it must be read before StartGathering resets it. The output collects in the
 * enumerator's record list.
 */
#include "Engine/Layout/HTML/HTMLBlockProcessor.h"

#include <algorithm>
#include <cmath>

#include "Engine/Layout/Stream/StreamItemFeed.h"

namespace {

constexpr double kTiny = 0.0001;
// The side of the practically endless area MeasureHTML lays out in, and also the starting value of
// its smallest line start.
constexpr double kMeasureSide = 1e7;
// A stream that never ends, or one long run of items without content, ends
// the layout instead of growing without bound.
constexpr long kMaxPullsPerLayout = 1L << 22;
constexpr size_t kMaxPendingItems = 1u << 18;

// The top of a block object: below the lower of the last text and the last
// object, with the larger of the spacing owed there and its own top margin.
double SpacedTop(double base, double spacing, double top)
{
    // With a base of 100 and a top margin of 6, a spacing of 10 gives 110, a spacing of 0 gives
    // 106 and a negative spacing gives 100.
    if (std::fabs(spacing) < kTiny) {
        return base + top;
    }
    return spacing > 0 ? base + std::max(spacing, top) : base;
}

} // namespace

CHTMLBlockProcessor::CHTMLBlockProcessor(const __MP_BOX* rect) : m_rect(rect != nullptr ? *rect : __MP_BOX{}) {}

CHTMLBlockProcessor::~CHTMLBlockProcessor() { ReleaseFontEngine(); }

void CHTMLBlockProcessor::SetLayoutRect(const __MP_BOX* rect)
{
    if (rect != nullptr) {
        m_rect = *rect;
    }
}

int CHTMLBlockProcessor::LayoutHTML() { return Layout(true, false); }

int CHTMLBlockProcessor::LayoutHTMLEx(const uint8_t* freshStart, int measureOnly)
{
    // Written as negated comparisons so that a rectangle with a NaN side is turned away too.
    if (!(m_rect.Y0 < m_rect.Y1) || !(m_rect.X0 < m_rect.X1)) {
        return kComplexLayoutEmpty;
    }
    return Layout(freshStart == nullptr || *freshStart != 0, measureOnly != 0);
}

// Overwrites the layout rectangle, so SetLayoutRect must be called before a normal layout follows.
// When no text is measured, the results stay at kMeasureSide and 0. They are written whatever the
// return value is.
int CHTMLBlockProcessor::MeasureHTML(const uint8_t* freshStart, double* smallestStart, double* largestEnd)
{
    m_rect = {0, 0, kMeasureSide, kMeasureSide};
    m_smallestStart = kMeasureSide;
    m_largestEnd = 0;
    m_measuringWidth = true;
    const int result = Layout(freshStart == nullptr || *freshStart != 0, false);
    m_measuringWidth = false;
    m_complex.SetWidestLineMode(false);
    if (smallestStart != nullptr) {
        *smallestStart = m_smallestStart;
    }
    if (largestEnd != nullptr) {
        *largestEnd = m_largestEnd;
    }
    return result;
}

// Returns true when an inline item was appended. Otherwise m_gathered tells why not, and a block
// item waits in m_current. Once gathering has stopped, further calls do not reach the callback, so
// that waiting item is not overwritten.
bool CHTMLBlockProcessor::PullNext(std::vector<StreamLayoutItem>& items)
{
    if (m_gathered != Gathered::Open) {
        return false;
    }
    if (++m_pulled > kMaxPullsPerLayout || items.size() >= kMaxPendingItems) {
        m_gathered = Gathered::TooMany;
        return false;
    }
    // Only the low byte of the callback's answer counts, so 0x100 also ends the stream.
    if ((m_callback(m_userData, &m_current) & 0xFF) == 0) {
        m_gathered = Gathered::End;
        return false;
    }
    const int kind = m_current.nKind;
    bool inlineItem = kind == kItemText || kind == kItemLineBreak || IsGroupKind(kind);
    if (kind == kItemText) {
        m_largestFontSize = std::max(m_largestFontSize, FiniteOrZero(m_current.dFontSize));
    } else if (kind == kItemObject && m_current.nPlacement == kPlacementInline) {
        // A picture much taller than the text gathered with it, or wider
        // than half the area, becomes a block of its own.
        const double width = SideLength(m_current.box.X0, m_current.box.X1);
        const double height = SideLength(m_current.box.Y0, m_current.box.Y1);
        // With text of size 12 gathered so far, a picture higher than 36 is too big; in an area
        // 400 wide, so is one wider than 200. Before any text in the run only the width test
        // applies.
        const bool tooBig =
            (m_largestFontSize > 0 && height > 3 * m_largestFontSize) || width > (m_rect.X1 - m_rect.X0) / 2;
        if (tooBig) {
            m_current.nPlacement = kPlacementBlock;
        }
        inlineItem = !tooBig;
    }
    if (!inlineItem) {
        m_gathered = Gathered::BlockItem;
        return false;
    }
    items.push_back(m_current);
    return true;
}

// Pulls a single item to see whether a run begins. An empty m_pending afterwards means that a
// block item, the end of the stream or the pull limit came first.
void CHTMLBlockProcessor::StartGathering()
{
    m_pending.clear();
    m_largestFontSize = 0;
    m_gathered = Gathered::Open;
    PullNext(m_pending);
}

// Reads on to whatever ends the run, so that m_gathered and m_current are settled before Layout
// looks at them. Items added here are discarded by the next StartGathering.
void CHTMLBlockProcessor::Drain()
{
    while (PullNext(m_pending)) {
    }
}

// Resets the state of any earlier call, then alternates between runs of text and the items that
// end them. A stream that yields nothing returns kComplexLayoutNoFont.
int CHTMLBlockProcessor::Layout(bool freshStart, bool measureOnly)
{
    if (m_callback == nullptr || m_userData == nullptr) {
        return kComplexLayoutEmpty;
    }
    m_measureOnly = measureOnly;
    m_freshStart = freshStart;
    m_pending.clear();
    m_blockCopies.clear();
    m_floatActive = false;
    m_floatRect = {};
    m_textBottom = 0;
    m_textSpacing = 0;
    m_objectBottom = 0;
    m_objectSpacing = 0;
    m_pulled = 0;
    if (!m_enumerator) {
        m_enumerator = std::make_unique<CHTMLBlockLayoutEnumerator>();
    }
    m_enumerator->Clear();

    int result = kComplexLayoutNoFont;
    bool anything = false;
    for (;;) {
        StartGathering();
        if (!m_pending.empty()) {
            const int laid = m_floatActive ? LayOutBesideFloat() : LayOutBlock();
            // Only these two results stop the layout. Any other is remembered and returned if the
            // stream ends right after this run.
            if (laid == kComplexLayoutNoFont || laid == kComplexLayoutFull) {
                return laid;
            }
            Drain();
            result = laid;
            anything = true;
        }
        if (m_gathered == Gathered::TooMany) {
            return kComplexLayoutNoFont;
        }
        if (m_gathered == Gathered::End) {
            return anything ? result : kComplexLayoutNoFont;
        }
        const int kind = m_current.nKind;
        if (kind == kItemObject || kind == 3) {
            const int placed = PlaceBlockObject();
            if (placed != kComplexLayoutDone) {
                return placed;
            }
        } else if (kind != 2 && m_pulled == 1) {
            return kComplexLayoutNoFont;
        }
        result = kComplexLayoutDone;
        anything = true;
    }
}

// Applies both margins or neither, and needs a pending item. In an area from 0 to 100, margins of
// 30 and 20 give 30 to 80, while 60 and 40 leave no room and are ignored.
void CHTMLBlockProcessor::NarrowByMargins(double& left, double& right) const
{
    const StreamLayoutItem& first = m_pending.front();
    const double l = FiniteOrZero(first.margins[kMarginLeft]);
    const double r = FiniteOrZero(first.margins[kMarginRight]);
    if (l >= 0 && r >= 0 && l + r < right - left) {
        left += l;
        right -= r;
    }
}

CHTMLBlockProcessor::AreaResult CHTMLBlockProcessor::LayOutArea(double left, double right, double top, double bottom,
                                                                bool freshStart, bool firstContent, bool emergencyBreak,
                                                                bool allowOverflow, double allowance)
{
    CStreamRecordList& list = m_enumerator->List();
    PendingRegion area;
    area.left = left;
    area.top = top;
    area.width = right - left;
    area.height = bottom - top;
    area.freshStart = freshStart;
    area.emergencyBreak = emergencyBreak;
    area.firstContent = firstContent;
    area.allowOverflow = allowOverflow;
    area.allowance = allowance;
    area.measureOnly = m_measureOnly;
    if (m_measuringWidth) {
        m_complex.SetWidestLineMode(true);
    }
    // Read before the layout call, which is handed m_pending, so it is the margin of the item that
    // opened the run.
    const double bottomMargin = FiniteOrZero(m_pending.front().margins[kMarginBottom]);
    const PendingResult done = LayOutPendingItems(m_complex, m_pending, this, list, area);
    if (done.chars > 0) {
        // The descent is subtracted because it is negative below the baseline: a top of 50, a
        // baseline of 18 and a descent of -4 give 72. If no characters were set, the old bottom
        // and spacing stand.
        m_textBottom = top + m_complex.LastBaseline() - m_complex.LastDescent();
        m_textSpacing = bottomMargin;
        if (m_measuringWidth && m_complex.SmallestLineStart() < kMeasureSide) {
            m_smallestStart = std::min(m_smallestStart, m_complex.SmallestLineStart() + left);
            m_largestEnd = std::max(m_largestEnd, m_complex.WidestLine() + left);
        }
    }
    return {done.result, done.chars, done.lines};
}

int CHTMLBlockProcessor::LayOutBlock()
{
    const StreamLayoutItem& first = m_pending.front();
    // Unlike in SpacedTop, the top margin is added to the spacing. Text ending at 100 with 10
    // owed, an object ending at 90 with 30 owed and a margin of 5 give 125.
    const double top = std::max(m_textBottom + m_textSpacing, m_objectBottom + m_objectSpacing) +
                       FiniteOrZero(first.margins[kMarginTop]);
    double left = m_rect.X0;
    double right = m_rect.X1;
    NarrowByMargins(left, right);
    const bool empty = m_enumerator->List().CharCount() == 0;
    // The caller's fresh-start choice applies only until the first characters are in the list;
    // later blocks start fresh.
    return LayOutArea(left, right, top, Height(), empty ? m_freshStart : true, empty, true, false, -1.0).result;
}

// m_floatRect.Y0 is the top of the strip still free beside the float and moves down as runs fill
// it, while Y1 stays at the float's bottom. Text that does not fit in the strip continues at full
// width below.
int CHTMLBlockProcessor::LayOutBesideFloat()
{
    if (m_floatSide != 0 && m_floatSide != 1) {
        return kComplexLayoutEmpty;
    }
    const StreamLayoutItem& first = m_pending.front();
    m_floatRect.Y0 += FiniteOrZero(first.margins[kMarginTop]);
    if (m_floatRect.Y0 >= m_floatRect.Y1) {
        m_floatActive = false;
        double left = m_rect.X0;
        double right = m_rect.X1;
        NarrowByMargins(left, right);
        return LayOutArea(left, right, m_floatRect.Y0, Height(), true, false, true, false, -1.0).result;
    }
    // Side 1 puts the float on the right, so text runs from the rectangle's left to the float.
    // Side 0 puts text to the right of the float.
    double left = m_floatSide == 1 ? m_rect.X0 : m_floatRect.X1;
    double right = m_floatSide == 1 ? m_floatRect.X0 : m_rect.X1;
    NarrowByMargins(left, right);
    // No usable width is left beside the float, so the run goes below both the last text and the
    // last object, at full width.
    if (std::fabs(right - left) < kTiny || right < left) {
        m_floatActive = false;
        const double top = std::max(m_textBottom + m_textSpacing, m_objectBottom + m_objectSpacing) +
                           FiniteOrZero(first.margins[kMarginTop]);
        double fullLeft = m_rect.X0;
        double fullRight = m_rect.X1;
        NarrowByMargins(fullLeft, fullRight);
        return LayOutArea(fullLeft, fullRight, top, Height(), true, false, true, false, -1.0).result;
    }

    auto& lines = m_enumerator->List().Lines();
    // The index of the last line before this run, or -1 when there is none. That line receives the
    // number of lines set beside the float.
    const int lineBefore = static_cast<int>(lines.size()) - 1;
    // Beside the float the region ends at the float's bottom, but its last
    // line may reach below it down to the rectangle's bottom.
    const double floatBottom = m_floatRect.Y1;
    const AreaResult beside =
        LayOutArea(left, right, m_floatRect.Y0, floatBottom, true, false, false, true, Height() - floatBottom);
    auto setBesideCount = [&]() {
        if (!m_measureOnly && lineBefore >= 0 && lineBefore < static_cast<int>(lines.size())) {
            lines[static_cast<size_t>(lineBefore)].nBesideCount = beside.lines;
        }
    };
    if (beside.result == kComplexLayoutDone) {
        setBesideCount();
        // The whole run fitted, so the next one starts below it. Once that start reaches the
        // float's bottom, full width returns.
        m_floatRect.Y0 = m_textBottom + m_textSpacing;
        if (m_floatRect.Y0 >= m_floatRect.Y1) {
            m_floatActive = false;
        }
        return kComplexLayoutDone;
    }
    if (beside.result != kComplexLayoutFull && beside.result != kComplexLayoutTooBig) {
        return beside.result;
    }
    // Takes the characters already set out of m_pending so they are not laid twice. The result
    // decides whether the rest begins as a fresh start.
    const bool lineFeed = ConsumeStreamItems(m_pending, beside.chars, m_blockCopies);
    setBesideCount();
    if (m_pending.empty() && !PullNext(m_pending)) {
        return kComplexLayoutDone;
    }
    m_floatActive = false;
    // The last line beside the float may hang below it: with the float ending at 300 and the text
    // at 312, the rest starts at 312. No spacing is added, since the same run goes on.
    const double top = std::max(floatBottom, m_textBottom);
    if (!(Height() > top)) {
        return kComplexLayoutFull;
    }
    double fullLeft = m_rect.X0;
    double fullRight = m_rect.X1;
    NarrowByMargins(fullLeft, fullRight);
    return LayOutArea(fullLeft, fullRight, top, Height(), lineFeed, false, true, false, -1.0).result;
}

int CHTMLBlockProcessor::PlaceBlockObject()
{
    const StreamLayoutItem& item = m_current;
    const double w = SideLength(item.box.X0, item.box.X1);
    const double h = SideLength(item.box.Y0, item.box.Y1);
    double l = FiniteOrZero(item.margins[kMarginLeft]);
    double r = FiniteOrZero(item.margins[kMarginRight]);
    const double t = FiniteOrZero(item.margins[kMarginTop]);
    const double b = FiniteOrZero(item.margins[kMarginBottom]);
    const int alignment = item.nBlockAlignment;
    // The margin on the side the object is aligned to is dropped: the right one for alignment 1,
    // the left one for 0.
    if (alignment == 1) {
        r = 0;
    } else if (alignment == 0) {
        l = 0;
    }
    const double width = m_rect.X1 - m_rect.X0;
    const double height = m_rect.Y1 - m_rect.Y0;
    // The lower of the two bottoms counts, together with its own spacing; when they are equal, the
    // object's is used.
    const double y = m_objectBottom < m_textBottom ? SpacedTop(m_textBottom, m_textSpacing, t)
                                                   : SpacedTop(m_objectBottom, m_objectSpacing, t);
    StreamOutputItem record;
    const int placed =
        AddBlockObject(item, record, w, h, l, t, r, b, y, width, height, m_measureOnly, m_enumerator->List());
    // On failure the bottoms and the active float stay as they were.
    if (placed != kComplexLayoutDone) {
        return placed;
    }
    m_objectBottom = record.box.Y1;
    m_objectSpacing = b;
    // Each placed object ends the previous float, whether or not it starts a new one.
    m_floatActive = item.nPlacement == kPlacementFloat && (alignment == 0 || alignment == 1);
    if (m_floatActive) {
        m_floatSide = alignment;
        // Widened by the margins so that text keeps clear of the float. A box from (0, 100) to
        // (80, 180) with a right margin of 10 and top and bottom margins of 5 reserves (0, 95) to
        // (90, 185).
        m_floatRect = {record.box.X0 - l, record.box.Y0 - t, record.box.X1 + r, record.box.Y1 + b};
    }
    return kComplexLayoutDone;
}

IHTMLBlockProcessor* CreateHTMLBlockProcessor(const __MP_BOX* rect, int unit, int dpi, void* userData,
                                              ItemCallback callback, IMPFontEngine* engine)
{
    return CreateItemFedProcessor<CHTMLBlockProcessor>(rect, unit, dpi, userData, callback, engine);
}

// Meant for processors from CreateHTMLBlockProcessor, as both functions name the same concrete
// class to the shared helpers.
int DestroyHTMLBlockProcessor(IHTMLBlockProcessor* processor)
{
    return DestroyItemFedProcessor<CHTMLBlockProcessor>(processor);
}
