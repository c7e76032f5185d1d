// Text selection on a fixed VELM page: the text between two points, from
// the page's first line or to its end, the whole page, and the word under a
// finger. The word finder does not rely on word boundaries from the book: it
// gathers the characters of the lines at the touched height, splits them
// where the gaps between them are unusually wide, and grows the word from
// the touched character by character classes.
#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Classes/Kit/Engines/VELM/VELMFixed.h"
#include "Classes/Kit/Engines/VELM/VELMPageLines.h"
#include "Classes/Kit/Engines/VELM/VELMRenderHold.h"
#include "Engine/VELM/VELMEngine.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

namespace {

using CMKVELMSelectPage = CMKVELMHeldPage<CMKVELMEngine, IXEKPage>;

constexpr int kFixedSelectOption = 1;
// Put between characters that are far apart; it never belongs to a word.
constexpr uint32_t kWordSeparator = 9;
constexpr double kGapWeight = 0.5;
// A space of one and a half character widths or more is taken for a break, not for spacing, and is
// kept out of the running gap.
constexpr double kLargestGapInWidths = 1.5;
constexpr double kSplitWidthShare = 0.2;

// Accepts a null page, so callers can pass a held page unchecked and test only the distiller. It
// is asked of the page, so callers use it while they still hold that page.
IXEKPageDistiller* SelectDistillerOf(IXEKPage* page)
{
    return page != nullptr ? static_cast<IXEKPageDistiller*>(page->QueryInterface(IXEKPageDistiller::kInterfaceId))
                           : nullptr;
}

// The factor m is document units per view point: with the page starting at 10 and m 2, view x 50
// is document x 110.
__EK_POS DocPointOf(const pf::CRect& pageRect, double m, pf::CPoint p)
{
    return {pageRect.origin.x + p.x * m, pageRect.origin.y + p.y * m};
}

// The reverse of DocPointOf: document x 110 comes back as 50. It divides by m, which ViewFactor
// has already found to be above zero.
pf::CPoint ViewPointOf(const pf::CRect& pageRect, double m, const __EK_POS& p)
{
    return pf::MakePoint((p.x - pageRect.origin.x) / m, (p.y - pageRect.origin.y) / m);
}

// Whether c belongs to the word of a hit character of the given class.
bool Qualifies(uint32_t c, bool hitIsWord)
{
    // Must come first. A tab is neither letter, digit nor punctuation, so for a hit outside the
    // word class the last test could let it through and join separated words.
    if (c == kWordSeparator)
        return false;
    const auto ch = static_cast<int>(c);
    if (hitIsWord)
        return CMKDocEngineBuilder::isAlphaOrNumber(ch);
    // Punctuation is tested twice, by ICU and by the kit's own list, and a character that either
    // one names ends the word.
    return !CMKDocEngineBuilder::isAlphaOrNumber(ch) && !u_ispunct(static_cast<UChar32>(c)) &&
           !CMKDocEngineBuilder::isPunct(ch);
}

// Copies the boxes but only borrows the text and the right edges, so the result must not be used
// after the page lines it came from are gone.
std::vector<CMKVELMFixed::LineChars> LineCharsOf(const CMKVELMPageLines& lines)
{
    std::vector<CMKVELMFixed::LineChars> out;
    for (uint32_t n = 0; n < lines.lineCount(); ++n) {
        const XEKTextLine& l = lines.line(n);
        out.push_back({{l.box[0], l.box[1], l.box[2], l.box[3]}, l.text, l.length, l.rightEdges});
    }
    return out;
}

} // namespace

// Adds both lengths and takes away the span that covers them. For 0 to 10 and 5 to 15 that is 11 +
// 11 - 16 = 6; for 0 to 10 and 20 to 30 it is below zero and gives 0. As ends count in full,
// ranges less than one unit apart still overlap a little.
float CMKVELMFixed::intersectline(float a1, float a2, float b1, float b2)
{
    const float overlap = (b2 - b1 + 1) + (a2 - a1 + 1) - (std::max(a2, b2) - std::min(a1, b1) + 1);
    return overlap > 0 ? overlap : 0;
}

