/*
 * Pulls styled items from the callback and turns them into positioned records, working down the
 * area. LayoutStreamEx resets the state, then loops: StartGathering takes one item, and an inline
 * one opens a run that the inner complex processor extends through PullNext while it lays out. An
 * object that ends a run waits in m_current for PlaceBlockObject. The text and object bottoms,
 * each with the spacing owed below it, decide where the next piece starts, and a floating object
 * draws the next run beside it.
 */
#include "Engine/Layout/Stream/StreamBlockProcessor.h"

#include <algorithm>
#include <cmath>

#include "Engine/Layout/Stream/StreamItemFeed.h"

namespace {

constexpr double kStreamTiny = 0.0001;
// A stream that never ends, or one long run of items without content, ends
// the layout instead of growing without bound.
constexpr long kStreamMaxPullsPerLayout = 1L << 22;
constexpr size_t kStreamMaxPendingItems = 1u << 18;

// Keeps only the size, with the origin at 0,0: X0 = 50 and X1 = 10 give a width of 40. Null gives
// an empty box, for which LayoutStreamEx returns the empty result.
__MP_BOX StreamSizeBox(const __MP_BOX* rect)
{
    if (rect == nullptr) {
        return {};
    }
    return {0, 0, std::fabs(rect->X1 - rect->X0), std::fabs(rect->Y1 - rect->Y0)};
}

bool IsInline(const StreamLayoutItem& item)
{
    switch (item.nKind) {
    case kItemText:
    case kItemLineBreak:
    case kItemRuby:
    case kItemUpright:
    case kItemEmbedded:
        return true;
    case kItemObject:
        return item.nPlacement == kPlacementInline;
    default:
        return false;
    }
}

} // namespace

// m_outer can copy m_work because the class declares m_work first, and members are initialised in
// that order.
CStreamBlockProcessor::CStreamBlockProcessor(const __MP_BOX* rect) : m_work(StreamSizeBox(rect)), m_outer(m_work) {}

CStreamBlockProcessor::~CStreamBlockProcessor() = default;

void CStreamBlockProcessor::SetLayoutRect(const __MP_BOX* rect)
{
    if (rect == nullptr) {
        return;
    }
    m_outer = StreamSizeBox(rect);
    m_work = m_outer;
}

void CStreamBlockProcessor::SetWritingMode(int mode)
{
    m_writingMode = mode;
    m_complex.SetWritingMode(mode);
}

int CStreamBlockProcessor::LayoutStream()
{
    const bool fresh = true;
    return LayoutStreamEx(&fresh, false);
}

// Hands the complex processor one more inline item during layout. Once m_gathered leaves Open the
// callback is not asked again until StartGathering, so a block item in m_current is not
// overwritten before it is placed.
bool CStreamBlockProcessor::PullNext(std::vector<StreamLayoutItem>& items)
{
    if (m_gathered != Gathered::Open) {
        return false;
    }
    if (++m_pulled > kStreamMaxPullsPerLayout || items.size() >= kStreamMaxPendingItems) {
        m_gathered = Gathered::TooMany;
        return false;
    }
    // Only the low byte of the callback's answer counts, so a return of 0x100 ends the stream.
    if ((m_callback(m_userData, &m_current) & 0xFF) == 0) {
        m_gathered = Gathered::End;
        return false;
    }
    if (!IsInline(m_current)) {
        m_gathered = Gathered::BlockItem;
        return false;
    }
    items.push_back(m_current);
    return true;
}

void CStreamBlockProcessor::StartGathering()
{
    m_pending.clear();
    m_gathered = Gathered::Open;
    PullNext(m_pending);
}

void CStreamBlockProcessor::Drain()
{
    while (PullNext(m_pending)) {
    }
}

