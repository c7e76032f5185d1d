// The copy of a laid-out reflow page's lines and the hit tests on it.
#include "Classes/Kit/Engines/VELM/VELMFlowPage.h"

#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"

#include <unicode/uchar.h>

#include <cmath>
#include <limits>

namespace {

// A tap this far left of or above a line's box still takes the line.
constexpr double kFlowLineSlack = 4;
// Text and image hits allow this much on either side.
constexpr double kFlowElemSlack = 1;

// A double of the engine's as an int, truncated; what lies outside (or is
// not a number) is clamped, so that no later sum overflows.
int FlowTrunc(double v)
{
    // NaN is the one value unequal to itself. It is caught first because fmin and fmax pass over a
    // NaN, which would come out as the upper limit instead of 0.
    if (!(v == v))
        return 0;
    // The limit is 268435456, so a start and a width that both reach it still add up to 536870912,
    // inside an int. A start of 1e12 becomes 268435456.
    constexpr double kLimit = 1 << 28;
    return static_cast<int>(std::trunc(std::fmax(-kLimit, std::fmin(kLimit, v))));
}

// Both ends count, so a point on the edge shared by two neighbours matches both, and the loops
// that use this take the first.
bool FlowContains(double from, double to, double v) { return v >= from && v <= to; }

// Whether c continues a run of the class of the tapped character.
bool FlowSameRun(uint32_t c, bool alnum)
{
    const auto ch = static_cast<int>(c);
    if (alnum)
        return CMKDocEngineBuilder::isAlphaOrNumber(ch);
    // Either punctuation test is enough to end the run, as is a letter or digit, so a run of
    // ideographs stops at a mark known to only one of the two.
    return !CMKDocEngineBuilder::isAlphaOrNumber(ch) && !u_ispunct(static_cast<UChar32>(c)) &&
           !CMKDocEngineBuilder::isPunct(ch);
}

void FlowAppend(std::u16string* text, uint32_t c)
{
    // Surrogate values and values past U+10FFFF are no characters of their own. They are dropped
    // here so that the text never receives half a pair.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return;
    if (c >= 0x10000) {
        // U+1F600 leaves 0xF600: its upper bits, 0x3D, give 0xD83D and its lower ten, 0x200, give
        // 0xDE00.
        c -= 0x10000;
        text->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        text->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        text->push_back(static_cast<char16_t>(c));
    }
}

} // namespace

CMKVELMFlowPage::CMKVELMFlowPage(int32_t pageIndex, double scale, const pf::CRect& box,
                                 const __EK_FLOWRENDERRESULT& result, IXEKStructureDoc* structDoc)
    : nRowCount(result.nRowCount), nPageIndex(pageIndex), dPageScale(scale), pageBox(box),
      m_startPara(result.posStart.nParaIndex), m_startElem(result.posStart.nElemIndex),
      m_endPara(result.posEnd.nParaIndex), m_endElem(result.posEnd.nElemIndex), pStructDoc(structDoc)
{
    // The rows are copied during construction, so the object has to be made while the structure
    // document's last layout is still this page.
    initLineInfo();
}

// The count is read before the vector is moved from, because nRowCount is declared ahead of
// arrayLineInfo; keep that order. No structure document is set, so initLineInfo does nothing and
// getPageContent returns an empty text.
CMKVELMFlowPage::CMKVELMFlowPage(std::vector<VELMLineInfo> lines)
    : nRowCount(static_cast<uint32_t>(lines.size())), arrayLineInfo(std::move(lines))
{
}