bool CMKVELMFixed::ViewFactor(const pf::CRect& pageRect, const pf::CRect& viewRect, double* factor)
{
    // Refuses empty rectangles, and NaN sizes through the negated form, before the division. The
    // smaller of the two ratios is then taken: a page of 1000 by 1000 in a view of 500 by 250
    // gives 2, not 4.
    if (!(pageRect.size.width > 0) || !(pageRect.size.height > 0) || !(viewRect.size.width > 0) ||
        !(viewRect.size.height > 0))
        return false;
    *factor = std::min(pageRect.size.width / viewRect.size.width, pageRect.size.height / viewRect.size.height);
    return std::isfinite(*factor) && *factor > 0;
}

// Maps both view points into document units, asks the distiller for the text position under each
// and has the engine build the selection from the pair. The other selections to or from a page
// edge end up here as well.
std::shared_ptr<CMKPageTextObject> CMKVELMFixed::hitTestByLine(CMKDocPageData* pageData, pf::CPoint start,
                                                               pf::CPoint end)
{
    CMKVELMEngine* engine = Engine();
    if (pageData == nullptr || engine == nullptr)
        return nullptr;
    const int32_t number = pageData->nPageNumber();
    const CMKVELMRenderHold hold;
    // This call takes the render lock and the page for itself; the lock held here lets it go on
    // under the same hold.
    const pf::CRect R = getPageRectByPageNumber(cropsInfo().eCropsType(), number);
    double m = 0;
    if (!ViewFactor(R, pageData->rcPage(), &m))
        return nullptr;
    const __EK_POS from = DocPointOf(R, m, start), to = DocPointOf(R, m, end);
    __EK_GREFELEMPOS a, b;
    {
        // Held only inside this block. The positions are declared outside it, since the engine
        // call that uses them comes after the page is given back.
        const CMKVELMSelectPage page(engine, number);
        IXEKPageDistiller* distiller = SelectDistillerOf(page.get());
        if (distiller == nullptr || distiller->GetTextPositions(from, to, &a, &b, kFixedSelectOption) != 0)
            return nullptr;
    }
    // A range drawn upwards across objects selects what one drawn downwards
    // does: the smaller object starts it.
    // The points go with their positions: the end's reflow position may be
    // found from its point.
    if (b.objectId < a.objectId) {
        // With the first point in object 7 and the second in object 3, the selection runs from 3
        // to 7 and the two points change places as well. Inside a single object the order stays as
        // drawn.
        std::swap(a, b);
        return engine->getTextInfofromElemPos(a, b, number, static_cast<float>(m), to, from, R, false);
    }
    return engine->getTextInfofromElemPos(a, b, number, static_cast<float>(m), from, to, R, false);
}

// Finds the page edge in document units, turns it into a view point and passes it with the given
// point to hitTestByLine, which expects view points. The lock is kept over both steps.
std::shared_ptr<CMKPageTextObject> CMKVELMFixed::SelectToPoint(CMKDocPageData* pageData, pf::CPoint point,
                                                               bool fromStart)
{
    if (pageData == nullptr || _pXEKDoc == nullptr || _pStructDoc == nullptr)
        return nullptr;
    const int32_t number = pageData->nPageNumber();
    const CMKVELMRenderHold hold;
    pf::CPoint edge;
    {
        const CMKVELMSelectPage page(Engine(), number);
        const CMKVELMPageLines lines(page.get(), 0);
        if (!lines.ok())
            return nullptr;
        // Stays at 0, 0 for a page without text lines or objects, and hitTestByLine then looks up
        // that point.
        __EK_POS doc{0, 0};
        if (fromStart && lines.lineCount() > 0)
            doc = {lines.line(0).box[0], lines.line(0).box[1]};
        if (!fromStart && lines.objectCount() > 0) {
            // The end is the lower right corner of the last object's box, while the start is the
            // upper left corner of the first line.
            const XEKTextObjectLines& last = lines.object(lines.objectCount() - 1);
            doc = {last.box[2], last.box[3]};
        }
        edge = logicalToDevicePoint(pf::MakePoint(doc.x, doc.y), pageData->rcPage(), number);
    }
    return fromStart ? hitTestByLine(pageData, edge, point) : hitTestByLine(pageData, point, edge);
}

std::shared_ptr<CMKPageTextObject> CMKVELMFixed::selectTextFromPageStart(CMKDocPageData* pageData, pf::CPoint end)
{
    // The given point is where the selection ends; the page's first line supplies the start.
    return SelectToPoint(pageData, end, true);
}

