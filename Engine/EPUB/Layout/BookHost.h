// What the chapter layout hands to the book and asks of it: the display
// records of borders and backgrounds per page, the page objects (glyph runs
// and images) the chapter's pages draw, and CEPKBookHost, the callback object
// through which the layout reaches the book (block processors, fonts, images,
// links, pages). The layout never draws; it records.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Engine/EPUB/Style/Style.h"
#include "Engine/Layout/HTML/IHTMLBlockProcessor.h"

struct EPKImageRef;
struct EPKLinkRef;
struct EPKSvgPicture;

// One side set of a bordered box on one page (px, page-relative).
struct EPKEdgeRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool leftEdge = false;
    bool topEdge = false;
    bool rightEdge = false;
    bool bottomEdge = false;
    bool middleLine = false;
};

// A filled rectangle on one page (px, page-relative); page backgrounds too.
struct EPKBackgroundRecord {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    EPKColor color;
};

// How a border line looks; sides that look the same share one group.
struct EPKBorderKey {
    int widthKind = 0;
    int widthUnit = 0;
    double widthValue = 0;
    int lineStyle = 0;
    EPKColor color;
};

struct EPKBorderKeyLess {
    bool operator()(const EPKBorderKey& a, const EPKBorderKey& b) const;
};

using EPKEdgesByPage = std::map<int, std::vector<EPKEdgeRect>>;
using EPKBackgroundsByPage = std::map<int, std::vector<EPKBackgroundRecord>>;

// The decorations of a chapter's pages in two layers: 0 blocks, rules, table
// cells and page backgrounds; 1 inline elements.
struct EPKDisplayStore {
    std::map<EPKBorderKey, EPKEdgesByPage, EPKBorderKeyLess> borders[2];
    EPKBackgroundsByPage backgrounds[2];
};

void ClearDisplayStore(EPKDisplayStore& store);

namespace EPKPageObjectKind {
constexpr int kText = 1;
constexpr int kImage = 2;
} // namespace EPKPageObjectKind

struct EPKPageObject {
    explicit EPKPageObject(int k) : kind(k) {}
    virtual ~EPKPageObject() = default;
    int kind;
    int objectId = 0;
};

// Consecutive glyphs of one run: the text they show and each glyph's origin
// (mm, page-relative).
struct EPKTextObject : EPKPageObject {
    EPKTextObject() : EPKPageObject(EPKPageObjectKind::kText) {}
    EPKColor color{EPKColorKind::kRgb, 255, 0, 0, 0};
    const wchar_t* text = nullptr;
    std::vector<double> origins; // x, y pairs
    int placed = 0;
    int total = 0; // the capacity: the rest of the run from the first glyph
    int fontId = 0;
    double fontSize = 0; // px
    int item = -1;       // the layout item shown; -1 for a hyphen added at a break
};

struct EPKImageObject : EPKPageObject {
    EPKImageObject() : EPKPageObject(EPKPageObjectKind::kImage) {}
    double x = 0; // mm, page-relative
    double y = 0;
    double width = 0;
    double height = 0;
    const EPKImageRef* image = nullptr;
    int item = -1; // the layout item shown; a picture inside a link carries the link
};

// The font fields of an element or a ruby run that the host's font lookup
// fills.
struct EPKFontFields {
    int refKind = 0;
    const wchar_t* font = nullptr;
    int handle = 0;
};

// A placed SVG picture: its box on the page (px, page-relative).
struct EPKPlaceRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// Where a placed element's glyphs begin on a page, for a book that asked
// for them (the settings' anchor capture). An element that goes on over a
// page break gets a record on each page.
struct EPKAnchorRecord {
    int objectId = 0; // from the package's id counter
    int item = -1;    // the layout item
    int page = 0;
    // The innermost block with a background around the element differs
    // from the last record's, or the page changed: a background segment
    // starts here.
    bool newBackground = false;
    // The blocks that ended after the element and before the next record
    // (innermost first).
    std::vector<const CEPKStyle*> endedBlocks;
};

class CEPKBookHost {
public:
    virtual ~CEPKBookHost() = default;
    virtual int GetMode() { return 2; }
    // Null when the book has no chapter object n.
    virtual EPKDisplayStore* GetDisplayStore(int chapter) = 0;
    virtual void AddLink(const EPKLinkRef* link, int value, int chapter) = 0;
    // The page has started: the chapter holds at least that many pages.
    virtual bool EnsurePages(int page, int chapter) = 0;
    // The host keeps the object (false: it was dropped); the layout may still
    // append glyphs to a text object it handed over while its run is placed.
    virtual bool AddPageObject(int page, int chapter, std::unique_ptr<EPKPageObject> object) = 0;
    virtual int RegisterImage(int chapter, const EPKImageRef& image) = 0;
    virtual IHTMLBlockProcessor* CreateBlockProcessor(void* feeder, ItemCallback callback) = 0;
    virtual int DestroyBlockProcessor(IHTMLBlockProcessor* processor) = 0;
    // Fills the font fields for the style and character-set class and
    // answers the font id (0 when no font serves).
    virtual int GetFont(EPKFontFields& out, const CEPKStyle* style, int charset, bool embeddedAllowed) = 0;
    virtual bool GetImageSize(const EPKImageRef& image, int& width, int& height) = 0;
    virtual bool PlaceImage(int page, int chapter, const EPKSvgPicture* picture, const EPKPlaceRect& rect) = 0;
    // Takes an anchor record (false: dropped). A kept record must live until
    // the layout call that made it returns: the layout still appends the
    // blocks that end after its element. A book that records no anchors
    // keeps none.
    virtual bool AddAnchor(int page, int chapter, std::unique_ptr<EPKAnchorRecord> record)
    {
        (void)page;
        (void)chapter;
        (void)record;
        return false;
    }
};
