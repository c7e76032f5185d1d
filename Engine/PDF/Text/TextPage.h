// CDPKTextPage: the text of one PDF page, collected while the page's content
// runs in text mode (BeginRun, AddGlyph and EndRun for every show operation),
// built once, then queried: text in content order or inside a rectangle,
// hit tests, selection and search.
#pragma once

#include <array>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/PDF/Text/IDPKTextPage.h"
#include "Engine/PDF/Text/TextRunStore.h"

class CDPKPage;

// One match of a page-wide search: a rectangle per span (as the spans store
// them), the spans' texts joined, and where the match lies in that text.
struct DPKTextMatch {
    std::vector<std::array<double, 4>> rects;
    CWideString text;
    int matchOffset = 0;
    int matchLength = 0;
};

class CDPKTextPage : public IDPKTextPage {
public:
    // A page search keeps at most this many matches.
    static constexpr int kMaxMatches = 1001;

    explicit CDPKTextPage(CDPKPage* page) : m_page(page) {}
    ~CDPKTextPage() override = default;

    // This object for the interface ids 0 and 4, else null.
    CDPKTextPage* GetInterface(int id);
    CDPKPage* GetPage() const { return m_page; }

    // Build side.
    void Reset() { m_store.Clear(); }
    void BeginRun(const CDPKGState* state, const CDPKFontResource* text) { m_store.BeginRun(state, text); }
    void AddGlyph(const CDPKGState* state, double x, double y, double advanceX, double advanceY, const uint32_t* codes,
                  int count)
    {
        m_store.AddGlyph(state, x, y, advanceX, advanceY, codes, count);
    }
    void EndRun() { m_store.EndRun(); }
    void Build()
    {
        m_store.MergeOrdered();
        m_store.MergeContentOrder();
    }

    // Queries; points in the text page's coordinates.
    int IsNearText(int x, int y, int anchorX, int anchorY) const;
    // The writing direction of the first span of a flow selection between
    // the points, 0 when nothing is selected.
    double GetTextDirectionAt(int x1, int y1, int x2, int y2);
    int IsOnText(int x, int y) const;
    // The first match at or after the start position: the store's new span
    // list, or null for an empty pattern. The last argument is not used.
    CDPKTextSpanList* FindText(const CWideString& pattern, bool caseSensitive, bool wholeWord, bool splitWords,
                               int startRun, int startCharacter, int context, int);
    // Every match from the page's start, each search resuming after the
    // previous match, up to kMaxMatches. Returns 1 with matches, 2 without,
    // 0 when the search cannot be made (an empty pattern).
    int CollectMatches(const CWideString& pattern, const DPKTextSearchOptions& options,
                       std::vector<DPKTextMatch>& matches);

    CDPKTextRunStore& Store() { return m_store; }
    const CDPKTextRunStore& Store() const { return m_store; }

private:
    CDPKPage* m_page; // not owned
    CDPKTextRunStore m_store;
};