std::shared_ptr<CMKPageTextObject> CMKVELMFixed::selectTextToPageEnd(CMKDocPageData* pageData, pf::CPoint start)
{
    return SelectToPoint(pageData, start, false);
}

// Selects from the upper left corner of the first line to the lower right corner of the last. The
// two document points are written only once the text positions have been found, so after an
// earlier failure they keep the caller's values.
std::shared_ptr<CMKPageTextObject> CMKVELMFixed::getSelectAllPageTextInfo(CMKDocPageData* pageData, __EK_POS* docStart,
                                                                          __EK_POS* docEnd)
{
    CMKVELMEngine* engine = Engine();
    if (pageData == nullptr || engine == nullptr)
        return nullptr;
    const int32_t number = pageData->nPageNumber();
    const CMKVELMRenderHold hold;
    const pf::CRect R = getPageRectByPageNumber(cropsInfo().eCropsType(), number);
    double m = 0;
    if (!ViewFactor(R, pageData->rcPage(), &m))
        return nullptr;
    __EK_POS from{0, 0}, to{0, 0};
    __EK_GREFELEMPOS a, b;
    {
        const CMKVELMSelectPage page(engine, number);
        IXEKPageDistiller* distiller = SelectDistillerOf(page.get());
        const CMKVELMPageLines lines(page.get(), 0);
        if (distiller == nullptr || !lines.ok())
            return nullptr;
        // Without lines both points stay at 0, 0, and whether that counts as a selection is left
        // to the position lookup below.
        if (lines.lineCount() > 0) {
            const XEKTextLine& first = lines.line(0);
            const XEKTextLine& last = lines.line(lines.lineCount() - 1);
            from = {first.box[0], first.box[1]};
            to = {last.box[2], last.box[3]};
        }
        if (distiller->GetTextPositions(from, to, &a, &b, kFixedSelectOption) != 0)
            return nullptr;
    }
    if (docStart != nullptr)
        *docStart = from;
    if (docEnd != nullptr)
        *docEnd = to;
    // The last argument is true only here; the point and word selections pass false.
    return engine->getTextInfofromElemPos(a, b, number, static_cast<float>(m), from, to, R, true);
}

// Selects the word under the point, or the whole page with selectAll, in which case the point is
// not used. Both ways report the ends of the selection as view points.
std::shared_ptr<CMKPageTextObject> CMKVELMFixed::getWordByPoint(CMKDocPageData* pageData, pf::CPoint point,
                                                                pf::CPoint* start, pf::CPoint* end, bool selectAll)
{
    CMKVELMEngine* engine = Engine();
    if (pageData == nullptr || engine == nullptr)
        return nullptr;
    const int32_t number = pageData->nPageNumber();
    const CMKVELMRenderHold hold;
    const pf::CRect R = getPageRectByPageNumber(cropsInfo().eCropsType(), number);
    double m = 0;
    if (!ViewFactor(R, pageData->rcPage(), &m))
        return nullptr;
    if (selectAll) {
        __EK_POS from{0, 0}, to{0, 0};
        std::shared_ptr<CMKPageTextObject> all = getSelectAllPageTextInfo(pageData, &from, &to);
        // Here the two ends are written only if both were asked for, while the word path below
        // writes each on its own.
        if (all != nullptr && start != nullptr && end != nullptr) {
            *start = ViewPointOf(R, m, from);
            *end = ViewPointOf(R, m, to);
        }
        return all;
    }
    WordHit word;
    {
        const CMKVELMSelectPage page(engine, number);
        // The word is filled in completely only when this returns true, so nothing of it is used
        // after false.
        if (!page || !getWordByPointFixed(number, page.get(), R, pageData->rcPage(), point, &word))
            return nullptr;
    }
    if (start != nullptr)
        *start = word.viewStart;
    if (end != nullptr)
        *end = word.viewEnd;
    return engine->getTextInfofromElemPos(word.startPos, word.endPos, number, static_cast<float>(m), word.docStart,
                                          word.docEnd, R, false);
}

