// The text side of the plain-text flow: search, search highlights and
// selection on a laid-out page.
#include "Classes/Kit/Engines/TXT/TXTFlow.h"

#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/Lock.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Engine/Layout/Simple/ISimpleBlockProcessor.h"
#include "Platform/Foundation/Device.h"

#include <algorithm>
#include <climits>
#include <mutex>

namespace {

// Counted in UTF-16 units. A context that fills this length is also taken as cut off and gets an
// ellipsis in searchingFor.
constexpr size_t kTxtHitContext = 20;

// Has to give the same scale as the page drawing, or selections and highlights would drift away
// from the glyphs.
double TxtTextScale()
{
    const double scale = pf::CurrentDevice().screenScale;
    return scale > 1 ? scale : 1;
}

// Layout pixels of a page to view points.
struct CTxtView {
    // Scale and margins are read once, when the view is made, so all the rectangles of one call
    // agree with each other. Each call makes a new view and so follows changed settings.
    double scale = TxtTextScale();
    double marginX = CMKSettingData::sharedSetting()->nMarginX();
    double marginY = CMKSettingData::sharedSetting()->nMarginY();
    // At scale 2 with a margin of 15, layout x 200 becomes 200 / 2 + 15 = 115.
    double X(double x) const { return x / scale + marginX; }
    double Y(double y) const { return y / scale + marginY; }
    double Top(const __MP_LINEINFO& l) const { return Y(l.dBaseline - l.dAscent); }
    // The descent is subtracted like the ascent, so it has to be negative for a line that reaches
    // below its baseline: baseline 100 and descent -10 put the bottom at layout y 110.
    double Bottom(const __MP_LINEINFO& l) const { return Y(l.dBaseline - l.dDescent); }
};

// Lines without width have nothing to mark or hit, but their records still count towards the
// indexes of later lines.
bool TxtHasWidth(const __MP_LINEINFO& line) { return line.dStart != line.dEnd; }

// Text of the records from "from" up to but not including "to", cut to the page. Inserted records
// are left out, so the text can be shorter than the range.
std::u16string TxtRecordText(const CMKTXTPage& page, size_t from, size_t to)
{
    std::wstring wide;
    for (size_t i = from; i < to && i < page.charInfoVec.size(); ++i) {
        if (page.charInfoVec[i].bInserted == 0)
            wide.push_back(static_cast<wchar_t>(page.charInfoVec[i].nChar));
    }
    return CMKDocEngineBuilder::WCharArrayToNSString(wide.c_str());
}

// Characters (code points) before a UTF-16 index.
size_t TxtCharIndex(std::u16string_view text, size_t units)
{
    // Searches yield UTF-16 indexes while records go by character. In a text of one letter, a
    // surrogate pair and another letter, index 3 gives 2: the pair takes two units but counts
    // once.
    size_t chars = 0;
    for (size_t i = 0; i < units && i < text.size(); ++i, ++chars) {
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size())
            ++i;
    }
    return chars;
}

std::shared_ptr<CMKPageTextObject> TxtSelection(std::vector<pf::CRect> rects, std::u16string text)
{
    auto object = std::make_shared<CMKPageTextObject>();
    object->setTextRectArray(std::make_shared<std::vector<pf::CRect>>(std::move(rects)));
    object->setStrContent(std::make_shared<std::u16string>(std::move(text)));
    return object;
}

// The tests run in order and the first that holds decides. All classes are positive, which leaves
// -1 free in Word for "no character yet".
int TxtWordClass(int c)
{
    if (CMKDocEngineBuilder::isAlphaOrNumber(c))
        return 1;
    if (CMKDocEngineBuilder::isPunct(c))
        return 2;
    if (CMKDocEngineBuilder::isSpecial(c))
        return 3;
    return 4;
}

// Null for a null descriptor or one of another book type. The pointer does not keep the page
// alive, so the descriptor has to outlive its use.
const CMKTXTPage* TxtPageOf(CMKDocPageData* pageData)
{
    auto* txt = dynamic_cast<CMKTXTDocPageData*>(pageData);
    return txt != nullptr ? txt->pageTextData().get() : nullptr;
}

// The context of a hit: up to 20 characters each side, kept within its line.
struct CTxtContext {
    std::u16string before;
    std::u16string after;
};

