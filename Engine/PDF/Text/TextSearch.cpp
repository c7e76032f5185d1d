// Search on page text: the first match of a pattern in content order from a
// resume position, a match running on from one run into the next.
#include <algorithm>
#include <string>
#include <vector>

#include "Engine/Base/TextHelpers.h"
#include "Engine/PDF/Text/TextRunStore.h"

namespace {

// The best resume position of split words starts beyond any real one.
constexpr int kNoPosition = 65535;

// One run a match touches: the run (numbered in content order), where the
// match starts in it and how it ends (0 whole match here, 1 runs on into the
// next run, 2 ends here at character end).
struct Fragment {
    const CDPKTextRun* run;
    int index;
    int start;
    int mode;
    int end;
};

// Orders matches by resume position, which stands one character after a match's start, so the
// smaller one belongs to the match that begins first. The test is strict: on a tie the word tried
// earlier keeps its place.
bool Earlier(const CDPKTextSpan& span, DPKTextPosition best)
{
    return span.resumeRun < best.run || (span.resumeRun == best.run && span.resumeChar < best.character);
}

} // namespace

// Null comes back for an empty pattern, or when NewResults gives no list. With two or more split
// words, each word is searched on its own from the same start, and the result holds the earliest
// match of one word, not a match for each.
CDPKTextSpanList* CDPKTextRunStore::FindText(const CWideString& pattern, const DPKTextSearchOptions& options,
                                             DPKTextPosition start)
{
    if (pattern.IsEmpty())
        return nullptr;
    std::vector<uint32_t> codes;
    bool malformed = false;
    for (int i = 0; i < pattern.GetLength(); ++i) {
        const uint32_t c = static_cast<uint32_t>(pattern.GetString()[i]);
        malformed = malformed || XEKIsSurrogate(c) || c > 0x10FFFF;
        codes.push_back(c);
    }
    CDPKTextSpanList* list = NewResults();
    if (list == nullptr || malformed)
        return list;
    std::vector<std::vector<uint32_t>> words;
    if (options.splitWords)
        XEKSplitWordsOf(codes, words);
    if (words.size() < 2) {
        std::unique_ptr<CDPKTextSpanList> found;
        if (FindFrom(codes, options, start, found))
            m_results = std::move(found);
        return m_results.get();
    }
    DPKTextPosition best{kNoPosition, kNoPosition};
    for (const std::vector<uint32_t>& word : words) {
        std::unique_ptr<CDPKTextSpanList> found;
        if (!FindFrom(word, options, start, found))
            continue;
        const CDPKTextSpan* first = found->GetAt(0);
        if (first != nullptr && Earlier(*first, best)) {
            best = {first->resumeRun, first->resumeChar};
            m_results = std::move(found);
        }
    }
    return m_results.get();
}

