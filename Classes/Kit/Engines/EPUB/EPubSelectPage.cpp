/*
 * Turns presses and drags on a displayed EPUB page into selected text with its rectangles. Each
 * public selection holds the page for its own duration, works out one scale between view and page,
 * maps the view points into page units and lets getTextInfo ask the page's distiller for the text
 * between two points. A word press does more: it identifies the character under the point, gathers
 * the cells of the lines at that height and widens the hit to a run of like characters. Results go
 * back in view units, and a null result means that nothing could be selected.
 */
#include "Classes/Kit/Engines/EPUB/EPubSelectPage.h"

#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Engines/PDF/WordClass.h"
#include "Classes/Kit/Engines/VELM/VELMPageLines.h"
#include "Engine/EPUB/EPUBEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// These options are all plain int, so swapping two of them in the GetTextInfo call would compile
// without a complaint.
constexpr int kEPubSelectMode = 1;
constexpr int kEPubSelectLineBreaks = 0;
constexpr int kEPubSelectMergeBoxes = 1;
constexpr int kEPubSelectComposites = 1;
constexpr int kEPubPositionOption = 1;
// How far beside a character's cell a press still counts as on it.
constexpr double kEPubCellSlack = 1.5;

// A page of the chapter, with its distiller, given back to the chapter when
// the hold ends. Pages count from 1: the chapter's count from its end is
// not for callers that hand in a page number.
class EPubSelectPageHold {
public:
    // Any step may fail and leave the later members null. A distiller therefore implies a page and
    // a chapter, which is why callers test only distiller() before they use page().
    EPubSelectPageHold(IEPKBook* book, int32_t chapterNumber, int32_t number)
    {
        m_chapter = book != nullptr ? book->GetChapter(chapterNumber) : nullptr;
        if (m_chapter == nullptr || number < 1)
            return;
        EPKPageInfo info;
        m_page = m_chapter->GetPage(number, &info);
        if (m_page != nullptr)
            m_distiller = static_cast<IXEKPageDistiller*>(m_page->QueryInterface(IXEKPageDistiller::kInterfaceId));
    }
    ~EPubSelectPageHold()
    {
        // The distiller comes from the page and is used only while the page is held, so nothing
        // taken from it may be kept past this point without copying.
        if (m_page != nullptr)
            m_chapter->ReleasePage(m_page);
    }
    // A copy would give the same page back twice.
    EPubSelectPageHold(const EPubSelectPageHold&) = delete;
    EPubSelectPageHold& operator=(const EPubSelectPageHold&) = delete;

    IXEKPage* page() const { return m_page; }
    IXEKPageDistiller* distiller() const { return m_distiller; }

private:
    IEPKChapter* m_chapter = nullptr;
    IXEKPage* m_page = nullptr;
    IXEKPageDistiller* m_distiller = nullptr;
};

// Page units per view point: the smaller of the two ratios, none for an
// empty or unmeasurable rectangle.
std::optional<float> EPubViewScale(const pf::CRect& pageRect, const pf::CRect& viewRect)
{
    // Written as !(x > 0) so that NaN is refused along with zero and negative sizes. A page of 600
    // by 800 in a view of 300 by 200 has the ratios 2 and 4, and the smaller one, 2, is used.
    if (!(pageRect.size.width > 0) || !(pageRect.size.height > 0) || !(viewRect.size.width > 0) ||
        !(viewRect.size.height > 0))
        return std::nullopt;
    const float s = std::min(pageRect.size.width / viewRect.size.width, pageRect.size.height / viewRect.size.height);
    if (!std::isfinite(s) || !(s > 0))
        return std::nullopt;
    return s;
}

// View points count from the page's top left corner, so the view rectangle's origin is not needed.
// With a page origin of (10, 20) and a scale of 2, the point (50, 100) becomes (110, 220).
__EK_POS EPubPagePoint(const pf::CRect& pageRect, float s, pf::CPoint p)
{
    return {pageRect.origin.x + static_cast<double>(p.x) * s, pageRect.origin.y + static_cast<double>(p.y) * s};
}

