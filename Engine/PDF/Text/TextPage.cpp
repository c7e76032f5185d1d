/*
 * Answers questions about a page's text by passing them to the run store m_store and turning its
 * true or false into 1 or 0. CollectMatches drives the store's search in a loop: the last span of
 * one match holds the position from which the next search starts.
 */
#include "Engine/PDF/Text/TextPage.h"

#include <new>

namespace {

constexpr int kInterfaceBase = 0;
constexpr int kInterfaceTextPage = 4;
constexpr int kFlowMode = 1;

} // namespace

CDPKTextPage* CDPKTextPage::GetInterface(int id)
{
    return id == kInterfaceBase || id == kInterfaceTextPage ? this : nullptr;
}

int CDPKTextPage::IsNearText(int x, int y, int anchorX, int anchorY) const
{
    return m_store.IsNearText(x, y, anchorX, anchorY) ? 1 : 0;
}

double CDPKTextPage::GetTextDirectionAt(int x1, int y1, int x2, int y2)
{
    const CDPKTextSpanList* list = m_store.SelectText(x1, y1, x2, y2, kFlowMode);
    const CDPKTextSpan* first = list != nullptr ? list->GetAt(0) : nullptr;
    // A result of 0 is ambiguous, since rightward text has the rotation 0 as well.
    return first != nullptr ? first->rotation : 0;
}

int CDPKTextPage::IsOnText(int x, int y) const { return m_store.IsOnText(x, y) ? 1 : 0; }

CDPKTextSpanList* CDPKTextPage::FindText(const CWideString& pattern, bool caseSensitive, bool wholeWord,
                                         bool splitWords, int startRun, int startCharacter, int context, int)
{
    DPKTextSearchOptions options;
    options.caseSensitive = caseSensitive;
    options.wholeWord = wholeWord;
    options.splitWords = splitWords;
    options.context = context;
    return m_store.FindText(pattern, options, {startRun, startCharacter});
}

int CDPKTextPage::CollectMatches(const CWideString& pattern, const DPKTextSearchOptions& options,
                                 std::vector<DPKTextMatch>& matches)
{
    matches.clear();
    DPKTextPosition resume;
    // A page full of a short pattern stays bounded: the search stops at
    // kMaxMatches.
    while (static_cast<int>(matches.size()) < kMaxMatches) {
        const CDPKTextSpanList* list = m_store.FindText(pattern, options, resume);
        // A null list ends the call with 0 even if earlier rounds have filled matches, so the
        // return value has to be checked before the vector is used.
        if (list == nullptr)
            return 0;
        if (list->GetCount() == 0)
            break;
        try {
            DPKTextMatch match;
            for (int i = 0; i < list->GetCount(); ++i) {
                std::array<double, 4> rect;
                list->GetAt(i)->GetRect(rect.data());
                match.rects.push_back(rect);
            }
            // The last span carries the text of every piece; the others hold
            // a placeholder that would shift the match's offset.
            const CDPKTextSpan* last = list->GetAt(list->GetCount() - 1);
            match.text = last->text;
            match.matchOffset = last->matchStart;
            // matchEnd is exclusive: a start of 3 and an end of 8 give a length of 5.
            match.matchLength = last->matchEnd - last->matchStart;
            matches.push_back(std::move(match));
            // Without this step the loop would find the same match again until kMaxMatches.
            resume = {last->resumeRun, last->resumeChar};
        } catch (const std::bad_alloc&) {
            // Out of memory ends the search but keeps the matches already stored, so the result is
            // still 1 if there are any.
            break;
        }
    }
    return matches.empty() ? 2 : 1;
}