bool CDPKTextRunStore::FindFrom(const std::vector<uint32_t>& pattern, const DPKTextSearchOptions& options,
                                DPKTextPosition start, std::unique_ptr<CDPKTextSpanList>& out) const
{
    const int n = static_cast<int>(pattern.size());
    if (n == 0)
        return false;
    // Whole-word matching applies only when every pattern character passes the alphanumeric test;
    // a pattern such as "a-b" is searched as plain text.
    const bool wholeWord = options.wholeWord && std::all_of(pattern.begin(), pattern.end(), XEKIsAsciiAlnum);
    auto same = [&](uint32_t a, uint32_t b) {
        return options.caseSensitive ? a == b : XEKFoldAscii(a) == XEKFoldAscii(b);
    };
    const std::vector<const CDPKTextRun*> runs = [&] {
        std::vector<const CDPKTextRun*> all;
        for (const auto& entry : m_content)
            all.push_back(entry.get());
        return all;
    }();
    const int runCount = static_cast<int>(runs.size());
    std::vector<Fragment> fragments;
    // Only the start run honours start.character. A negative start.run begins at run 0, character
    // 0, and one past the last run finds nothing.
    for (int r = std::max(start.run, 0); r < runCount && fragments.empty(); ++r) {
        const CDPKTextRun& run = *runs[static_cast<size_t>(r)];
        const int count = run.Count();
        for (int s = r == start.run ? std::max(start.character, 0) : 0; s < count; ++s) {
            // Word edges are tested inside one run only: a match at character 0 passes whatever
            // the run before it ends with.
            if (wholeWord && s > 0 && XEKIsAsciiAlnum(run.codes[static_cast<size_t>(s - 1)]))
                continue;
            // Match from (r, s), running on into the following runs.
            std::vector<Fragment> pieces;
            int k = 0;
            int at = r;
            int pos = s;
            int from = s;
            bool failed = false;
            // k walks the pattern while at and pos walk the text. Searching "abcd" in the runs
            // "xab" and "cdy" from s = 1 matches two characters, stores the piece 1 to 2 with mode
            // 1, moves to the next run at pos 0 and stops with pos 2, so the last piece is 0 to 1
            // with mode 2.
            while (k < n) {
                const CDPKTextRun& current = *runs[static_cast<size_t>(at)];
                if (pos < current.Count()) {
                    if (!same(current.codes[static_cast<size_t>(pos)], pattern[static_cast<size_t>(k)])) {
                        failed = true;
                        break;
                    }
                    ++pos;
                    ++k;
                    continue;
                }
                if (at + 1 >= runCount) {
                    failed = true;
                    break;
                }
                // Reached only while pattern characters remain, so a match ending exactly at a
                // run's end adds no piece for the next run.
                pieces.push_back({&current, at, from, 1, current.Count() - 1});
                ++at;
                pos = 0;
                from = 0;
            }
            if (failed)
                continue;
            const CDPKTextRun& last = *runs[static_cast<size_t>(at)];
            if (wholeWord && pos < last.Count() && XEKIsAsciiAlnum(last.codes[static_cast<size_t>(pos)]))
                continue;
            pieces.push_back({&last, at, from, pieces.empty() ? 0 : 2, pos - 1});
            fragments = std::move(pieces);
            break;
        }
    }
    if (fragments.empty())
        return false;

    out = std::make_unique<CDPKTextSpanList>();
    std::wstring joined;
    int matchStart = 0;
    for (size_t i = 0; i < fragments.size(); ++i) {
        const Fragment& f = fragments[i];
        const CDPKTextRun& run = *f.run;
        const int count = run.Count();
        const int c = std::max(options.context, 0);
        const int begin = std::max(0, f.start - c);
        // The sum is 64-bit because a huge context would overflow an int. The end is exclusive,
        // and a window that would stop one character short takes that one too: with 10 characters,
        // start 2, n 3 and context 4, wanted is 9 and end becomes 10.
        const long long wanted = static_cast<long long>(f.start) + n + c;
        const int end = wanted < count - 1 ? static_cast<int>(wanted) : count;
        if (end > begin)
            DPKAppendCodePoints(&run.codes[static_cast<size_t>(begin)], end - begin, joined);
        // The match's offset in the joined text: with context 5, a start of 2 gives 2, since the
        // window is cut at the run's beginning, and a start of 9 gives 5.
        if (i == 0)
            matchStart = f.start - c <= 0 ? f.start : c;
        double startEdge = run.StartOf(f.start);
        double endEdge;
        if (f.mode == 0)
            endEdge = run.boundaries[static_cast<size_t>(std::min(f.start + n - 1, count - 1))];
        else if (f.mode == 1)
            endEdge = run.rotation == kDPKTextUpward ? run.y1 : run.rotation == kDPKTextDownward ? run.y0 : run.x1;
        else
            endEdge = run.boundaries[static_cast<size_t>(f.end)];
        CDPKTextSpan* span = out->Append();
        if (span == nullptr)
            return false;
        span->rotation = run.rotation;
        // In all three branches rect[1] takes the upper y and rect[3] the lower one, the reverse
        // of the order SelectRect stores.
        if (run.IsHorizontal()) {
            span->rect[0] = startEdge;
            span->rect[1] = run.y1;
            span->rect[2] = endEdge;
            span->rect[3] = run.y0;
        } else if (run.rotation == kDPKTextUpward) {
            span->rect[0] = run.x0;
            span->rect[1] = endEdge;
            span->rect[2] = run.x1;
            span->rect[3] = startEdge;
        } else {
            span->rect[0] = run.x0;
            span->rect[1] = startEdge;
            span->rect[2] = run.x1;
            span->rect[3] = endEdge;
        }
        // Resuming one character after the match's start, not after its end, lets overlapping
        // matches be found: "aa" in "aaaa" is met at 0, 1 and 2. From a run's last character the
        // position moves on to the next run.
        const bool lastCharacter = f.start == count - 1;
        span->resumeRun = lastCharacter ? f.index + 1 : f.index;
        span->resumeChar = lastCharacter ? 0 : f.start + 1;
    }
    // Every span carries the same match range, but the joined text it refers to is stored on the
    // last span only.
    for (int i = 0; i < out->GetCount(); ++i) {
        CDPKTextSpan* span = out->GetAt(i);
        span->matchStart = matchStart;
        span->matchEnd = matchStart + n;
        if (i == out->GetCount() - 1)
            span->text = joined.c_str();
    }
    return true;
}