// Undoes EPubPagePoint: (110, 220) less the origin (10, 20), divided by 2, is (50, 100) again.
pf::CPoint EPubViewPoint(const pf::CRect& pageRect, float s, const __EK_POS& p)
{
    return pf::MakePoint((p.x - pageRect.origin.x) / s, (p.y - pageRect.origin.y) / s);
}

void EPubPutPoints(const pf::CRect& pageRect, float s, const __EK_POS& a, const __EK_POS& b, pf::CPoint* start,
                   pf::CPoint* end)
{
    if (start != nullptr)
        *start = EPubViewPoint(pageRect, s, a);
    if (end != nullptr)
        *end = EPubViewPoint(pageRect, s, b);
}

// EPubLineCells reads a character and a right edge for each index below length, so all three
// conditions have to hold first.
bool EPubLineHasText(const XEKTextLine& line)
{
    return line.length > 0 && line.text != nullptr && line.rightEdges != nullptr;
}

// What a press found under a point: the character there when its object
// holds text (the object's line and character indexes checked against its
// lines; an index past the line's end is held at its last character).
enum class EPubHit { kNone, kUnknownCharacter, kCharacter };

// h is written only for kCharacter. Lines that cannot be read give kUnknownCharacter, which lets
// the caller go on, whereas an object in another state, a line that is not found or one without
// text gives kNone and ends the selection.
EPubHit EPubHitCharacter(IXEKPage* page, const __EK_GREFELEMPOS& pos, uint32_t* h)
{
    if (page->GetObjectState(pos.objectId) != 0)
        return EPubHit::kNone;
    const CMKVELMPageLines own(page, pos.objectId);
    if (!own.ok())
        return EPubHit::kUnknownCharacter;
    for (uint32_t n = 0; n < own.lineCount(); ++n) {
        const XEKTextLine& line = own.line(n);
        if (line.objectId != pos.objectId || line.lineIndex != pos.runIndex)
            continue;
        if (line.length < 1 || line.text == nullptr)
            return EPubHit::kNone;
        // A length of at least 1 was checked above, so this cannot wrap around. In a line of 5
        // characters an index of 9 is held at 4.
        const uint32_t last = static_cast<uint32_t>(line.length) - 1;
        *h = static_cast<uint32_t>(line.text[std::min(pos.charIndex, last)]);
        return EPubHit::kCharacter;
    }
    return EPubHit::kNone;
}

// The character cells of the lines whose box spans the height y, in line
// order: each cell runs from the previous character's right edge (the
// line's origin for the first) to its own.
std::vector<FixedTextInfo> EPubLineCells(const CMKVELMPageLines& lines, double y)
{
    std::vector<FixedTextInfo> cells;
    for (uint32_t n = 0; n < lines.lineCount(); ++n) {
        const XEKTextLine& line = lines.line(n);
        // The bounds are strict, so a press exactly on a line's top or bottom edge does not belong
        // to it. Lines side by side at the same height all add their cells to the one list.
        if (!EPubLineHasText(line) || !(line.box[1] < y && y < line.box[3]))
            continue;
        for (int32_t i = 0; i < line.length; ++i) {
            FixedTextInfo cell;
            cell.wChar = static_cast<uint32_t>(line.text[i]);
            // With a line starting at 4 and right edges of 10 and 18, the cells are 4 to 10 and 10
            // to 18, without gaps between them.
            cell.dLeft = i == 0 ? line.box[0] : line.rightEdges[i - 1];
            cell.dRight = line.rightEdges[i];
            cell.dTop = line.box[1];
            cell.dBottom = line.box[3];
            cells.push_back(cell);
        }
    }
    return cells;
}