// Works in two passes: the first gathers the characters of the lines at height y and learns a
// usual gap, the second copies them and puts separators in. The second needs the final gap, so the
// passes cannot be merged.
std::vector<FixedTextInfo> CMKVELMFixed::CollectWordChars(const std::vector<LineChars>& lines, double y)
{
    std::vector<FixedTextInfo> chars;
    double gap = 0;
    for (const LineChars& line : lines) {
        // The height must lie strictly inside the line: for a line from 100 to 120, y 110 counts
        // and y 100 does not. Lines without text or edges are passed over before either is read.
        if (line.length < 1 || line.text == nullptr || line.rightEdges == nullptr ||
            !(line.box[1] < y && y < line.box[3]))
            continue;
        for (int32_t i = 0; i < line.length; ++i) {
            FixedTextInfo c;
            c.wChar = static_cast<uint32_t>(line.text[i]);
            // Lines carry right edges only, so a character begins where the one before it ends and
            // the first begins at the line's box.
            c.dLeft = i == 0 ? line.box[0] : line.rightEdges[i - 1];
            c.dRight = line.rightEdges[i];
            c.dTop = line.box[1];
            c.dBottom = line.box[3];
            const double before = chars.empty() ? 0 : chars.back().dRight;
            chars.push_back(c);
            const double space = line.box[0] - before;
            // Each accepted space moves the gap halfway towards itself. With a character 10 wide,
            // a space of 4 turns a gap of 0 into 2, while a space of 20 is not below 15 and
            // changes nothing.
            if (space > 0 && space < kLargestGapInWidths * (c.dRight - c.dLeft))
                gap = (gap + space) * kGapWeight;
        }
    }
    // The word list: a separator wherever two characters are further apart
    // than the running gap and a fifth of the second's width, or overlap
    // nowhere when the second starts before the first ends.
    std::vector<FixedTextInfo> words;
    for (const FixedTextInfo& cur : chars) {
        if (!words.empty()) {
            const FixedTextInfo& prev = words.back();
            // Neighbours within one line share an edge, so d is 0 and characters of normal width
            // stay together. Splits arise where the characters of one line follow those of
            // another.
            const double d = cur.dLeft - prev.dRight;
            // With a gap of 2 and a character 10 wide the limit is 2 + 2 = 4, so a distance of 5
            // splits and 3 does not. A negative distance means the second starts further left; it
            // splits only if the two share no width, as 200 to 210 and 50 to 60.
            const bool apart = d >= 0
                                   ? d >= gap + (cur.dRight - cur.dLeft) * kSplitWidthShare
                                   : intersectline(static_cast<float>(prev.dLeft), static_cast<float>(prev.dRight),
                                                   static_cast<float>(cur.dLeft), static_cast<float>(cur.dRight)) == 0;
            if (apart) {
                // Takes over the box of the character after it, so a search by box has to skip
                // separators by their code, as getWordByPointFixed does.
                FixedTextInfo separator = cur;
                separator.wChar = kWordSeparator;
                words.push_back(separator);
            }
        }
        words.push_back(cur);
    }
    return words;
}

// Grows from hit to both sides until a character does not qualify. The hit character itself is not
// tested, and hit must be a valid index. In "ab", separator, "cd" with hit 3, the word is 3 to 4.
void CMKVELMFixed::WordAround(const std::vector<FixedTextInfo>& chars, size_t hit, bool hitIsWord, size_t* first,
                              size_t* last)
{
    size_t a = hit, b = hit;
    while (a > 0 && Qualifies(chars[a - 1].wChar, hitIsWord))
        --a;
    while (b + 1 < chars.size() && Qualifies(chars[b + 1].wChar, hitIsWord))
        ++b;
    *first = a;
    *last = b;
}