VELMLineInfo CMKVELMFlowPage::LineOf(const __EK_BOX& box, const __EK_FLOWPOSITION& start, int count,
                                     const __EK_FLOWELEMINFO* elements)
{
    VELMLineInfo line;
    if (count < 1 || elements == nullptr)
        return line;
    line.nParaIndex = start.nParaIndex;
    line.nElemIndex = start.nElemIndex;
    line.rcRow = pf::MakeRect(box.left, box.top, box.right - box.left, box.bottom - box.top);
    line.nElemCount = static_cast<uint32_t>(count);
    line.pElemInfo.resize(static_cast<size_t>(count));
    // The last element has no neighbour to end at, so the right edge of the row closes it.
    const double rowRight = line.rcRow.origin.x + line.rcRow.size.width;
    for (int j = 0; j < count; ++j) {
        const __EK_FLOWELEMINFO& record = elements[j];
        VELMFlowElemInfo& e = line.pElemInfo[static_cast<size_t>(j)];
        // A record of any other type still takes its slot, with type 0. Dropping it would shift
        // the elements behind it away from their engine positions, which are found as nElemIndex +
        // k.
        if (record.elementType == VELMFlowElemInfo::kImage) {
            e.nElemType = VELMFlowElemInfo::kImage;
            const __EK_BOX& b = record.boundary;
            e.rcBoundary = pf::MakeRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
        } else if (record.elementType == VELMFlowElemInfo::kText) {
            e.nElemType = VELMFlowElemInfo::kText;
            e.nStartX = FlowTrunc(record.startX);
            // A text's width runs to the start of the next record, whatever its type. With starts
            // 10 and 22.5 and a row ending at 40, the first gets start 10 and width 12, the second
            // start 22 and width 17. Start and width are truncated separately, so the second ends
            // at 39, not 40.
            const double next = j + 1 < count ? elements[j + 1].startX : rowRight;
            e.nWidth = FlowTrunc(next - record.startX);
        }
        e.bVisible = record.visible != 0;
        e.chText = record.character;
        e.lPageID = record.pageID;
        e.lGRefID = record.objectID;
    }
    return line;
}

// Lines are appended to those already held, so a repeated call needs clearLineInfo first, and the
// structure document must still have this page as its last layout.
void CMKVELMFlowPage::initLineInfo()
{
    if (pStructDoc == nullptr)
        return;
    // The row count comes from the engine: a line it cannot describe ends
    // the copy rather than being asked for again and again.
    for (uint32_t i = 0; i < nRowCount && i <= static_cast<uint32_t>(std::numeric_limits<int>::max()); ++i) {
        // The outputs are declared anew for each row, so a pointer already freed for one row is
        // never seen again in the next.
        __EK_BOX box{};
        __EK_FLOWPOSITION start{};
        int count = 0;
        __EK_FLOWELEMINFO* elements = nullptr;
        const int status = pStructDoc->GetLineInfo(static_cast<int>(i), &box, &start, &count, &elements);
        if (status == 0)
            arrayLineInfo.push_back(LineOf(box, start, count, elements));
        // LineOf has copied the records by now, so the engine's array can go. It is released
        // before the status ends the loop, so a failing row that still returned an array does not
        // leak it.
        if (elements != nullptr)
            pStructDoc->FreeLineInfo(elements);
        if (status != 0)
            break;
    }
}

// The text comes from the engine by the positions of the page's start and end, not from the copied
// lines, so clearing the lines does not change it.
std::u16string CMKVELMFlowPage::getPageContent() const
{
    if (pStructDoc == nullptr)
        return {};
    __EK_FLOWPOSITION from{m_startPara, m_startElem}, to{m_endPara, m_endElem};
    wchar_t* text = nullptr;
    int length = 0;
    std::u16string out;
    if (pStructDoc->GetText(&from, &to, &text, &length) == 0 && text != nullptr && length > 0)
        out = pf::FromWide(std::wstring_view(text, static_cast<size_t>(length)));
    // The buffer is released whenever there is one, even if the call failed or the length is 0.
    if (text != nullptr)
        pStructDoc->FreeText(text);
    return out;
}

