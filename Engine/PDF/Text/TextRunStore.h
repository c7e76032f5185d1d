// CDPKTextRunStore: the runs of one page's text. Shown glyphs arrive one
// show operation at a time (BeginRun, AddGlyph, EndRun) and become runs; each
// finished run goes twice into the store: into the ordered list, which reads
// the page line by line from the top, and a copy into the content-order list,
// in the order the page's content showed it. Build merges the pieces of a
// line in each list; afterwards the store answers text extraction, selection
// and search. Coordinates are the text page's: origin at the page's top-left
// corner, y growing upward.
#pragma once

#include <limits>
#include <list>
#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/PDF/Core/TextString.h"
#include "Engine/PDF/Text/TextRun.h"
#include "Engine/PDF/Text/TextRunMemory.h"
#include "Engine/PDF/Text/TextSpan.h"

class CDPKFont;
class CDPKFontResource;
class CDPKGState;

// Where a search resumes: a run of the content-order list (from 0) and a
// character in it.
struct DPKTextPosition {
    int run = 0;
    int character = 0;
};

struct DPKTextSearchOptions {
    bool caseSensitive = false;
    bool wholeWord = false;
    bool splitWords = false;
    // Characters of context on each side of a match.
    int context = 0;
};

// Drops a run made in a store's memory and gives the memory back there.
struct DPKTextRunDelete {
    std::pmr::memory_resource* memory = nullptr;
    void operator()(CDPKTextRun* run) const;
};

class CDPKTextRunStore {
public:
    using RunPtr = std::unique_ptr<CDPKTextRun, DPKTextRunDelete>;
    using RunList = std::pmr::list<RunPtr>;

    CDPKTextRunStore() : m_ordered(&m_memory), m_content(&m_memory) {}
    CDPKTextRunStore(const CDPKTextRunStore&) = delete;
    CDPKTextRunStore& operator=(const CDPKTextRunStore&) = delete;

    // Frees the current run, the result list and every run.
    void Clear();

    // Build side. The text object's device font size under the state opens a
    // run; a show operation reached while a run is open extends that run.
    void BeginRun(const CDPKGState* state, const CDPKFontResource* text);
    // One glyph: origin (x, y) in device space, advance after the text
    // matrix and before the CTM, and its code points.
    void AddGlyph(const CDPKGState* state, double x, double y, double advanceX, double advanceY, const uint32_t* codes,
                  int count);
    // A finished run that lies wholly outside area {left, bottom, right,
    // top} (the page's visible box in device space) is dropped: text placed
    // where the reader never sees it is no part of the page's text,
    // selection or search. Without an area every run is kept; Clear forgets
    // it.
    void SetVisibleArea(double left, double bottom, double right, double top);
    void EndRun();
    // Merges the pieces of each line, in both lists.
    void MergeOrdered();
    void MergeContentOrder();

    // Text side. The text of all runs in content order, line feeds between
    // lines of horizontal text when separateLines is set.
    void GetContentText(int separateLines, CWideString& out) const;
    // The text of the ordered runs inside the rectangle.
    void GetTextInRect(double left, double bottom, double right, double top, CWideString& out) const;

    // Selection: mode 1 selects the flow of text from (x1, y1) to (x2, y2),
    // any other mode the characters inside the rectangle of the two corners.
    // The list stays the store's, valid until the next query.
    CDPKTextSpanList* SelectText(double x1, double y1, double x2, double y2, int mode);
    // The first match of the pattern at or after the start position; null
    // for an empty pattern (the previous list stays), else the new list
    // (empty when nothing matched).
    CDPKTextSpanList* FindText(const CWideString& pattern, const DPKTextSearchOptions& options, DPKTextPosition start);
    // True when the point lies strictly inside a run's box.
    bool IsOnText(double x, double y) const;
    // The point lies on text or near a run's end, side or corner, judged
    // from the anchor the pointer started at.
    bool IsNearText(double x, double y, double anchorX, double anchorY) const;

    const RunList& Ordered() const { return m_ordered; }
    // Runs and blocks compared while finding places in the ordered list
    // since the store was cleared: it grows about as n times the square root
    // of n, not as n squared, whatever order the runs come in.
    size_t OrderComparisons() const { return m_orderComparisons; }

    // A stretch of the ordered list and the extreme edges of its runs; the
    // search for a new run's place skips stretches that cannot hold it.
    struct OrderBlock {
        struct Edges {
            double x0, x1, y0, y1;
        };
        RunList::iterator first;
        size_t count = 0;
        Edges low{kHuge, kHuge, kHuge, kHuge};
        Edges high{-kHuge, -kHuge, -kHuge, -kHuge};
        void Include(const CDPKTextRun& r);
        static constexpr double kHuge = std::numeric_limits<double>::infinity();
    };
    const RunList& ContentOrder() const { return m_content; }
    CDPKTextSpanList* Results() const { return m_results.get(); }

private:
    void OpenRun();
    // A new run in the store's memory: empty, or a copy of run.
    RunPtr NewRun(const CDPKTextRun* run);
    bool IsDuplicate(double x, double y, double dx, double dy, uint32_t code) const;
    void InsertOrdered(RunPtr run);
    // Puts run before `before`, counted in the block given, splitting the
    // block when it grows too long; run becomes the last run inserted.
    void PlaceOrdered(size_t block, RunList::iterator before, RunPtr run);
    void RebuildBlocks();
    void Merge(RunList& list, bool ordered);
    CDPKTextSpanList* NewResults();
    CDPKTextSpanList* SelectRange(const CDPKTextRun* startRun, int startIndex, const CDPKTextRun* endRun, int endIndex);
    CDPKTextSpanList* SelectRect(double x1, double y1, double x2, double y2);
    // One search of the pattern's code points into a new list; false when
    // nothing matched.
    bool FindFrom(const std::vector<uint32_t>& pattern, const DPKTextSearchOptions& options, DPKTextPosition start,
                  std::unique_ptr<CDPKTextSpanList>& out) const;

    // The memory of the runs' arrays and of both lists' links. Declared
    // first, so that it goes last.
    CDPKTextRunMemory m_memory;
    RunPtr m_current;
    const CDPKFontResource* m_text = nullptr;
    const CDPKGState* m_state = nullptr;
    double m_fontSize = 0;
    // The glyph-space scale of the Type 3 font met last.
    const CDPKFont* m_scaledFont = nullptr;
    double m_glyphScale = 1;
    // The word-space share of the last font a run started in.
    const CDPKFont* m_spacedFont = nullptr;
    double m_spaceShare = kDPKDefaultSpaceShare;
    RunList m_ordered;
    RunList m_content;
    RunList::iterator m_lastInserted;
    bool m_hasLast = false;
    RunList::iterator m_hint;
    bool m_hasHint = false;
    std::vector<OrderBlock> m_blocks;
    size_t m_lastBlock = 0; // the block of m_lastInserted
    size_t m_orderComparisons = 0;
    int m_nesting = 0;
    bool m_hasArea = false;
    double m_area[4] = {0, 0, 0, 0}; // left, bottom, right, top
    std::unique_ptr<CDPKTextSpanList> m_results;
};