CTxtContext TxtContextOf(const std::u16string& text, size_t match, size_t length)
{
    CTxtContext context;
    // The test keeps the unsigned subtraction from wrapping when the match lies within the first
    // 20 units.
    const size_t from = match > kTxtHitContext ? match - kTxtHitContext : 0;
    context.before = text.substr(from, match - from);
    // Cutting after the last line feed and then after any remaining carriage return leaves just
    // the part on the match's own line.
    for (char16_t end : {u'\n', u'\r'}) {
        const size_t at = context.before.rfind(end);
        if (at != std::u16string::npos)
            context.before.erase(0, at + 1);
    }
    // substr throws for a start past the end, hence the min; a start right at the end gives an
    // empty context.
    context.after = text.substr(std::min(match + length, text.size()), kTxtHitContext);
    size_t cut = context.after.find(u'\r');
    if (cut == std::u16string::npos)
        cut = context.after.find(u'\n');
    if (cut != std::u16string::npos)
        context.after.erase(cut);
    return context;
}

} // namespace

// The search value is both question and answer: the offset stored at the end is where the next
// call starts, and results and the end mark are set on the same value. With no engine or no text
// to find it is left untouched.
void CMKTXTFlow::searchingFor(const pf::CValue& search)
{
    CMKTXTEngine* engine = Engine();
    const pf::CValue title = search.Get(u"title");
    if (engine == nullptr || title.TextValue() == nullptr || title.TextValue()->empty())
        return;
    const std::u16string target = *title.TextValue();
    const pf::CValue given = search.Get(u"offset");
    const int64_t asked = given.IsNull() ? 0 : given.AsInteger();
    // A missing offset starts at 0, and one out of range is clamped before the cast. The next line
    // moves a start that lies before the text up to its first byte.
    int32_t blockStart = static_cast<int32_t>(std::clamp<int64_t>(asked, 0, INT32_MAX));
    blockStart = std::max(blockStart, engine->fileStartPos());
    // Goes in as the start of the block and comes back as its end.
    int32_t blockEnd = blockStart;
    std::optional<std::u16string> block;
    // One character less than the target is enough: a match for a four-letter word that starts on
    // the block's last letter needs three more. It stays empty for the last block.
    std::u16string next;
    {
        // The file handle is the paging's too.
        const std::lock_guard<CMKPlainLock> hold(CMKLock::sharedInstance()->renderPageLock());
        block = engine->readNextBlockData(&blockEnd, nullptr);
        // Blocks end just after a space or a line end: a match may run on
        // into the next one, whose first characters are read as well.
        if (block && blockEnd < engine->totalFileLength())
            next = engine->peekTextAt(blockEnd, target.size() - 1);
    }
    pf::CValue results = pf::CValue::Array();
    if (block) {
        const std::u16string text = *block + next;
        // "at" is a byte offset in the file and "done" the same place as an index into the text.
        // They have to move together, since each hit is measured from the one before it.
        int64_t at = blockStart;
        size_t done = 0;
        // A match that starts in the peeked text is left to the next call, whose block begins
        // there; without this bound it would be reported twice.
        for (size_t m = text.find(target); m != std::u16string::npos && m < block->size();
             m = text.find(target, done)) {
            // Only the text between the last hit and this one is converted to bytes: from 100, a
            // gap of five one-byte characters leads to 105, plus any bytes the engine skips.
            const int32_t offset = engine->skipToNextValidOffsetFrom(
                static_cast<int32_t>(at), engine->byteLengthOf(std::u16string_view(text).substr(done, m - done)));
            const CTxtContext context = TxtContextOf(text, m, target.size());
            const bool cutBefore = context.before.size() == kTxtHitContext;
            std::u16string content = (cutBefore ? u"..." : u"") + context.before + target + context.after;
            if (context.after.size() == kTxtHitContext)
                content += u"...";
            // The context may reach back over a line that did not decode:
            // its bytes are skipped, and the start never leaves the text.
            const int32_t begins =
                std::clamp(engine->skipToPrevValidOffsetFrom(offset, engine->byteLengthOf(context.before)),
                           engine->fileStartPos(), std::max(engine->fileStartPos(), engine->totalFileLength()));
            // Percent, chapter and start offset all describe where the context begins, not the
            // match: a hit at byte 500 with 12 bytes of context before it reports 488.
            pf::CValue hit = pf::CValue::Dictionary();
            hit.Set(u"percent", pf::CValue::Real(engine->getPercentForPosition(begins)));
            if (std::optional<std::u16string> chapter = engine->getCatalogTextByNumber(begins);
                chapter && !chapter->empty())
                hit.Set(u"catalogInfo", pf::CValue::Text(*chapter));
            hit.Set(u"startOffset", pf::CValue::Integer(begins));
            hit.Set(u"contentText", pf::CValue::Text(content));
            hit.Set(u"text", pf::CValue::Text(target));
            // Index of the match inside contentText. A cut context puts three dots and 20 units
            // before it, so 23; otherwise it is the context's own length.
            hit.Set(u"matchbegin",
                    pf::CValue::Integer(static_cast<int64_t>(cutBefore ? 3 + kTxtHitContext : context.before.size())));
            hit.Set(u"matchlength", pf::CValue::Integer(static_cast<int64_t>(target.size())));
            results.Append(hit);
            at = int64_t{offset} + engine->byteLengthOf(target);
            // Continuing behind the whole match means hits do not overlap: "aa" is found twice in
            // "aaaa", at 0 and 2.
            done = m + target.size();
        }
    }
    // A search that starts past the end, or whose last block is shorter than
    // the text, still ends: the caller would otherwise ask again forever.
    search.Set(u"offset", pf::CValue::Integer(blockEnd));
    // Set even when the block held no match, so an empty array without isEnd means there is more
    // to search.
    search.Set(u"searchResultsArray", results);
    if (!block || blockEnd >= nTotalNumber())
        search.Set(u"isEnd", pf::CValue::Boolean(true));
}

