// The text of a fixed page read back from its text runs: in content order
// line by line, in layout order row by row, and searched with hit
// rectangles and context.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Base/TextHelpers.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Units/TextCursor.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"

namespace {

// Tops of layout-order fragments this close start one row.
constexpr double kRowTopTolerance = 1e-4;

// Sort keys of fragment boxes: a coordinate that is not a number sorts last,
// so the order the sorts rely on stays strict.
double SortKey(double v) { return std::isnan(v) ? HUGE_VAL : v; }

// Makes the fragment of the walk's current run, its box on the page: runs
// are compared where they are drawn, not where their own text places them,
// or objects that only their transforms set apart would share a line. Null
// when memory runs out.
std::unique_ptr<CXEKTextFragment> CurrentFragment(const CXEKObjectWalk& walk)
{
    CFloatMatrix transform;
    CXEKTextUnit* unit = nullptr;
    CXEKTextCode* run = nullptr;
    walk.Current(nullptr, &transform, &unit, &run);
    // A run without a unit is read as direction 0.
    const int32_t rotation = CXEKTextUnit::NormalizeDirection(unit != nullptr ? unit->GetReadDirection() : 0);
    // The exception is turned into null here, and both collectors answer null with kOutOfMemory.
    try {
        auto fragment = std::make_unique<CXEKTextFragment>(unit, run, &transform, rotation);
        fragment->PlaceOnPage();
        return fragment;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void AppendLines(std::wstring& out, const XEKFragmentLines& lines, int option)
{
    for (const XEKFragmentLine& line : lines) {
        // Rows emptied by merging in CollectTextInRect are still in the list and must not produce
        // blank lines.
        if (line.empty())
            continue;
        for (const auto& fragment : line)
            out += fragment->text;
        // With option 0 the lines run together without any separator, so spacing rests on what the
        // joins did to the fragments. Otherwise each line that has fragments ends in a line break,
        // the last one included.
        if (option != 0)
            out += L'\n';
    }
}

// Row measure of layout order, taken before any merge.
struct RowMeasure {
    size_t index = 0;
    uint32_t characters = 0;
    double top = 0;
    double height = 0;
};

bool RowsJoin(const RowMeasure& r, const RowMeasure& u)
{
    // Half the smaller height is the measure for both tests. A row without characters has height
    // 0, which makes the first test impossible to pass.
    const double m = std::min(r.height, u.height) / 2;
    if (std::fabs(r.top - u.top) < m)
        return true;
    // The sum of the heights less the span from the upper top to the lower bottom is the shared
    // height, negative for a gap. Tops 100 and 110 with heights 30 and 10 share 40 + 100 - 130 =
    // 10, more than m = 5, and join. Tops 100 and 106 with heights 10 and 12 share 22 + 100 - 118
    // = 4 and stay apart.
    const double overlap = r.height + u.height + std::min(r.top, u.top) - std::max(r.top + r.height, u.top + u.height);
    return overlap > m;
}

} // namespace

int CXEKPage::CollectLines(std::wstring& out, int option, XEKFragmentLines* lines)
{
    try {
        out.clear();
        XEKFragmentLines own;
        XEKFragmentLines& list = lines != nullptr ? *lines : own;
        list.clear();
        CXEKObjectWalk walk(CreateObjectIterator(kXEKKindText, true));
        // Points at the fragment last kept. The lines hold fragments through unique_ptr, so the
        // address stays good when the vectors grow.
        CXEKTextFragment* previous = nullptr;
        while (walk.Next()) {
            std::unique_ptr<CXEKTextFragment> fragment = CurrentFragment(walk);
            if (!fragment)
                return EngineResult::kOutOfMemory;
            if (previous == nullptr) {
                list.emplace_back();
            } else if (previous->IsOnSameLine(*fragment)) {
                // A shadow or bold imitation: the same text drawn again.
                if (fragment->IsDuplicateOf(*previous, true))
                    continue;
                // Duplicates have left the loop by now without changing previous, so a third copy
                // is compared with the first one again. The join may change the text of previous,
                // which is why the output is put together after the walk.
                previous->JoinWithSpace(*fragment);
            } else {
                // Words broken over a line end are joined only when lines run together, since a
                // line break would otherwise stand between the halves. The fragment before the
                // line's last one goes along as context for that decision, or null when there is
                // none.
                if (option == 0) {
                    const XEKFragmentLine& line = list.back();
                    const CXEKTextFragment* before = line.size() >= 2 ? line[line.size() - 2].get() : nullptr;
                    previous->JoinHyphenated(before, fragment.get());
                }
                list.emplace_back();
            }
            previous = fragment.get();
            list.back().push_back(std::move(fragment));
        }
        AppendLines(out, list, option);
        return EngineResult::kOk;
    } catch (const std::bad_alloc&) {
        if (lines != nullptr)
            lines->clear();
        out.clear();
        return EngineResult::kOutOfMemory;
    }
}

int CXEKPage::CollectTextInRect(std::wstring& out, const CDoubleRect* rect, int option, XEKFragmentLines* rows)
{
    try {
        out.clear();
        XEKFragmentLines own;
        XEKFragmentLines& list = rows != nullptr ? *rows : own;
        list.clear();
        const CDoubleRect area = rect != nullptr ? *rect : CDoubleRect();
        std::vector<std::unique_ptr<CXEKTextFragment>> kept;
        {
            CXEKObjectWalk walk(CreateObjectIterator(kXEKKindText, true));
            while (walk.Next()) {
                std::unique_ptr<CXEKTextFragment> fragment = CurrentFragment(walk);
                if (!fragment)
                    return EngineResult::kOutOfMemory;
                const CXEKTextFragment& f = *fragment;
                // Boxes that merely touch the area count as inside. The test is written as a
                // negated conjunction so that a coordinate that is not a number fails it and the
                // fragment is skipped.
                if (!(f.x0 <= area.right && area.left <= f.x1 && area.bottom >= f.y0 && area.top <= f.y1))
                    continue;
                kept.push_back(std::move(fragment));
            }
        }
        // Rows are formed from neighbours in this order, so the sort by top has to come first.
        // Being stable, it keeps fragments with equal tops in content order.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const auto& a, const auto& b) { return SortKey(a->y0) < SortKey(b->y0); });
        for (auto& fragment : kept) {
            // The comparison is with the first fragment of the row, not the latest, so small steps
            // cannot add up. Tops 10, 10.00005 and 10.00012 give two rows: the third is within the
            // tolerance of the second but not of the first.
            if (list.empty() || std::fabs(fragment->y0 - list.back().front()->y0) > kRowTopTolerance)
                list.emplace_back();
            list.back().push_back(std::move(fragment));
        }

        // Measures before any merge: an emptied row keeps its old ones.
        std::vector<RowMeasure> measures(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            RowMeasure& measure = measures[i];
            measure.index = i;
            measure.top = list[i].front()->y0;
            double weighted = 0;
            for (const auto& fragment : list[i]) {
                const uint32_t n = static_cast<uint32_t>(std::max(fragment->GetTextLength(), 0));
                measure.characters += n;
                weighted += (fragment->y1 - fragment->y0) * n;
            }
            // The mean fragment height weighted by characters: three characters 12 high and one 8
            // high give (36 + 8) / 4 = 11. The test avoids a division by zero for rows of empty
            // fragments.
            measure.height = measure.characters > 0 ? weighted / measure.characters : 0.0;
        }
        std::vector<size_t> order(list.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Rows with the most characters go first and draw in their neighbours, so a short
        // superscript row joins the long text row rather than the reverse. Rows of equal length
        // keep their order from top to bottom.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return measures[a].characters > measures[b].characters; });
        // Row u stays in the list as an empty row, because order and measures refer to rows by
        // index.
        const auto absorb = [&](size_t r, size_t u) {
            for (auto& fragment : list[u])
                list[r].push_back(std::move(fragment));
            list[u].clear();
        };
        for (size_t r : order) {
            // This row has already been taken into a longer one.
            if (list[r].empty())
                continue;
            // Walks upwards from r and stops at the first row that does not join. Counting down
            // inside the condition ends the loop at 0 without an unsigned wrap. The measures of r
            // do not grow with what it absorbs, so rows cannot chain further and further away. An
            // emptied row on the way is still tested by its old measures and can end the walk.
            for (size_t u = r; u-- > 0;) {
                if (!RowsJoin(measures[r], measures[u]))
                    break;
                absorb(r, u);
            }
            // The same walk downwards, again against the measures r had before merging.
            for (size_t d = r + 1; d < list.size(); ++d) {
                if (!RowsJoin(measures[r], measures[d]))
                    break;
                absorb(r, d);
            }
        }

        for (XEKFragmentLine& row : list) {
            // Absorbed fragments were appended behind the row's own, so the order from left to
            // right has to be restored before neighbours are joined.
            std::stable_sort(row.begin(), row.end(),
                             [](const auto& a, const auto& b) { return SortKey(a->x0) < SortKey(b->x0); });
            for (size_t i = 0; i + 1 < row.size(); ++i)
                row[i]->JoinWithSpace(*row[i + 1]);
        }
        if (option == 0) {
            // Remembers the last row with fragments, so a hyphenated word is joined across rows
            // emptied by merging.
            const XEKFragmentLine* current = nullptr;
            for (const XEKFragmentLine& row : list) {
                if (row.empty())
                    continue;
                if (current != nullptr) {
                    const CXEKTextFragment* before =
                        current->size() >= 2 ? (*current)[current->size() - 2].get() : nullptr;
                    // By now the rows are sorted by x, so back and front are the rightmost
                    // fragment of one row and the leftmost of the next.
                    current->back()->JoinHyphenated(before, row.front().get());
                }
                current = &row;
            }
        }
        AppendLines(out, list, option);
        return EngineResult::kOk;
    } catch (const std::bad_alloc&) {
        if (rows != nullptr)
            rows->clear();
        out.clear();
        return EngineResult::kOutOfMemory;
    }
}

int CXEKPage::GetText(wchar_t** out, int* length, int option, int mode)
{
    if (mode != 1 && mode != 2)
        return EngineResult::kInvalidArgument;
    std::wstring text;
    int result = EngineResult::kOk;
    {
        // The text is gathered into a local string under the read lock. This block ends that hold
        // before the write lock is asked for below.
        const CRWLockGuard hold(m_lock, CRWLockGuard::kRead);
        if (mode == 1) {
            result = CollectLines(text, option, nullptr);
        } else {
            CDoubleRect box;
            // Without a page box the default rectangle serves as the area.
            if (GetPageBox(0, &box) != EngineResult::kOk)
                box = CDoubleRect();
            result = CollectTextInRect(text, &box, option, nullptr);
        }
    }
    if (result != EngineResult::kOk)
        return result;
    {
        const CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
        // The old buffer goes before the new one is requested, so the two do not exist at the same
        // time. A pointer from an earlier call dies here, but survives a call that failed before
        // this point.
        m_textBuffer.reset();
        m_textBuffer.reset(new (std::nothrow) wchar_t[text.size() + 1]);
        if (!m_textBuffer)
            return EngineResult::kOutOfMemory;
        std::copy(text.begin(), text.end(), m_textBuffer.get());
        m_textBuffer[text.size()] = L'\0';
    }
    if (out != nullptr)
        *out = m_textBuffer.get();
    // The length includes the terminating zero: the text abc reports 4 and an empty page reports
    // 1.
    if (length != nullptr)
        *length = static_cast<int>(text.size()) + 1;
    return EngineResult::kOk;
}

void CXEKPage::FreeTextRecords()
{
    const CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    m_textBuffer.reset();
    // The hit records point into the boxes and contexts cleared below, so all three go within one
    // hold. Lists handed out by Search are invalid afterwards.
    m_hits.clear();
    m_hits.shrink_to_fit();
    m_hitBoxes.clear();
    m_hitContexts.clear();
}

namespace {

// One fragment's share of a hit.
struct HitPiece {
    CDoubleRect box;
    // Borrowed from the lines collected by Search, as are the fragments of PageFragments.
    const CXEKTextFragment* fragment = nullptr;
    std::wstring text;
};

// A hit as the search builds it before the page takes it over.
struct FoundHit {
    std::unique_ptr<XEKTextBox[]> boxes;
    int32_t count = 0;
    std::unique_ptr<wchar_t[]> context;
    int32_t matchBegin = 0;
    int32_t matchLength = 0;
};

// The page's text as one string over its fragments in reading order, with
// where each fragment starts in it.
struct PageFragments {
    std::wstring text;
    std::vector<const CXEKTextFragment*> fragments;
    std::vector<size_t> starts;

    void Take(const XEKFragmentLines& lines)
    {
        text.clear();
        for (const XEKFragmentLine& line : lines)
            for (const auto& fragment : line) {
                // The start is noted before the text is appended. Fragments abc and de start at 0
                // and 3; an empty fragment shares its start with the one after it.
                starts.push_back(text.size());
                fragments.push_back(fragment.get());
                text += fragment->text;
            }
    }

    // The fragments a hit of n characters at start covers, each with its
    // box cut to the hit. With a context (>= 0) the first and last piece
    // also carry up to that many characters before and after the hit, and
    // matchBegin says where the hit starts in the first piece's text.
    std::vector<HitPiece> HitPieces(size_t start, size_t n, int context, int32_t* matchBegin) const
    {
        // Without a context the pieces carry boxes but no text, and the casts of context to size_t
        // below are not reached with a negative value.
        const bool withContext = context >= 0;
        // The fragment of the first character.
        size_t k = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), start) - starts.begin()) - 1;
        // The search above takes the last fragment starting at or before the hit, which passes
        // over empty ones. starts begins with 0, so the subtraction of 1 cannot wrap. With starts
        // 0 and 6, a hit at 4 falls in fragment 0 with f = 4.
        const size_t f = start - starts[k];
        std::vector<HitPiece> pieces;
        HitPiece first;
        fragments[k]->GetRangeBox(&first.box, static_cast<int>(f), -1);
        first.fragment = fragments[k];
        if (withContext) {
            const std::wstring& own = fragments[k]->text;
            // The context is taken from the fragments, not from the page string, so it keeps its
            // spelling when the search folds case or width.
            const size_t begin = f > static_cast<size_t>(context) ? f - static_cast<size_t>(context) : 0;
            // What follows the hit beyond the context is cut in the end
            // anyway: a long run is not copied once per hit.
            first.text = own.substr(begin, (f - begin) + n + static_cast<size_t>(context));
            size_t gathered = f - begin;
            // Too few characters stand before the hit in its own fragment, so the rest comes from
            // the ends of earlier fragments, nearest first. At the start of the page the context
            // simply stays shorter.
            for (size_t p = k; gathered < static_cast<size_t>(context) && p-- > 0;) {
                const std::wstring& tail = fragments[p]->text;
                const size_t take = std::min(tail.size(), static_cast<size_t>(context) - gathered);
                first.text.insert(0, tail, tail.size() - take, take);
                gathered += take;
            }
            *matchBegin = static_cast<int32_t>(gathered);
        }
        pieces.push_back(std::move(first));
        const size_t end = start + n; // one past the hit
        // Each further fragment the hit reaches into becomes a piece with its whole box. A hit of
        // 4 at 4 over fragments of 6 and 5 characters ends at 8, past 6, so the second is added; 8
        // is within 11, and the loop ends.
        while (end > starts[k] + fragments[k]->text.size() && k + 1 < fragments.size()) {
            ++k;
            HitPiece piece;
            fragments[k]->TransformBox(&piece.box);
            piece.fragment = fragments[k];
            if (withContext)
                piece.text = fragments[k]->text;
            pieces.push_back(std::move(piece));
        }
        HitPiece& last = pieces.back();
        // Index of the hit's last character within the last fragment; in the example above 8 - 1 -
        // 6 = 1.
        const int lastChar = static_cast<int>(end - 1 - starts[k]);
        CDoubleRect head;
        fragments[k]->GetRangeBox(&head, 0, lastChar);
        // Cuts the last box at the end of the hit. When the hit lies in one fragment, that box
        // began at the first character of the hit, so the intersection leaves the hit alone.
        CDoubleRect::Intersect(last.box, last.box, head);
        if (withContext) {
            // Position of the hit's last character within last.text. With one piece the text
            // starts with the leading context, so matchBegin is added; a later piece starts with
            // its fragment.
            const size_t r =
                pieces.size() == 1 ? static_cast<size_t>(*matchBegin) + n - 1 : static_cast<size_t>(lastChar);
            // Length up to the hit's last character plus the trailing context. With lastChar 1 and
            // a context of 2 this is 4, so a piece reading world is cut to worl.
            const size_t wanted = r + static_cast<size_t>(context) + 1;
            if (last.text.size() < wanted) {
                // Borrows from the following fragments until the context is full or the page ends;
                // append takes no more than a fragment has.
                for (size_t p = k + 1; last.text.size() < wanted && p < fragments.size(); ++p)
                    last.text.append(fragments[p]->text, 0, wanted - last.text.size());
            } else {
                last.text.resize(wanted);
            }
        }
        return pieces;
    }
};

// The words looked for, folded as the options ask and the page's text with
// them; false when the keyword splits into nothing. A whole-word search
// holds only for a keyword of ASCII letters and digits.
bool PrepareKeywords(const XEKSearchOptions& options, std::wstring& pageText, std::vector<std::wstring>& keywords,
                     bool* wholeWord)
{
    const std::wstring keyword = options.keyword;
    if (options.splitWords != 0)
        XEKSplitWords(keyword, keywords);
    else
        keywords.push_back(keyword);
    if (keywords.empty())
        return false;
    // Page text and keywords go through the same folding, so the search can compare them directly.
    // The fragment starts were noted before this, so folding must keep the number of characters.
    if (options.caseSensitive == 0) {
        XEKToLower(pageText);
        for (std::wstring& word : keywords)
            XEKToLower(word);
    }
    if (options.foldWidth != 0) {
        XEKFoldWidth(pageText);
        for (std::wstring& word : keywords)
            XEKFoldWidth(word);
    }
    *wholeWord = options.wholeWord != 0;
    // Tests the keyword as given, before splitting. A space is neither letter nor digit, so red
    // car is searched without the whole-word rule even when it is split into words.
    for (wchar_t c : keyword)
        *wholeWord = *wholeWord && XEKIsAsciiAlnum(static_cast<uint32_t>(c));
    return true;
}

// One hit's boxes (and context) from its pieces: kFound, kNone when the
// pieces give no box, kFailed when the text could not be built.
int MakeHit(XEKTextCollector& collector, const std::vector<HitPiece>& pieces, bool withContext, int32_t matchBegin,
            size_t n, FoundHit& hit)
{
    // The collector is shared by all hits of a search, so the pieces of the previous one must go
    // first.
    collector.Clear();
    for (const HitPiece& piece : pieces) {
        auto entry = std::make_unique<XEKTextPiece>();
        entry->x0 = piece.box.left;
        entry->y0 = piece.box.top;
        entry->x1 = piece.box.right;
        entry->y1 = piece.box.bottom;
        entry->rotation = piece.fragment->rotation;
        entry->text = piece.text;
        collector.pieces.push_back(std::move(entry));
    }
    const XEKTextBox* boxes = nullptr;
    int boxCount = 0;
    const wchar_t* text = nullptr;
    int length = 0;
    if (collector.BuildText(&boxes, &boxCount, &text, &length, false, false, true) != EngineResult::kOk)
        return XEKSearchResult::kFailed;
    if (boxCount <= 0)
        return XEKSearchResult::kNone;
    // The collector is cleared for the next hit, so boxes and text are copied out of it. Both
    // copies are owned by the hit from the start and are freed if a later allocation throws.
    hit.boxes.reset(new XEKTextBox[static_cast<size_t>(boxCount)]);
    std::copy(boxes, boxes + boxCount, hit.boxes.get());
    hit.count = boxCount;
    // Without a context, or with an empty one, the pointer stays null and matchBegin and
    // matchLength stay 0.
    if (withContext && length > 0) {
        hit.context.reset(new wchar_t[static_cast<size_t>(length) + 1]);
        std::copy(text, text + length, hit.context.get());
        hit.context[static_cast<size_t>(length)] = L'\0';
        hit.matchBegin = matchBegin;
        hit.matchLength = static_cast<int32_t>(n);
    }
    return XEKSearchResult::kFound;
}

} // namespace