int CStreamBlockProcessor::LayoutStreamEx(const bool* freshStart, bool measureOnly)
{
    if (m_callback == nullptr || m_userData == nullptr) {
        return kComplexLayoutEmpty;
    }
    m_measureOnly = measureOnly;
    m_freshStart = freshStart == nullptr || *freshStart;
    m_pending.clear();
    m_blockCopies.clear();
    m_floatActive = false;
    m_floatLine = -1;
    // A spacing of -1 means no gap is owed, so the first piece starts at 0 whatever spacing it
    // asks for.
    m_textBottom = 0;
    m_textSpacing = -1.0;
    m_objectBottom = 0;
    m_objectSpacing = -1.0;
    m_pulled = 0;
    if (!m_enumerator) {
        m_enumerator = std::make_unique<CStreamBlockLayoutEnumerator>();
    }
    m_enumerator->Clear();
    if (m_writingMode == 0) {
        m_work = m_outer;
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        m_enumerator->List().SetMatrix(identity);
    } else {
        // Lines run down the page here, so the working box swaps its sides. A 300 by 400 area
        // becomes 400 by 300, and the matrix sends the point 10,20 to x = 300 - 20 = 280, y = 10.
        m_work = {0, 0, m_outer.Y1, m_outer.X1};
        const double turn[6] = {0, 1, -1, 0, m_outer.X1, 0};
        m_enumerator->List().SetMatrix(turn);
    }
    // Written as negations so that a NaN size is refused too.
    if (!(m_work.X1 > 0) || !(m_work.Y1 > 0)) {
        return kComplexLayoutEmpty;
    }

    int result = kComplexLayoutNoFont;
    bool firstPass = true;
    for (;;) {
        StartGathering();
        if (!m_pending.empty()) {
            const int laid = m_floatActive ? LayOutBesideFloat() : LayOutGroup();
            if (laid == kComplexLayoutNoFont || laid == kComplexLayoutFull) {
                return laid;
            }
            // Layout can return with the run still open; pulling the rest finds what ended it,
            // which the checks below need.
            Drain();
            result = laid;
        } else {
            // A stream that ends before giving any item reports no font; after a block item an
            // empty run is normal and counts as done.
            result = firstPass ? kComplexLayoutNoFont : kComplexLayoutDone;
        }
        if (m_gathered == Gathered::TooMany) {
            return kComplexLayoutNoFont;
        }
        if (m_gathered == Gathered::End) {
            return result;
        }
        // Other block kinds place nothing and only split the text into separate runs.
        if (m_current.nKind == kItemObject || m_current.nKind == 3) {
            const int placed = PlaceBlockObject();
            if (placed != kComplexLayoutDone) {
                return placed;
            }
        }
        result = kComplexLayoutDone;
        firstPass = false;
    }
}

// Starts below whichever reaches lower, text or object, and collapses the two spacings into the
// larger: text ending at 100 with 6 owed, before a piece asking for 10, gives 110, not 116. A
// negative owed spacing adds no gap.
double CStreamBlockProcessor::SpacingStart(double spacing) const
{
    if (m_textBottom > m_objectBottom) {
        if (std::fabs(m_textSpacing) < kStreamTiny) {
            return m_textBottom + spacing;
        }
        return m_textSpacing > 0 ? m_textBottom + std::max(m_textSpacing, spacing) : m_textBottom;
    }
    return SpacingFromObject(spacing);
}

double CStreamBlockProcessor::SpacingFromObject(double spacing) const
{
    if (std::fabs(m_objectSpacing) < kStreamTiny) {
        return m_objectBottom + spacing;
    }
    return m_objectSpacing > 0 ? m_objectBottom + std::max(m_objectSpacing, spacing) : m_objectBottom;
}