pf::CValue CMKTXTFlow::getRectsfromPosition(const pf::CValue& position)
{
    const std::shared_ptr<void> current = position.Get(u"Current").ObjectValue();
    // The cast from void is unchecked, so the object must have been stored as a CMKDocPageData
    // pointer. A null one is fine and ends in an empty value.
    const auto rects = getSearchResultRectsFromData(position, static_cast<CMKDocPageData*>(current.get()));
    if (!rects)
        return {};
    pf::CValue array = pf::CValue::Array();
    for (const pf::CRect& r : *rects)
        array.Append(pf::CValue::Rect({r.origin.x, r.origin.y, r.size.width, r.size.height}));
    return array;
}

std::shared_ptr<std::vector<pf::CRect>> CMKTXTFlow::getSearchResultRectsFromData(const pf::CValue& data,
                                                                                 CMKDocPageData* pageData)
{
    const CMKTXTPage* page = TxtPageOf(pageData);
    if (page == nullptr)
        return nullptr;
    // No page gives null, while a page with nothing to mark gives an empty list;
    // getRectsfromPosition turns these into an empty value and an empty array.
    auto rects = std::make_shared<std::vector<pf::CRect>>();
    const pf::CValue text = data.Get(u"text");
    const std::u16string* target = text.TextValue();
    if (target == nullptr || target->empty())
        return rects;
    const CTxtView view;
    const std::u16string& content = page->pageContent;
    // 0 stands for "no position known", and the edge of the line is then used instead.
    auto charX = [&](size_t i) { return i < page->charInfoVec.size() ? page->charInfoVec[i].x : 0.0; };
    // The step is the target's length, so the empty target has to be turned away above or this
    // loop would not end.
    for (size_t m = content.find(*target); m != std::u16string::npos; m = content.find(*target, m + target->size())) {
        const size_t s = TxtCharIndex(content, m);
        const size_t e = TxtCharIndex(content, m + target->size());
        bool first = true;
        for (const __MP_LINEINFO& line : page->lineInfoVec) {
            const size_t lineStart = static_cast<size_t>(std::max(line.nFirstTextIndex, 0));
            const size_t lineEnd = lineStart + static_cast<size_t>(std::max(line.nItemCount, 0));
            if (!TxtHasWidth(line) || lineEnd <= s)
                continue;
            double left = view.X(line.dStart);
            if (first && lineStart < s && s <= lineEnd && charX(s) != 0)
                left = view.X(charX(s));
            first = false;
            double right = view.X(line.dEnd);
            const bool last = e <= lineEnd;
            // The right edge is the left edge of the character after the match. When the match
            // ends with the line, that character is on the next line, so the line's own end is
            // kept.
            if (last && charX(e) != 0 && e < lineEnd)
                right = view.X(charX(e));
            rects->push_back(pf::MakeRect(left, view.Top(line), right - left, view.Bottom(line) - view.Top(line)));
            if (last)
                break;
        }
    }
    return rects;
}