// The last cell the press lies on, 0 when none.
size_t EPubHitCell(const std::vector<FixedTextInfo>& cells, double x)
{
    // The slack makes neighbouring cells overlap, and the later one wins: with cells 4 to 10 and
    // 10 to 18, a press at 9 lies within 2.5 to 11.5 and also within 8.5 to 19.5, so the second is
    // taken. A result of 0 may also mean no hit, and the list must not be empty when it is used as
    // an index.
    size_t k = 0;
    for (size_t n = 0; n < cells.size(); ++n)
        if (cells[n].dLeft - kEPubCellSlack < x && x < cells[n].dRight + kEPubCellSlack)
            k = n;
    return k;
}

// The middle of a cell lies clear of the edge it shares with its neighbour, so a range between two
// centres does not start or end on a boundary.
__EK_POS EPubCellCentre(const FixedTextInfo& cell)
{
    return {(cell.dLeft + cell.dRight) / 2, (cell.dTop + cell.dBottom) / 2};
}

} // namespace

// Expects start and end in page units and gives rectangles in view units. Boxes and text are
// copied into the result while the caller still holds the page. When the distiller succeeds
// without any text, the object is still returned, with its content left unset.
std::shared_ptr<CMKPageTextObject> CMKEPubSelectPage::getTextInfo(IXEKPageDistiller* distiller,
                                                                  const pf::CRect& pageRect, float scale,
                                                                  const __EK_POS& start, const __EK_POS& end)
{
    if (distiller == nullptr || !std::isfinite(scale) || !(scale > 0))
        return nullptr;
    const XEKTextBox* boxes = nullptr;
    int count = 0;
    const wchar_t* text = nullptr;
    int length = 0;
    if (distiller->GetTextInfo(start, end, kEPubSelectMode, &boxes, &count, &text, &length, kEPubSelectLineBreaks,
                               kEPubSelectMergeBoxes, kEPubSelectComposites) != 0)
        return nullptr;
    auto result = std::make_shared<CMKPageTextObject>();
    auto rects = std::make_shared<std::vector<pf::CRect>>();
    for (int i = 0; boxes != nullptr && i < count; ++i) {
        const XEKTextBox& b = boxes[i];
        rects->push_back(pf::MakeRect((b.left - pageRect.origin.x) / scale, (b.top - pageRect.origin.y) / scale,
                                      (b.right - b.left) / scale, (b.bottom - b.top) / scale));
    }
    result->setTextRectArray(std::move(rects));
    if (text != nullptr && length > 0)
        result->setStrContent(std::make_shared<std::u16string>(pf::FromWide(std::wstring_view(text, length))));
    return result;
}