int CXEKPage::Search(const XEKSearchOptions* options, XEKSearchHit** hits, uint32_t* count)
{
    if (hits != nullptr)
        *hits = nullptr;
    if (count != nullptr)
        *count = 0;
    {
        // The earlier hits go before the options are looked at, so even a refused search makes old
        // hit lists invalid.
        const CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
        m_hits.clear();
        m_hitBoxes.clear();
        m_hitContexts.clear();
    }
    // PrepareKeywords builds a string from the keyword without testing it, so null has to be
    // caught here.
    if (options == nullptr || options->keyword == nullptr || options->keyword[0] == L'\0')
        return XEKSearchResult::kFailed;
    try {
        // Must outlive page, which keeps plain pointers to the fragments in these lines.
        XEKFragmentLines lines;
        PageFragments page;
        // Option 0 leaves line breaks out, so a keyword can match across the end of a line.
        if (CollectLines(page.text, 0, &lines) != EngineResult::kOk)
            return XEKSearchResult::kFailed;
        page.Take(lines);
        if (page.fragments.empty())
            return XEKSearchResult::kNone;
        std::vector<std::wstring> keywords;
        bool wholeWord = false;
        if (!PrepareKeywords(*options, page.text, keywords, &wholeWord))
            return XEKSearchResult::kFailed;

        const int context = options->contextLength;
        const size_t textLength = page.text.size();
        std::vector<FoundHit> found;
        XEKTextCollector collector;
        int from = 0;
        for (;;) {
            const std::wstring* needle = nullptr;
            const int at = XEKFindFirstOf(page.text, keywords, from, &needle);
            if (at < 0 || needle == nullptr)
                break;
            // Set before any continue, so each round advances. The step is one character, not the
            // length of the match, so hits may overlap: aa is found in aaaa at 0, 1 and 2.
            from = at + 1;
            const size_t start = static_cast<size_t>(at);
            // The match can be any of the keywords, so its length comes from the one found.
            const size_t n = needle->size();
            if (wholeWord) {
                // The characters on both sides must not be ASCII letters or digits. In concat cat
                // the keyword cat is passed over at 3, after an n, and accepted at 7. The edges of
                // the page count as word ends.
                if (start > 0 && XEKIsAsciiAlnum(static_cast<uint32_t>(page.text[start - 1])))
                    continue;
                if (start + n < textLength && XEKIsAsciiAlnum(static_cast<uint32_t>(page.text[start + n])))
                    continue;
            }
            int32_t matchBegin = 0;
            const std::vector<HitPiece> pieces = page.HitPieces(start, n, context, &matchBegin);
            FoundHit hit;
            const int made = MakeHit(collector, pieces, context >= 0, matchBegin, n, hit);
            // One failed hit fails the whole search, and the hits built so far are freed with
            // found. A hit without boxes is merely left out.
            if (made == XEKSearchResult::kFailed)
                return XEKSearchResult::kFailed;
            if (made == XEKSearchResult::kFound)
                found.push_back(std::move(hit));
        }
        if (found.empty())
            return XEKSearchResult::kNone;

        const CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
        // The three containers get their room before any record is filled, so the loop below does
        // not allocate.
        m_hits.resize(found.size());
        m_hitBoxes.reserve(found.size());
        m_hitContexts.reserve(found.size());
        for (size_t i = 0; i < found.size(); ++i) {
            XEKSearchHit& record = m_hits[i];
            // The addresses are read before the owners are moved, since a moved unique_ptr is
            // null. The move leaves the arrays where they are, so the pointers in the record stay
            // good.
            record.rectangles = found[i].boxes.get();
            record.rectangleCount = found[i].count;
            record.context = found[i].context.get();
            record.matchBegin = found[i].matchBegin;
            record.matchLength = found[i].matchLength;
            m_hitBoxes.push_back(std::move(found[i].boxes));
            // Hits without a context add nothing here, so positions in m_hitContexts need not
            // match those in m_hits.
            if (found[i].context)
                m_hitContexts.push_back(std::move(found[i].context));
        }
        if (hits != nullptr)
            *hits = m_hits.data();
        if (count != nullptr)
            *count = static_cast<uint32_t>(m_hits.size());
        return XEKSearchResult::kFound;
    } catch (const std::bad_alloc&) {
        // The write hold of the try block was released while the exception unwound, so the lock
        // can be taken anew. Clearing leaves the page without half-filled hits, and the caller's
        // outputs still hold the null and 0 set at the start.
        const CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
        m_hits.clear();
        m_hitBoxes.clear();
        m_hitContexts.clear();
        return XEKSearchResult::kFailed;
    }
}