// Walks the lines from the top, collecting one rectangle for each line between the two points and
// the record range they span. The points are copies, so swapping them does not reach the caller.
std::shared_ptr<CMKPageTextObject> CMKTXTFlow::hitTestByLine(CMKDocPageData* pageData, pf::CPoint s, pf::CPoint e)
{
    const CMKTXTPage* page = TxtPageOf(pageData);
    if (page == nullptr)
        return nullptr;
    const CTxtView view;
    const std::vector<__MP_LINEINFO>& lines = page->lineInfoVec;
    const std::vector<__MP_CHARINFO>& chars = page->charInfoVec;
    std::vector<pf::CRect> rects;
    // SIZE_MAX means that no line has been reached yet; the first one reached sets the start of
    // the range.
    size_t startIndex = SIZE_MAX, endIndex = 0;
    size_t first = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        const __MP_LINEINFO& line = lines[li];
        const size_t lineFirst = first;
        const size_t lineEnd = std::min(chars.size(), lineFirst + static_cast<size_t>(std::max(line.nItemCount, 0)));
        // Records are assigned to lines by running count, so this has to come before any continue,
        // or all later lines would be read from the wrong records.
        first = lineEnd;
        double nextTop = pf::CurrentDevice().screenHeight;
        for (size_t lj = li + 1; lj < lines.size(); ++lj) {
            // Pieces on the same baseline are passed over to find the top of the next row. Without
            // one, the screen's height is the limit.
            if (lines[lj].dBaseline != line.dBaseline) {
                nextTop = view.Top(lines[lj]);
                break;
            }
        }
        if (!TxtHasWidth(line))
            continue;
        if (e.y < view.Top(line))
            break;
        if (s.y > view.Bottom(line))
            continue;
        double left = view.X(line.dStart);
        double right = view.X(line.dEnd);
        // The space below a row belongs to it: an end point above the next row's top still ends
        // here.
        const bool lastRow = e.y < nextTop;
        size_t lineStartIndex = lineFirst;
        if (startIndex == SIZE_MAX) {
            // A drag to the left within one row is turned round, so the code below can rely on s
            // lying left of e.
            if (lastRow && s.x > e.x)
                std::swap(s, e);
            // The last character that starts left of the point wins: with characters at 10, 20 and
            // 30 and s.x 25, the selection starts at the one at 20.
            for (size_t j = lineFirst; j < lineEnd; ++j) {
                if (view.X(chars[j].x) < s.x)
                    lineStartIndex = j;
            }
            startIndex = lineStartIndex;
            if (lineStartIndex != lineFirst)
                left = view.X(chars[lineStartIndex].x);
        }
        endIndex = lineEnd;
        if (lastRow) {
            // Goes back from the line's end, dropping characters that start right of the end
            // point, so the one under it stays selected. With characters at 10, 20 and 30 and e.x
            // 25, the third is dropped and the right edge becomes 30.
            for (size_t j = lineEnd; j > lineStartIndex; --j) {
                const __MP_CHARINFO& c = chars[j - 1];
                // Invisible records other than spaces neither stop the walk nor move the edge.
                if (c.bVisible == 0 && c.nChar != ' ')
                    continue;
                if (!(view.X(c.x) > e.x))
                    break;
                endIndex = j - 1;
                right = view.X(c.x);
            }
        }
        if (right > left)
            rects.push_back(pf::MakeRect(left, view.Top(line), right - left, view.Bottom(line) - view.Top(line)));
        if (lastRow)
            break;
    }
    // Points that touch no line give a selection with no text and no rectangles, not null.
    if (startIndex == SIZE_MAX)
        startIndex = endIndex = 0;
    return TxtSelection(std::move(rects), TxtRecordText(*page, startIndex, std::max(startIndex, endIndex)));
}

std::shared_ptr<CMKPageTextObject> CMKTXTFlow::selectTextFromPageStart(CMKDocPageData* pageData, pf::CPoint end)
{
    const CMKTXTPage* page = TxtPageOf(pageData);
    if (page == nullptr || page->lineInfoVec.empty())
        return nullptr;
    const CTxtView view;
    const __MP_LINEINFO& line = page->lineInfoVec.front();
    // The baseline lies between the line's top and bottom, so the made-up start point is sure to
    // hit the first line. selectTextToPageEnd does the same with the end of the last line.
    return hitTestByLine(pageData, pf::MakePoint(view.X(line.dStart), view.Y(line.dBaseline)), end);
}

std::shared_ptr<CMKPageTextObject> CMKTXTFlow::selectTextToPageEnd(CMKDocPageData* pageData, pf::CPoint start)
{
    const CMKTXTPage* page = TxtPageOf(pageData);
    if (page == nullptr || page->lineInfoVec.empty())
        return nullptr;
    const CTxtView view;
    const __MP_LINEINFO& line = page->lineInfoVec.back();
    return hitTestByLine(pageData, start, pf::MakePoint(view.X(line.dEnd), view.Y(line.dBaseline)));
}