// Returns null unless the point hits text. A special character selects nothing, a punctuation mark
// selects itself, and any other character is widened to its word among the cells at that height.
std::shared_ptr<CMKPageTextObject> CMKEPubSelectPage::getWordByPointFixed(int32_t page, const pf::CRect& pageRect,
                                                                          const pf::CRect& viewRect, pf::CPoint point,
                                                                          pf::CPoint* start, pf::CPoint* end)
{
    const EPubSelectPageHold hold(_erkBook, nChapter, page);
    const std::optional<float> s = EPubViewScale(pageRect, viewRect);
    IXEKPageDistiller* distiller = hold.distiller();
    if (distiller == nullptr || !s)
        return nullptr;
    const __EK_POS P = EPubPagePoint(pageRect, *s, point);
    if (!std::isfinite(P.x) || !std::isfinite(P.y))
        return nullptr;
    __EK_GREFELEMPOS hitPos, unused;
    // Both ends of the range are the same point, so the first position is the character pressed
    // and the second is not needed.
    if (distiller->HitTestText(P.x, P.y) != 1 ||
        distiller->GetTextPositions(P, P, &hitPos, &unused, kEPubPositionOption) != 0)
        return nullptr;
    // Without a known character the word is gathered as a run of
    // non-alphanumeric, non-punctuation characters.
    uint32_t h = 0;
    const EPubHit hit = EPubHitCharacter(hold.page(), hitPos, &h);
    if (hit == EPubHit::kNone)
        return nullptr;
    if (hit == EPubHit::kCharacter) {
        // The classifiers take an int, so a value too large for one is passed as -1 instead of
        // being wrapped by the cast.
        const int hc = h <= 0x7FFFFFFF ? static_cast<int>(h) : -1;
        if (CMKDocEngineBuilder::isSpecial(hc))
            return nullptr;
        if (CMKDocEngineBuilder::isPunct(hc)) {
            // The pressed point serves as both ends, so the range does not reach out to
            // neighbouring characters.
            EPubPutPoints(pageRect, *s, P, P, start, end);
            return getTextInfo(distiller, pageRect, *s, P, P);
        }
    }
    const CMKVELMPageLines lines(hold.page(), 0);
    if (!lines.ok())
        return nullptr;
    const std::vector<FixedTextInfo> cells = EPubLineCells(lines, P.y);
    if (cells.empty())
        return nullptr;
    size_t first = 0, last = 0;
    // Indexes a cell by the hit, which is why the empty list was turned away above. When the
    // character is unknown, h is still 0 here.
    CMKWordClassBounds(cells, EPubHitCell(cells, P.x), h, &first, &last);
    const __EK_POS from = EPubCellCentre(cells[first]);
    const __EK_POS to = EPubCellCentre(cells[last]);
    EPubPutPoints(pageRect, *s, from, to, start, end);
    return getTextInfo(distiller, pageRect, *s, from, to);
}

std::shared_ptr<CMKPageTextObject> CMKEPubSelectPage::getSelectAll(int32_t page, const pf::CRect& pageRect,
                                                                   const pf::CRect& viewRect, pf::CPoint* start,
                                                                   pf::CPoint* end)
{
    const EPubSelectPageHold hold(_erkBook, nChapter, page);
    const std::optional<float> s = EPubViewScale(pageRect, viewRect);
    if (hold.distiller() == nullptr || !s)
        return nullptr;
    const CMKVELMPageLines lines(hold.page(), 0);
    if (!lines.ok() || lines.lineCount() == 0)
        return nullptr;
    const XEKTextLine& firstLine = lines.line(0);
    const XEKTextLine& lastLine = lines.line(lines.lineCount() - 1);
    // Spans from the top left of the first line to the bottom right of the last, and so relies on
    // the order in which the page lists its lines.
    const __EK_POS from{firstLine.box[0], firstLine.box[1]};
    const __EK_POS to{lastLine.box[2], lastLine.box[3]};
    EPubPutPoints(pageRect, *s, from, to, start, end);
    return getTextInfo(hold.distiller(), pageRect, *s, from, to);
}

std::shared_ptr<CMKPageTextObject> CMKEPubSelectPage::hitTestByLine(int32_t page, const pf::CRect& pageRect,
                                                                    const pf::CRect& viewRect, pf::CPoint fromStart,
                                                                    pf::CPoint fromEnd, pf::CPoint* start,
                                                                    pf::CPoint* end)
{
    const EPubSelectPageHold hold(_erkBook, nChapter, page);
    const std::optional<float> s = EPubViewScale(pageRect, viewRect);
    if (hold.distiller() == nullptr || !s)
        return nullptr;
    const __EK_POS from = EPubPagePoint(pageRect, *s, fromStart);
    const __EK_POS to = EPubPagePoint(pageRect, *s, fromEnd);
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y))
        return nullptr;
    // Written before the text is fetched, so start and end may be set even when the result is
    // null. They are the given points mapped there and back, without snapping to characters.
    EPubPutPoints(pageRect, *s, from, to, start, end);
    return getTextInfo(hold.distiller(), pageRect, *s, from, to);
}
