// CDPKTextPage: the text of one PDF page, collected while the page's content
// runs in text mode (BeginRun, AddGlyph and EndRun for every show operation),
// built once, then queried: text in content order or inside a rectangle,
// hit tests, selection and search.
#pragma once

#include <array>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/PDF/Content/IDPKTextSink.h"
#include "Engine/PDF/Document/IDPKTextPage.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Text/TextRunStore.h"

class CDPKImage;
class CDPKPage;

// One match of a page-wide search: a rectangle per span (as the spans store
// them), the spans' texts joined, and where the match lies in that text.
struct DPKTextMatch {
    std::vector<std::array<double, 4>> rects;
    CWideString text;
    int matchOffset = 0;
    int matchLength = 0;
};

// The image under a point as GetImageAt hands it out: a copy of its bitmap
// header with the palette, and of its pixel rows (each padded to 4 bytes),
// the top row as the page shows it first.
struct DPKTextImage {
    std::vector<uint8_t> header;
    std::vector<uint8_t> bits;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

// The link under a point as GetLinkAt reports it.
struct DPKTextLink {
    DPKRect rect;           // the annotation's Rect, in default user space
    int found = 0;          // 1
    int annotationKind = 0; // 3, a link
    int actionKind = -1;    // the link's action kind, -1 without one
};

class CDPKTextPage : public IDPKTextSink, public IDPKTextPage {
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
    void BeginRun(const CDPKGState* state, const CDPKFontResource* text) override { m_store.BeginRun(state, text); }
    void AddGlyph(const CDPKGState* state, double x, double y, double advanceX, double advanceY, const uint32_t* codes,
                  int count) override
    {
        m_store.AddGlyph(state, x, y, advanceX, advanceY, codes, count);
    }
    void EndRun() override { m_store.EndRun(); }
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
    // 1 when the page has been drawn and an image it drew lies under the
    // point.
    int IsImageAt(int x, int y);
    // That image's pixels, decoded at full size, into out; 1, or 0 when no
    // image lies there or it cannot be decoded.
    int GetImageAt(int x, int y, DPKTextImage* out);
    // The first link of the page's annotations under the point; 1, or 0
    // when there is none.
    int GetLinkAt(int x, int y, DPKTextLink* out);
    // The action of that link written into out, a block of the action's
    // kind (the kind GetLinkAt reports); 1, or 0 when no link with an
    // action lies there or its block cannot be filled. The third argument
    // is not used.
    int GetLinkActionAt(int x, int y, int, void* out);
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
    // The image the page drew under the point, null when none or before
    // the page was drawn. Called under the page's lock.
    CDPKImage* ImageAt(int x, int y) const;

    CDPKPage* m_page; // not owned
    CDPKTextRunStore m_store;
};