CStreamBlockProcessor::RegionResult CStreamBlockProcessor::LayOutRegion(const __MP_BOX& region, bool freshStart,
                                                                        bool emergencyBreak, bool firstContent,
                                                                        bool allowOverflow, double allowance)
{
    PendingRegion area;
    area.left = region.X0;
    area.top = region.Y0;
    area.width = region.X1 - region.X0;
    area.height = region.Y1 - region.Y0;
    area.freshStart = freshStart;
    area.emergencyBreak = emergencyBreak;
    area.firstContent = firstContent;
    area.allowOverflow = allowOverflow;
    area.allowance = allowance;
    area.measureOnly = m_measureOnly;
    // Passing this lets layout append to m_pending as it goes, which can move its items, so
    // references into it must not be used afterwards.
    const PendingResult done = LayOutPendingItems(m_complex, m_pending, this, m_enumerator->List(), area);
    RegionResult out{done.result, done.chars, done.lines};
    // Placing nothing leaves the earlier bottom standing. The descent is signed, negative below
    // the baseline: region top 100, baseline 40 and descent -3 give 143. A run cut short owes -1,
    // as its text goes on.
    if (done.chars > 0) {
        m_textBottom = region.Y0 + m_complex.LastBaseline() - m_complex.LastDescent();
        m_textSpacing =
            done.result == kComplexLayoutDone ? m_complex.LastNaturalHeight() * m_complex.LastParaSpacing() : -1.0;
    }
    return out;
}

int CStreamBlockProcessor::LayOutGroup()
{
    const StreamLayoutItem& first = m_pending.front();
    const double y = SpacingStart(FiniteOrZero(first.dFontSize) * FiniteOrZero(first.dBlockParaSpacing));
    const bool empty = m_enumerator->List().CharCount() == 0;
    const __MP_BOX region{0, y, m_work.X1, m_work.Y1};
    // The caller's fresh start applies only while the area is empty; a run after an earlier piece
    // begins fresh.
    return LayOutRegion(region, empty ? m_freshStart : true, true, empty, false, -1.0).result;
}

void CStreamBlockProcessor::SetBesideCount(int lines)
{
    auto& records = m_enumerator->List().Lines();
    if (!m_measureOnly && m_floatLine >= 0 && m_floatLine < static_cast<int>(records.size())) {
        records[static_cast<size_t>(m_floatLine)].nBesideCount = lines;
    }
}

int CStreamBlockProcessor::LayOutBesideFloat()
{
    if (m_floatSide != 0 && m_floatSide != 1) {
        return kComplexLayoutEmpty;
    }
    const StreamLayoutItem& first = m_pending.front();
    const double spacing = FiniteOrZero(first.dFontSize) * FiniteOrZero(first.dBlockParaSpacing);
    // A float on side 1 leaves the room to its left, otherwise the room to its right: in a 400
    // wide area with a left float reaching to 120, text gets 120 to 400.
    __MP_BOX region = m_floatSide == 1 ? __MP_BOX{0, m_floatRect.Y0, m_floatRect.X0, m_floatRect.Y1}
                                       : __MP_BOX{m_floatRect.X1, m_floatRect.Y0, m_work.X1, m_floatRect.Y1};
    if (std::fabs(region.X1 - region.X0) < kStreamTiny || region.X1 < region.X0) {
        m_floatActive = false;
        const double y = SpacingFromObject(spacing);
        return LayOutRegion({0, y, m_work.X1, m_work.Y1}, true, true, false, false, -1.0).result;
    }
    // Overflow is allowed here, so LayOutPendingItems reports too big unchanged instead of as
    // full; both lead on to the full-width area below.
    const RegionResult beside = LayOutRegion(region, true, false, false, true, m_work.Y1 - m_floatRect.Y1);
    m_floatActive = false;
    if (beside.result == kComplexLayoutDone) {
        SetBesideCount(beside.lines);
        return kComplexLayoutDone;
    }
    if (beside.result != kComplexLayoutFull && beside.result != kComplexLayoutTooBig) {
        return beside.result;
    }
    const double lastNatural = m_complex.LastNaturalHeight();
    const double lastExtent = m_complex.LastAscent() - m_complex.LastDescent();
    const bool lineFeed = ConsumeStreamItems(m_pending, beside.chars, m_blockCopies);
    SetBesideCount(beside.lines);
    if (m_pending.empty() && !PullNext(m_pending)) {
        return kComplexLayoutDone;
    }
    double y = 0;
    // The run was cut between lines, so the gap is line spacing, not paragraph spacing: font size
    // 10 with spacing 1.5 adds 5. Spacing near 1, or not positive, uses the natural height less
    // the ascent and descent.
    if (beside.result == kComplexLayoutFull && beside.chars > 0) {
        const double lineSpacing = FiniteOrZero(m_pending.front().dBlockLineSpacing);
        if (std::fabs(lineSpacing - 1) < kStreamTiny || !(lineSpacing > 0)) {
            y = m_textBottom + (lastNatural - lastExtent);
        } else {
            y = m_textBottom + FiniteOrZero(m_pending.front().dFontSize) * (lineSpacing - 1);
        }
    } else {
        y = SpacingStart(FiniteOrZero(m_pending.front().dFontSize) * FiniteOrZero(m_pending.front().dBlockParaSpacing));
    }
    if (y >= m_work.Y1) {
        return kComplexLayoutFull;
    }
    return LayOutRegion({0, y, m_work.X1, m_work.Y1}, lineFeed, true, false, false, -1.0).result;
}

