/*
 * Turns page positions into selected text and its rectangles. The selection calls cut their
 * coordinates to whole page units and hand them to Select, which asks the page for the text and
 * converts the answer to view space. The word lookup takes a longer path: it probes the point for
 * one character, has LineCells rebuild the row of character cells around it, widens the hit cell
 * to a word with CMKWordClassBounds, and selects again between the word's end cells. No state is
 * kept between calls, and a null result means there is no selection.
 */
#include "Classes/Kit/Engines/PDF/PDFSelectPage.h"

#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/PDFHeldPage.h"
#include "Classes/Kit/Engines/PDF/WordClass.h"
#include "Engine/PDF/PDFEngine.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Passed to SelectText as its mode: hitTestByLine uses 1, the word and whole-page selections use
// 2.
constexpr int kSelectLineMode = 1;
constexpr int kSelectWordMode = 2;
constexpr int kSelectFlag = 1;
// Characters closer than this many of their own widths feed the gap
// estimate; a gap wider than a fifth of a character plus the estimate
// parts two words.
constexpr double kSelectGapWidths = 1.5;
constexpr double kSelectWordGap = 5.0;
// A tab cell that LineCells puts between two words, so that the search for a word's bounds stops
// there.
constexpr uint32_t kSelectSeparator = 9;

