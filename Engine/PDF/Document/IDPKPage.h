// IDPKPage: a page of an open PDF document behind an interface. The
// document hands it out (IDPKDoc::GetPage) and takes it back
// (IDPKDoc::ReleasePage). Rectangles are in the page's default user space,
// y upward, top the larger y.
#pragma once

#include "Engine/PDF/Document/PageTextTypes.h"
#include "Engine/PDF/Graphics/Geometry.h"

#include <cstdint>
#include <map>
#include <vector>

class CDPKTextPage;
class IDPKAnnotList;
class IDPKEnumerator;
struct DPKDisplayItem;
struct DPKDisplayImageRecord;
struct DPKFontRecord;
struct DPKGraphicsPath;
struct DPKTextRun;

// The blocks BuildDisplayList hands out; each stays the caller's until
// FreeDisplayList. A cell points into the page's display list.
struct DPKDisplayItemsCell {
    const std::vector<DPKDisplayItem*>* items = nullptr;
};
struct DPKDisplayFontsCell {
    const std::map<int32_t, const DPKFontRecord*>* fonts = nullptr;
};
struct DPKDisplayImagesCell {
    const std::map<int32_t, const DPKDisplayImageRecord*>* images = nullptr;
};
// The boxes block: MediaBox, visible box (the CropBox, else the MediaBox),
// BleedBox, TrimBox.
constexpr int kDPKDisplayBoxCount = 4;

// One annotation of a page as GetLinks hands it out: its rectangle and, for
// a link with an action, the action's kind and its information block (null
// for kinds without one, or when the block could not be filled).
struct __DPK_LINKINFO {
    DPKRect rectangle;
    int actionKind;
    void* data;
};
struct DPKImageRecord;

// Interface ids of IDPKPage::GetInterface.
constexpr int kDPKPageInterfaceObject = 0; // the page object itself
constexpr int kDPKPageInterfacePage = 2;   // the IDPKPage part

// Kinds of IDPKPage::GetBox.
constexpr int kDPKBoxMediaRelative = 0; // MediaBox relative to the visible box
constexpr int kDPKBoxVisibleSize = 1;   // (0, H, W, 0), turned for Rotate 90 and 270
constexpr int kDPKBoxVisible = 2;       // the visible box as stored

class IDPKPage {
public:
    virtual ~IDPKPage() = default;
    // The page object for id 0, this interface for id 2, else null.
    virtual void* GetInterface(int id) = 0;
    // Kind 0: the MediaBox relative to the visible box; 1: the visible size
    // (0, H, W, 0), W and H exchanged for Rotate 90 and 270; 2: the visible
    // box. 0 when the page has no attributes yet; 1 otherwise (another kind
    // writes nothing).
    virtual int GetBox(int kind, DPKRect* rectangle) = 0;
    // Always 0.
    virtual int GetStateWord() = 0;
    // Rotate in degrees, 0-359.
    virtual int GetRotation() = 0;
    // UserUnit / 72: inches per unit of the page's default user space.
    virtual double GetUserScale() = 0;
    // One record per annotation of the page, in list order (free them with
    // FreeLinks). 0, and count not written, when the page has none.
    virtual int GetLinks(__DPK_LINKINFO** records, int* count) = 0;
    virtual int FreeLinks(__DPK_LINKINFO* records, int count) = 0;
    // In-place unit conversions: page units to inches (Scale), to
    // millimetres (ScaleMM) and back (Unscale, UnscaleMM) for one length,
    // a point (two numbers) or a rectangle (four). Each returns 1.
    virtual int ScaleLength(double* values) = 0;
    virtual int ScalePoint(double* values) = 0;
    virtual int ScaleRect(double* values) = 0;
    virtual int ScaleLengthMM(double* values) = 0;
    virtual int ScalePointMM(double* values) = 0;
    virtual int ScaleRectMM(double* values) = 0;
    virtual int UnscaleLength(double* values) = 0;
    virtual int UnscalePoint(double* values) = 0;
    virtual int UnscaleRect(double* values) = 0;
    virtual int UnscaleLengthMM(double* values) = 0;
    virtual int UnscalePointMM(double* values) = 0;
    virtual int UnscaleRectMM(double* values) = 0;
    // The images the page's last rendering placed: their number into *count
    // and, when records is given, a record each. 0 before the page was
    // rendered; 1.
    virtual int GetImages(DPKImageRecord* records, int* count) = 0;
    // A new enumerator over the images of the render cache; give it back
    // with ReleaseObject.
    virtual IDPKEnumerator* CreateCacheEnumerator() = 0;
    // Deletes an object the page handed out; null is ignored.
    virtual void ReleaseObject(IDPKEnumerator* object) = 0;
    // Drops what interpretation made of the page; 1.
    virtual int ReleaseCaches() = 0;
    // Drops one reference; the count left.
    virtual int Release() = 0;

    // Page text. Every text, rectangle and result handed out stays the
    // page's and is valid until the next call of the same kind. Text
    // coordinates have the page's top-left corner at the origin, y upward.
    // The text-analysis object, built on first use; null when the page
    // yields none.
    virtual CDPKTextPage* GetTextAnalysis() = 0;
    // Kind 1: the text in content order, a line feed between lines when
    // lineFeeds is set; kind 2: the text inside the page's visible box; any
    // other kind: empty. 0 when the page has no text, else 1.
    virtual int GetTextSpan(const wchar_t** text, int* length, int lineFeeds, int kind) = 0;
    // The text between two points (mode 1, the flow of text) or in their
    // rectangle (any other mode): a rectangle per span and the spans' text.
    // 1 with at least one span, else 0 with every output null or 0.
    virtual int SelectText(int x1, int y1, int x2, int y2, int mode, int reserved, __DPK_IRECT** rects, int* count,
                           const wchar_t** text, int* length) = 0;
    // Every match of the pattern, at most 1001: 1 with matches, 2 without
    // (or without text), 0 when the search cannot be made.
    virtual int FindText(const __DPK_SEARCHOPTION* options, __DPK_SEARCHRESULT** results, int* count) = 0;
    // The page's annotation list (read from its Annots when the page
    // loads); null when it has none or its list was removed.
    virtual IDPKAnnotList* GetAnnotList() = 0;
    // The list, made (with an empty Annots array) when the page has none,
    // brought back when it was removed.
    virtual IDPKAnnotList* CreateAnnotList() = 0;
    // Removes every annotation of the page; the next save writes that.
    virtual void RemoveAnnotList() = 0;

    // The page's lists. The text list's runs with their glyphs: the list
    // is built on first call and again when mode differs from the last
    // call's; 0 when there is no list, else 1 with the first run (null for
    // a page without text).
    virtual int GetTextList(const DPKTextRun** first, int mode) = 0;
    // The painted paths, built on first call; 0 when there is no list, else
    // 1 with the first path.
    virtual int GetGraphicsList(const DPKGraphicsPath** first) = 0;
    // Records the page and its annotation appearances into a new display
    // list: the items, the font and image tables and the boxes block (when
    // the page has attributes) as new blocks. 1 when a list exists, else 0.
    virtual int BuildDisplayList(DPKDisplayItemsCell** items, DPKDisplayFontsCell** fonts,
                                 DPKDisplayImagesCell** images, DPKRect** boxes) = 0;
    // Frees the display list and the four blocks, setting each pointer to
    // null; 1.
    virtual int FreeDisplayList(DPKDisplayItemsCell** items, DPKDisplayFontsCell** fonts,
                                DPKDisplayImagesCell** images, DPKRect** boxes) = 0;
};