int CMKVELMFlowPage::getLineIndexByPoint(pf::CPoint p) const
{
    if (arrayLineInfo.empty())
        return 0;
    for (size_t i = 0; i < arrayLineInfo.size(); ++i) {
        const pf::CRect& r = arrayLineInfo[i].rcRow;
        if (FlowContains(r.origin.x - kFlowLineSlack, r.origin.x + r.size.width, p.x) &&
            FlowContains(r.origin.y - kFlowLineSlack, r.origin.y + r.size.height, p.y))
            return static_cast<int>(i);
    }
    if (p.y < arrayLineInfo.front().rcRow.origin.y)
        return 0;
    if (p.y > arrayLineInfo.back().rcRow.origin.y)
        return static_cast<int>(arrayLineInfo.size() - 1);
    return -1;
}

int CMKVELMFlowPage::hitTestAtPoint(pf::CPoint p) const
{
    const int index = getLineIndexByPoint(p);
    // This covers both the -1 for a point between lines and the 0 that a page without lines
    // reports.
    if (index < 0 || static_cast<size_t>(index) >= arrayLineInfo.size())
        return 0;
    // Only x is compared, since choosing the line has settled y. The slack makes neighbours
    // overlap, so the earlier element wins: with texts at 10 to 22 and 22 to 39, x = 22.5 takes
    // the first.
    for (const VELMFlowElemInfo& e : arrayLineInfo[static_cast<size_t>(index)].pElemInfo) {
        if (e.nElemType == VELMFlowElemInfo::kText &&
            FlowContains(e.nStartX - kFlowElemSlack, double(e.nStartX) + e.nWidth + kFlowElemSlack, p.x))
            return VELMFlowElemInfo::kText;
        if (e.nElemType == VELMFlowElemInfo::kImage &&
            FlowContains(e.rcBoundary.origin.x - kFlowElemSlack,
                         e.rcBoundary.origin.x + e.rcBoundary.size.width + kFlowElemSlack, p.x))
            return VELMFlowElemInfo::kImage;
    }
    return 0;
}

bool CMKVELMFlowPage::getImageContent(pf::CPoint p, int32_t* pageID, int32_t* refID, pf::CRect* bound) const
{
    const int index = getLineIndexByPoint(p);
    if (index < 0 || static_cast<size_t>(index) >= arrayLineInfo.size())
        return false;
    // Texts are passed over, so this can find an image where hitTestAtPoint says text: with a text
    // at 10 to 22 and an image from 22, x = 21.5 is text there but the image here.
    for (const VELMFlowElemInfo& e : arrayLineInfo[static_cast<size_t>(index)].pElemInfo) {
        if (e.nElemType != VELMFlowElemInfo::kImage ||
            !FlowContains(e.rcBoundary.origin.x - kFlowElemSlack,
                          e.rcBoundary.origin.x + e.rcBoundary.size.width + kFlowElemSlack, p.x))
            continue;
        // Each output may be null, and none is written unless an image is found.
        if (pageID != nullptr)
            *pageID = e.lPageID;
        if (refID != nullptr)
            *refID = e.lGRefID;
        if (bound != nullptr)
            *bound = e.rcBoundary;
        return true;
    }
    return false;
}