// A page coordinate as the text interfaces take it: whole units, and a
// value beyond them (or none at all) held at their ends.
int SelectWhole(double v)
{
    // Only NaN differs from itself. It would fail both range tests below and reach the cast, which
    // is undefined for it.
    if (!(v == v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    // Cuts toward zero, so 10.7 becomes 10 and -3.7 becomes -3. The range tests must come first,
    // because casting a double that int cannot hold is undefined.
    return static_cast<int>(v);
}

} // namespace

// Flips y about the top edge of pageRect. With an origin of (0, -800), a size of 600 by 800 and
// scale 2, the page point (100, -100) gives (100 / 2, (-800 + 800 + 100) / 2) = (50, 50). The
// scale must not be zero; the selection calls check that before they come here.
pf::CPoint CMKPDFPageToView(double x, double y, const pf::CRect& pageRect, double scale)
{
    return pf::MakePoint((x - pageRect.origin.x) / scale,
                         (static_cast<double>(pageRect.origin.y) + pageRect.size.height - y) / scale);
}

float CMKPDFSelectPage::intersectline(float a1, float a2, float b1, float b2)
{
    // Sum of both lengths less the span that covers them: [0, 10] and [5, 15] give 11 + 11 - 16 =
    // 6, while [0, 10] and [12, 20] give 11 + 9 - 21 = -1, returned as 0. Each interval must be
    // given low end first. With fractions, a gap of less than 1 still counts as overlap.
    const float overlap = (a2 - a1 + 1) + (b2 - b1 + 1) - (std::max(a2, b2) - std::min(a1, b1) + 1);
    return overlap > 0 ? overlap : 0;
}

// Needs a scale above zero, which the callers check. The two rectangle lists are filled in step,
// so the same index names the same piece of the selection in both.
std::shared_ptr<CMKPageTextObject> CMKPDFSelectPage::Select(IDPKPage* page, int x1, int y1, int x2, int y2, int mode,
                                                            const pf::CRect& pageRect, double scale)
{
    __DPK_IRECT* rects = nullptr;
    int count = 0;
    const wchar_t* text = nullptr;
    int length = 0;
    if (page->SelectText(x1, y1, x2, y2, mode, kSelectFlag, &rects, &count, &text, &length) != 1 || rects == nullptr ||
        count < 1)
        return nullptr;
    auto result = std::make_shared<CMKPageTextObject>();
    auto view = std::make_shared<std::vector<pf::CRect>>();
    auto source = std::make_shared<std::vector<pf::CRect>>();
    const double top = static_cast<double>(pageRect.origin.y) + pageRect.size.height;
    for (int i = 0; i < count; ++i) {
        const __DPK_IRECT& r = rects[i];
        // The top and bottom edges may come in either order; hi is the upper one, as y grows
        // upward here.
        const double hi = std::max(r.top, r.bottom);
        const double lo = std::min(r.top, r.bottom);
        const double width = static_cast<double>(r.right) - r.left;
        // The page-unit rectangle starts at its upper edge and has a height of zero or less (lo -
        // hi), unlike the view rectangle, whose height is hi - lo.
        source->push_back(pf::MakeRect(r.left, hi, width, lo - hi));
        view->push_back(
            pf::MakeRect((r.left - pageRect.origin.x) / scale, (top - hi) / scale, width / scale, (hi - lo) / scale));
    }
    result->setTextRectArray(std::move(view));
    result->setSrcRectArray(std::move(source));
    // Rectangles alone make a result; without text the string is left unset.
    if (text != nullptr && length > 0)
        result->setStrContent(std::make_shared<std::u16string>(pf::FromWide(std::wstring_view(text, length))));
    return result;
}

// Works in two passes: the first collects the cells of the row and settles the gap estimate, the
// second marks word gaps with the final estimate and scores the cells against the hit rectangle.
std::vector<FixedTextInfo> CMKPDFSelectPage::LineCells(IDPKPage* page, const __DPK_IRECT& hitRect, size_t* hit)
{
    const double hi = std::max(hitRect.top, hitRect.bottom);
    const double lo = std::min(hitRect.top, hitRect.bottom);
    // The text list is in the page's default space: page units start at
    // the visible box's top-left corner.
    DPKRect visible;
    if (page->GetBox(kDPKBoxVisible, &visible) == 0)
        visible = DPKRect();
    // Subtracting the visible box's left and upper edges brings the text list into the page units
    // of hitRect; without it the comparisons below would mix two origins.
    const double dx = visible.left;
    const double dy = std::max(visible.top, visible.bottom);
    std::vector<FixedTextInfo> line;
    float gap = 0;
    const DPKTextRun* run = nullptr;
    if (page->GetTextList(&run, 0) == 0)
        run = nullptr;
    for (; run != nullptr; run = run->next) {
        const DPKTextGlyph* glyph = run->glyphs;
        if (run->text.GetLength() == 0 || glyph == nullptr)
            continue;
        // The first glyph's origin speaks for the whole run, which is taken or left as one. It
        // must lie strictly between the edges of the hit rectangle.
        const double height = glyph->originY - dy;
        if (!(height > lo && height < hi))
            continue;
        // A character's cell runs along its advance, over the run's height,
        // so that the letters of a word touch whatever their ink.
        const double top = std::max(run->box.top, run->box.bottom) - dy;
        const double bottom = std::min(run->box.top, run->box.bottom) - dy;
        for (; glyph != nullptr; glyph = glyph->next) {
            const double left = glyph->originX - dx;
            // Advances count in thousandths of the font size: 500 at size 12 is 6 units. The
            // absolute value keeps dRight from falling left of dLeft.
            const double width = std::fabs(glyph->advance * run->fontSizeX / 1000.0);
            FixedTextInfo cell{glyph->unicode[0], left, top, left + width, bottom};
            if (!line.empty()) {
                const double distance = cell.dLeft - line.back().dRight;
                // Halving with each new distance makes later gaps weigh more: distances of 2 and 2
                // take the estimate from 0 to 1, then 1.5. Overlaps and wide gaps are left out so
                // that they don't distort it.
                if (distance > 0 && distance < kSelectGapWidths * (cell.dRight - cell.dLeft))
                    gap = static_cast<float>((gap + distance) / 2);
            }
            line.push_back(cell);
        }
    }
    std::vector<FixedTextInfo> words;
    // Each cell adds at most one separator, so twice the count is enough.
    words.reserve(line.size() * 2);
    *hit = 0;
    float best = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const FixedTextInfo& f = line[i];
        if (i > 0) {
            const FixedTextInfo& e = line[i - 1];
            const double d = f.dLeft - e.dRight;
            // For a cell 10 wide and an estimate of 1.5, the gap must exceed 10 / 5 + 1.5 = 3.5 to
            // part two words.
            const bool wide = d > 0 && d > (f.dRight - f.dLeft) / kSelectWordGap + gap;
            // Catches a cell that jumps back to the left, clear of the one before it, where the
            // distance is negative and the gap test cannot fire.
            const bool newLine =
                !(d > 0) && intersectline(static_cast<float>(e.dLeft), static_cast<float>(e.dRight),
                                          static_cast<float>(f.dLeft), static_cast<float>(f.dRight)) == 0;
            if (wide || newLine)
                words.push_back(FixedTextInfo{kSelectSeparator, f.dLeft, f.dTop, f.dRight, f.dBottom});
        }
        words.push_back(f);
        if (i == 0)
            continue;
        const float across = intersectline(static_cast<float>(hitRect.left), static_cast<float>(hitRect.right),
                                           static_cast<float>(f.dLeft), static_cast<float>(f.dRight));
        const float up = intersectline(static_cast<float>(lo), static_cast<float>(hi),
                                       static_cast<float>(std::min(f.dBottom, f.dTop)),
                                       static_cast<float>(std::max(f.dBottom, f.dTop)));
        // The score is the overlap area, and on a tie the earlier cell stays. The index counts
        // separators too: in "ab", tab, "c" the cell of c is 3 in words but 2 in line.
        if (across != 0 && up != 0 && across * up > best) {
            best = across * up;
            *hit = words.size() - 1;
        }
    }
    return words;
}