std::shared_ptr<CMKPageTextObject> CMKTXTFlow::getWordByPoint(CMKDocPageData* pageData, pf::CPoint point,
                                                              pf::CPoint* start, pf::CPoint* end, bool selectAll)
{
    const CMKTXTPage* page = TxtPageOf(pageData);
    if (page == nullptr)
        return nullptr;
    // With selectAll the point plays no part.
    return selectAll ? AllLines(*page, start, end) : Word(*page, point, start, end);
}

std::shared_ptr<CMKPageTextObject> CMKTXTFlow::Word(const CMKTXTPage& page, pf::CPoint p, pf::CPoint* start,
                                                    pf::CPoint* end)
{
    const CTxtView view;
    const std::vector<__MP_CHARINFO>& chars = page.charInfoVec;
    size_t first = 0;
    for (const __MP_LINEINFO& line : page.lineInfoVec) {
        const size_t lineFirst = first;
        const size_t lineEnd = std::min(chars.size(), lineFirst + static_cast<size_t>(std::max(line.nItemCount, 0)));
        first = lineEnd;
        if (!TxtHasWidth(line) || view.Bottom(line) < p.y)
            continue;
        // Lines above the point were skipped, so a point above this line's top lies between lines
        // or over the first one and selects nothing.
        if (p.y < view.Top(line))
            return nullptr;
        double left = view.X(line.dStart), right = view.X(line.dEnd);
        size_t from = lineFirst, to = lineEnd;
        // Still -1 at the first character when the point is left of it; the run then starts with
        // the line, and its first word is taken.
        int previous = -1;
        for (size_t j = lineFirst; j < lineEnd; ++j) {
            const int kind = TxtWordClass(chars[j].nChar);
            const double x = view.X(chars[j].x);
            // Up to the point, each change of class starts a new run; beyond it, the first change
            // ends the run. With classes 1, 1, 2 at x 10, 20, 30 and a point at 25, records 0 and
            // 1 are taken and the right edge is 30.
            if (x < p.x) {
                if (kind != previous) {
                    from = j;
                    left = x;
                }
            } else if (previous != -1 && kind != TxtWordClass(chars[from].nChar)) {
                to = j;
                right = x;
                break;
            }
            previous = kind;
        }
        const double top = view.Top(line), height = view.Bottom(line) - top;
        // Written as negated tests so that a size that is not a number is refused too.
        if (!(right - left > 0) || !(height > 0))
            return nullptr;
        // One point inside each edge and at mid-height, so that the ends fall on the word's own
        // line and not on its neighbours.
        if (start != nullptr)
            *start = pf::MakePoint(left + 1, top + height / 2);
        if (end != nullptr)
            *end = pf::MakePoint(right - 1, top + height / 2);
        return TxtSelection({pf::MakeRect(left, top, right - left, height)}, TxtRecordText(page, from, to));
    }
    return nullptr;
}

std::shared_ptr<CMKPageTextObject> CMKTXTFlow::AllLines(const CMKTXTPage& page, pf::CPoint* start, pf::CPoint* end)
{
    const CTxtView view;
    std::vector<pf::CRect> rects;
    size_t count = 0;
    for (const __MP_LINEINFO& line : page.lineInfoVec) {
        // Counted before the size test, since lines that get no rectangle still hold text.
        count += static_cast<size_t>(std::max(line.nItemCount, 0));
        const double left = view.X(line.dStart), right = view.X(line.dEnd);
        const double top = view.Top(line), height = view.Bottom(line) - top;
        if (!(right - left > 0) || !(height > 0))
            continue;
        // The list is empty only until the first usable line is stored, so this has to come before
        // the push. The end point is overwritten by each line and is left at the last.
        if (rects.empty() && start != nullptr)
            *start = pf::MakePoint(left + 1, top + height / 2);
        if (end != nullptr)
            *end = pf::MakePoint(right - 1, top + height / 2);
        rects.push_back(pf::MakeRect(left, top, right - left, height));
    }
    // A page without a visible line gives null and leaves both points as they were.
    if (rects.empty())
        return nullptr;
    // The cap keeps the count within the page's text when the lines claim more than it holds.
    const size_t units = std::min(page.pageContent.size(), count);
    return TxtSelection(std::move(rects), page.pageContent.substr(0, units));
}