bool CMKVELMFlowPage::getLineTextContent(int startX, int endX, int lineIndex, pf::CRect* rect,
                                         std::u16string* text) const
{
    if (lineIndex < 0 || static_cast<size_t>(lineIndex) >= arrayLineInfo.size())
        return false;
    const VELMLineInfo& line = arrayLineInfo[static_cast<size_t>(lineIndex)];
    const std::vector<VELMFlowElemInfo>& elems = line.pElemInfo;
    // The element count stands for "none found" in both indexes.
    size_t first = elems.size(), last = elems.size();
    for (size_t k = 0; k < elems.size(); ++k) {
        // The comparisons are strict, so an element that only touches a limit stays out: of
        // elements at 10 to 22, 22 to 39 and 39 to 50, the range 22 to 39 takes just the middle
        // one. The sum is 64-bit because lines handed to the constructor need not have been
        // clamped by FlowTrunc.
        if (elems[k].bVisible && (startX == -1 || int64_t(elems[k].nStartX) + elems[k].nWidth > startX)) {
            first = k;
            break;
        }
    }
    for (size_t k = elems.size(); k-- > 0;) {
        if (elems[k].bVisible && (endX == -1 || elems[k].nStartX < endX)) {
            last = k;
            break;
        }
    }
    // A range that falls into a gap crosses the indexes: with elements at 10 to 20 and 30 to 40,
    // the range 22 to 28 gives first 1 and last 0.
    if (first >= elems.size() || last >= elems.size() || last < first)
        return false;
    pf::CRect r =
        pf::MakeRect(elems[first].nStartX, line.rcRow.origin.y,
                     double(elems[last].nStartX) + elems[last].nWidth - elems[first].nStartX, line.rcRow.size.height);
    reflowToLogicalRect(&r);
    if (rect != nullptr)
        *rect = r;
    // The characters are added to what the string already holds, so a caller can gather several
    // lines in one string. Hidden elements inside the range add no character, though the rectangle
    // spans them.
    if (text != nullptr) {
        for (size_t k = first; k <= last; ++k) {
            if (elems[k].bVisible)
                FlowAppend(text, elems[k].chText);
        }
    }
    return true;
}

pf::CPoint CMKVELMFlowPage::CentreOf(const VELMLineInfo& line, const VELMFlowElemInfo& e)
{
    // The half width is an integer division: start 22 and width 17 give x = 30.
    return pf::MakePoint(e.nStartX + e.nWidth / 2, line.rcRow.origin.y + line.rcRow.size.height * 0.5);
}

VELMFlowHit CMKVELMFlowPage::HitOf(const VELMLineInfo& line, size_t k, pf::CPoint point)
{
    return {line.nParaIndex, static_cast<uint32_t>(line.nElemIndex + k), point};
}

bool CMKVELMFlowPage::getSentenceByPoint(pf::CPoint p, pf::CRect* rect, VELMFlowHit* start, VELMFlowHit* end) const
{
    const int index = getLineIndexByPoint(p);
    if (index < 0 || static_cast<size_t>(index) >= arrayLineInfo.size())
        return false;
    const VELMLineInfo& line = arrayLineInfo[static_cast<size_t>(index)];
    const std::vector<VELMFlowElemInfo>& elems = line.pElemInfo;
    size_t hit = elems.size();
    // There is no slack here, unlike in hitTestAtPoint, so a point just outside the outermost
    // elements selects nothing.
    for (size_t k = 0; k < elems.size(); ++k) {
        if (FlowContains(elems[k].nStartX, double(elems[k].nStartX) + elems[k].nWidth, p.x)) {
            hit = k;
            break;
        }
    }
    if (hit >= elems.size())
        return false;
    const VELMFlowElemInfo& e = elems[hit];
    const auto ch = static_cast<int>(e.chText);
    // The search above looked at elements of every type, so anything but text is turned away here.
    if (CMKDocEngineBuilder::isSpecial(ch) || e.nElemType != VELMFlowElemInfo::kText)
        return false;
    size_t first = hit, last = hit;
    // A punctuation mark keeps first and last on itself. Otherwise the run grows both ways: in
    // "ab,cd" a tap on b takes "ab" and stops at the comma. It never leaves the line, so a word
    // broken over two lines gives only the tapped part.
    if (!CMKDocEngineBuilder::isPunct(ch)) {
        const bool alnum = CMKDocEngineBuilder::isAlphaOrNumber(ch);
        while (first > 0 && FlowSameRun(elems[first - 1].chText, alnum))
            --first;
        while (last + 1 < elems.size() && FlowSameRun(elems[last + 1].chText, alnum))
            ++last;
    }
    const VELMFlowElemInfo& a = elems[first];
    const VELMFlowElemInfo& b = elems[last];
    const double y = line.rcRow.origin.y, h = line.rcRow.size.height;
    if (rect != nullptr)
        *rect = pf::MakeRect(a.nStartX, y, double(b.nStartX) + b.nWidth - a.nStartX, h);
    if (start != nullptr)
        *start = HitOf(line, first, CentreOf(line, a));
    // Half the width is taken off the right edge, so an odd width rounds the other way than in
    // CentreOf: start 22 and width 17 give 31, not 30.
    if (end != nullptr)
        *end = HitOf(line, last, pf::MakePoint(double(b.nStartX) + b.nWidth - b.nWidth / 2, y + h * 0.5));
    return true;
}