// Null out points are allowed. They are written before the final Select, so they may be set even
// when the result is null.
std::shared_ptr<CMKPageTextObject> CMKPDFSelectPage::getWordByPointFixed(const CMKPDFHeldPage& held,
                                                                         const pf::CRect& pageRect, const pf::CRect&,
                                                                         double scale, pf::CPoint point,
                                                                         pf::CPoint* start, pf::CPoint* end)
{
    IDPKPage* page = held.Page();
    // Written as a negation so that a NaN scale is refused along with zero and negative ones.
    if (page == nullptr || !(scale > 0))
        return nullptr;
    const int x = SelectWhole(point.x);
    const int y = SelectWhole(point.y);
    if (DPKTextHitTestPoint(*page, x, y) != 1)
        return nullptr;
    __DPK_IRECT* rects = nullptr;
    int count = 0;
    const wchar_t* text = nullptr;
    int length = 0;
    if (page->SelectText(x, y, x, y, kSelectWordMode, kSelectFlag, &rects, &count, &text, &length) != 1 ||
        rects == nullptr || count < 1 || text == nullptr || length < 1)
        return nullptr;
    // The character and its rectangle are copied here; nothing further down reads the returned
    // buffers.
    const uint32_t h = static_cast<uint32_t>(text[0]);
    const __DPK_IRECT hitRect = rects[0];
    const int hc = h <= 0x7FFFFFFF ? static_cast<int>(h) : -1;
    if (CMKDocEngineBuilder::isSpecial(hc))
        return nullptr;
    // A punctuation mark is selected alone at the point itself, without looking for neighbours.
    if (CMKDocEngineBuilder::isPunct(hc)) {
        if (start != nullptr)
            *start = CMKPDFPageToView(x, y, pageRect, scale);
        if (end != nullptr)
            *end = CMKPDFPageToView(x, y, pageRect, scale);
        return Select(page, x, y, x, y, kSelectWordMode, pageRect, scale);
    }
    size_t k = 0;
    const std::vector<FixedTextInfo> words = LineCells(page, hitRect, &k);
    if (words.empty())
        return nullptr;
    size_t first = k, last = k;
    // The class comes from the character the page reported, not from the cell at k.
    CMKWordClassBounds(words, k, h, &first, &last);
    // The centres of the end cells are used rather than their edges, which neighbouring letters
    // can share.
    const int x1 = SelectWhole((words[first].dLeft + words[first].dRight) / 2);
    const int y1 = SelectWhole((words[first].dTop + words[first].dBottom) / 2);
    const int x2 = SelectWhole((words[last].dLeft + words[last].dRight) / 2);
    const int y2 = SelectWhole((words[last].dTop + words[last].dBottom) / 2);
    if (start != nullptr)
        *start = CMKPDFPageToView(x1, y1, pageRect, scale);
    if (end != nullptr)
        *end = CMKPDFPageToView(x2, y2, pageRect, scale);
    return Select(page, x1, y1, x2, y2, kSelectWordMode, pageRect, scale);
}

std::shared_ptr<CMKPageTextObject> CMKPDFSelectPage::getSelectAll(const CMKPDFHeldPage& held, const pf::CRect& pageRect,
                                                                  const pf::CRect&, double scale, pf::CPoint,
                                                                  pf::CPoint* start, pf::CPoint* end)
{
    IDPKPage* page = held.Page();
    if (page == nullptr || !(scale > 0))
        return nullptr;
    // Runs from the upper left corner to the lower right one: a page of 600 by 800 at scale 2
    // gives view points of (0, 0) and (300, 400).
    const int x1 = SelectWhole(pageRect.origin.x);
    const int y1 = SelectWhole(static_cast<double>(pageRect.origin.y) + pageRect.size.height);
    const int x2 = SelectWhole(static_cast<double>(pageRect.origin.x) + pageRect.size.width);
    const int y2 = SelectWhole(pageRect.origin.y);
    if (start != nullptr)
        *start = CMKPDFPageToView(x1, y1, pageRect, scale);
    if (end != nullptr)
        *end = CMKPDFPageToView(x2, y2, pageRect, scale);
    return Select(page, x1, y1, x2, y2, kSelectWordMode, pageRect, scale);
}

std::shared_ptr<CMKPageTextObject> CMKPDFSelectPage::hitTestByLine(const CMKPDFHeldPage& held,
                                                                   const pf::CRect& pageRect, const pf::CRect&,
                                                                   double scale, pf::CPoint* start, pf::CPoint* end)
{
    IDPKPage* page = held.Page();
    if (page == nullptr || start == nullptr || end == nullptr || !(scale > 0))
        return nullptr;
    // Both points are read before either is overwritten below, since they serve as input and
    // output. The view points come from the cut values, so they match what is selected.
    const int x1 = SelectWhole(start->x);
    const int y1 = SelectWhole(start->y);
    const int x2 = SelectWhole(end->x);
    const int y2 = SelectWhole(end->y);
    *start = CMKPDFPageToView(x1, y1, pageRect, scale);
    *end = CMKPDFPageToView(x2, y2, pageRect, scale);
    return Select(page, x1, y1, x2, y2, kSelectLineMode, pageRect, scale);
}