// Finds the character under the point, learns its class, collects the characters at that height,
// finds the same character among them by its box and grows the word from there. The caller holds
// the page, and out counts only when true is returned.
bool CMKVELMFixed::getWordByPointFixed(int32_t pageNumber, IXEKPage* page, const pf::CRect& pageRect,
                                       const pf::CRect& viewRect, pf::CPoint point, WordHit* out)
{
    IXEKPageDistiller* distiller = SelectDistillerOf(page);
    double m = 0;
    if (distiller == nullptr || out == nullptr || !ViewFactor(pageRect, viewRect, &m))
        return false;
    (void)pageNumber;
    const __EK_POS D = DocPointOf(pageRect, m, point);
    const XEKTextBox* boxes = nullptr;
    const wchar_t* text = nullptr;
    int count = 0, length = 0;
    // The same point is passed as both ends, which asks for the text at that one spot; its first
    // box is what the character is matched by later.
    if (distiller->HitTestText(D.x, D.y) != 1 ||
        distiller->GetTextInfo(D, D, kFixedSelectOption, &boxes, &count, &text, &length, 1, 1, 1) != 0 || count < 1 ||
        boxes == nullptr)
        return false;
    const XEKTextBox H = boxes[0];
    __EK_GREFELEMPOS E, unused;
    if (distiller->GetTextPositions(D, D, &E, &unused, kFixedSelectOption) != 0 ||
        page->GetObjectState(E.objectId) != 0)
        return false;
    // Provisional ends at the touched point. They are the final answer for punctuation and are
    // replaced for a word.
    out->docStart = out->docEnd = D;
    out->startPos = out->endPos = E;
    bool hitIsWord = false;
    {
        // The hit character, checked against its line before it is read.
        const CMKVELMPageLines own(page, E.objectId);
        // Both indexes are checked against the lines before the text is read. If either is out of
        // range the class stays "not a word character" and the search goes on.
        if (own.ok() && E.runIndex < own.lineCount()) {
            const XEKTextLine& line = own.line(E.runIndex);
            if (E.charIndex < static_cast<uint32_t>(std::max(line.length, 0))) {
                const auto c = static_cast<int>(line.text[E.charIndex]);
                if (CMKDocEngineBuilder::isSpecial(c))
                    return false;
                if (CMKDocEngineBuilder::isPunct(c)) {
                    // Punctuation gives an empty selection at the touched point and still counts
                    // as a hit, unlike a special character, which gives none.
                    out->viewStart = out->viewEnd = ViewPointOf(pageRect, m, D);
                    return true;
                }
                hitIsWord = CMKDocEngineBuilder::isAlphaOrNumber(c);
            }
        }
    }
    // Lines are gathered for the page, not just for the hit object, so a word that runs on into a
    // neighbouring object at the same height can be taken whole.
    const CMKVELMPageLines all(page, 0);
    const std::vector<FixedTextInfo> chars = CollectWordChars(LineCharsOf(all), D.y);
    if (chars.empty())
        return false;
    size_t hit = 0;
    double best = 0;
    for (size_t n = 0; n < chars.size(); ++n) {
        if (chars[n].wChar == kWordSeparator)
            continue;
        const float ox = intersectline(static_cast<float>(H.left), static_cast<float>(H.right),
                                       static_cast<float>(chars[n].dLeft), static_cast<float>(chars[n].dRight));
        const float oy = intersectline(static_cast<float>(H.top), static_cast<float>(H.bottom),
                                       static_cast<float>(chars[n].dTop), static_cast<float>(chars[n].dBottom));
        // The character sharing the largest area with the touched box wins: an overlap of 8 by 12
        // is 96 and beats 3 by 12. With equal areas the earlier one stays.
        if (ox != 0 && oy != 0 && static_cast<double>(ox) * oy > best) {
            best = static_cast<double>(ox) * oy;
            hit = n;
        }
    }
    size_t first = hit, last = hit;
    WordAround(chars, hit, hitIsWord, &first, &last);
    // Uses the middle of the first and last characters, not their outer edges: a character from
    // 100 to 110 gives 105. The point then lies inside the character when its position is looked
    // up, not on a border shared with its neighbour.
    out->docStart = {(chars[first].dLeft + chars[first].dRight) / 2, (chars[first].dTop + chars[first].dBottom) / 2};
    out->docEnd = {(chars[last].dLeft + chars[last].dRight) / 2, (chars[last].dTop + chars[last].dBottom) / 2};
    out->viewStart = ViewPointOf(pageRect, m, out->docStart);
    out->viewEnd = ViewPointOf(pageRect, m, out->docEnd);
    // Replaces the provisional positions with those of the word's two ends. If the lookup fails
    // the result is false, although the points in out have already been changed.
    return distiller->GetTextPositions(out->docStart, out->docEnd, &out->startPos, &out->endPos, kFixedSelectOption) ==
           0;
}