bool CMKVELMFlowPage::getSelectAll(VELMFlowHit* start, VELMFlowHit* end) const
{
    // The forward search stops at the first text of the page. Without one the method returns false
    // and writes neither output.
    bool found = false;
    for (const VELMLineInfo& line : arrayLineInfo) {
        for (size_t k = 0; k < line.pElemInfo.size() && !found; ++k) {
            if (line.pElemInfo[k].nElemType != VELMFlowElemInfo::kText)
                continue;
            if (start != nullptr)
                *start = HitOf(line, k, CentreOf(line, line.pElemInfo[k]));
            found = true;
        }
        if (found)
            break;
    }
    if (!found)
        return false;
    // The same search runs backwards for the end. Testing before the decrement lets the unsigned
    // index stop at 0 without wrapping.
    for (size_t i = arrayLineInfo.size(); i-- > 0;) {
        const VELMLineInfo& line = arrayLineInfo[i];
        for (size_t k = line.pElemInfo.size(); k-- > 0;) {
            if (line.pElemInfo[k].nElemType != VELMFlowElemInfo::kText)
                continue;
            if (end != nullptr)
                *end = HitOf(line, k, CentreOf(line, line.pElemInfo[k]));
            return true;
        }
    }
    return false;
}

bool CMKVELMFlowPage::getLastElem(VELMFlowHit* last) const
{
    for (size_t i = arrayLineInfo.size(); i-- > 0;) {
        const VELMLineInfo& line = arrayLineInfo[i];
        for (size_t k = line.pElemInfo.size(); k-- > 0;) {
            const VELMFlowElemInfo& e = line.pElemInfo[k];
            if (e.nElemType != VELMFlowElemInfo::kText)
                continue;
            // The top of the row is truncated before half the height is added, unlike in CentreOf:
            // a top of 100.7 and a height of 20 give y = 110, not 110.7.
            if (last != nullptr)
                *last = HitOf(line, k,
                              pf::MakePoint(e.nStartX + e.nWidth / 2,
                                            std::trunc(line.rcRow.origin.y) + line.rcRow.size.height * 0.5));
            return true;
        }
    }
    return false;
}

bool CMKVELMFlowPage::getPosbyParaIndexElemIndex(uint32_t paraIndex, uint32_t elemIndex, pf::CRect* rect) const
{
    for (const VELMLineInfo& line : arrayLineInfo) {
        // The copied elements decide the range, not the engine's count: a
        // stored position past a line's end never indexes it.
        if (line.nParaIndex != paraIndex || elemIndex < line.nElemIndex ||
            uint64_t(elemIndex) - line.nElemIndex >= line.pElemInfo.size())
            continue;
        // A paragraph can fill several lines, each starting at its own element: in a line that
        // starts at element 40 and holds 12, position 45 is index 5, while 52 is left to a later
        // line. The tests above rule out a start beyond elemIndex, so the subtraction cannot wrap.
        const VELMFlowElemInfo& e = line.pElemInfo[elemIndex - line.nElemIndex];
        if (rect != nullptr)
            *rect = pf::MakeRect(e.nStartX, line.rcRow.origin.y, e.nWidth, line.rcRow.size.height);
        return true;
    }
    return false;
}