int CStreamBlockProcessor::PlaceBlockObject()
{
    const StreamLayoutItem& item = m_current;
    double w = SideLength(item.box.X0, item.box.X1);
    double h = SideLength(item.box.Y0, item.box.Y1);
    double l = FiniteOrZero(item.margins[kMarginLeft]);
    double r = FiniteOrZero(item.margins[kMarginRight]);
    double t = FiniteOrZero(item.margins[kMarginTop]);
    double b = FiniteOrZero(item.margins[kMarginBottom]);
    StreamOutputItem record;
    if (m_writingMode != 0) {
        // The margins turn with the area. Lines stack from the page's right edge, so right becomes
        // top, bottom becomes right, left becomes bottom and top becomes left.
        std::swap(w, h);
        const double oldLeft = l;
        const double oldRight = r;
        const double oldTop = t;
        const double oldBottom = b;
        t = oldRight;
        r = oldBottom;
        b = oldLeft;
        l = oldTop;
        record.nExtraQuarterTurns = 3;
    }
    const int alignment = item.nBlockAlignment;
    // An object set to one side touches that edge, its margin there dropped. This follows the
    // turn, since l and r must already run along the line.
    if (alignment == 0) {
        l = 0;
    } else if (alignment == 1) {
        r = 0;
    }
    const double width = m_work.X1;
    const double height = m_work.Y1;
    CStreamRecordList& list = m_enumerator->List();
    const double y = SpacingStart(t);
    const int placed = AddBlockObject(item, record, w, h, l, t, r, b, y, width, height, m_measureOnly, list);
    if (placed != kComplexLayoutDone) {
        return placed;
    }
    m_floatLine = m_measureOnly ? -1 : list.LineCount() - 1;
    // The box bottom leaves out the margin, which is kept as owed spacing so that it can collapse
    // with what follows.
    m_objectBottom = record.box.Y1;
    m_objectSpacing = b;
    m_floatActive = item.nPlacement == kPlacementFloat && (alignment == 0 || alignment == 1);
    if (m_floatActive) {
        m_floatSide = alignment;
        m_floatRect = {record.box.X0 - l, record.box.Y0 - t, record.box.X1 + r, record.box.Y1 + b};
    }
    return kComplexLayoutDone;
}

IStreamBlockProcessor* CreateStreamBlockProcessor(const __MP_BOX* rect, int unit, int dpi, void* userData,
                                                  ItemCallback callback, IMPFontEngine* engine)
{
    return CreateItemFedProcessor<CStreamBlockProcessor>(rect, unit, dpi, userData, callback, engine);
}

int DestroyStreamBlockProcessor(IStreamBlockProcessor* processor)
{
    return DestroyItemFedProcessor<CStreamBlockProcessor>(processor);
}
