// Reflow items: the small pieces a reflowed story is made of (text runs,
// breaks, images standing for page objects, ruby and groups). Each writes
// itself as HTML, fills a run record for the reflow layout and tells how many
// characters it stands for, which positions and text queries count in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/Layout/LayoutItems.h"

class CXEKLayoutContext;
class CXEKNode;
class CXEKPageHolder;
class CXEKPieceStyle;
class CXEKPageObject;
class CXEKPageBlock;
class CXEKFont;
class CXEKDrawParam;
class IXEKHtmlHost;
class IDrawDevice;
struct XEKLayoutFont;

// Item kinds.
constexpr int kXEKItemBase = 0;
constexpr int kXEKItemBreak = 1;
constexpr int kXEKItemPageBreak = 2;
constexpr int kXEKItemText = 3;
constexpr int kXEKItemImage = 4;
constexpr int kXEKItemCharGroup = 5;
constexpr int kXEKItemIntGroup = 6;
constexpr int kXEKItemRuby = 7;

// Piece kinds the writers and the layout look at.
constexpr int kXEKPieceSuperscript = 14;
constexpr int kXEKPieceSubscript = 15;

// Image placements.
constexpr int kXEKPlaceFloating = 0;
constexpr int kXEKPlaceParagraph = 1;

// The record one item fills for the layout engine. The layout's nested run
// carries the same fields: kind, text, the text length (left at -1, up to the
// terminating zero), the font by name or by handle, size, weight and slant
// (its style field), the lowered and raised bytes with the script size, and a
// box followed by the four margins.
using XEKLayoutRun = ComplexSubItem;

// What PrepareLayout hands the layout for ruby and the two group kinds.
using XEKRubyLayoutBlock = ComplexRubyGroup;
using XEKCharGroupLayoutBlock = ComplexUprightGroup;
using XEKIntGroupLayoutBlock = ComplexEmbeddedBlock;

class CXEKHtmlItem;
using XEKHtmlItemList = std::vector<CXEKHtmlItem*>;

class CXEKHtmlItem {
public:
    CXEKHtmlItem() = default;
    virtual ~CXEKHtmlItem() = default;
    CXEKHtmlItem(const CXEKHtmlItem&) = delete;
    CXEKHtmlItem& operator=(const CXEKHtmlItem&) = delete;

    virtual int GetKind() const { return kXEKItemBase; }
    virtual int IsParagraphEnd() const { return 0; }
    virtual int Merge(CXEKHtmlItem* other);
    // The characters the item stands for.
    virtual int GetLength() const { return 0; }
    virtual int IsInline() const { return 1; }
    virtual int AppendNewline() { return 0; }
    virtual void PreloadResources(CXEKPageHolder* pages);
    // 1 when the item filled the run; 0 leaves the record to the next item.
    virtual int FillLayoutRun(CXEKLayoutContext* context, XEKLayoutRun* run);
    virtual void CopyAttributes(const CXEKHtmlItem* other);
    virtual void CollectLeaves(XEKHtmlItemList& leaves);
    // The item's HTML into out; nonzero when it wrote something.
    virtual int WriteHTML(CXEKPageHolder* pages, CWideString& out, IXEKHtmlHost* host);

    // The style's ID, or 0 without a style.
    int32_t GetStyleID() const;
    uint8_t GetSoftFlag() const { return softFlag; }

    int32_t reserved = 0;
    CXEKPieceStyle* style = nullptr; // not owned
    // The style of the paragraph the item is laid out in; not owned.
    CXEKPieceStyle* paragraphStyle = nullptr;
    int32_t pieceKind = 0;
    int32_t placement = kXEKPlaceParagraph;
    int32_t pieceValue = 1000;
    int32_t alignment = 0;
    uint8_t softFlag = 0;
};

class CXEKHtmlBreak final : public CXEKHtmlItem {
public:
    explicit CXEKHtmlBreak(uint8_t soft) { softFlag = soft; }
    int GetKind() const override { return kXEKItemBreak; }
    int GetLength() const override { return 1; }
    int WriteHTML(CXEKPageHolder* pages, CWideString& out, IXEKHtmlHost* host) override;
};

class CXEKHtmlPageBreak final : public CXEKHtmlItem {
public:
    int GetKind() const override { return kXEKItemPageBreak; }
    int WriteHTML(CXEKPageHolder* pages, CWideString& out, IXEKHtmlHost* host) override;
};

class CXEKHtmlText final : public CXEKHtmlItem {
public:
    CXEKHtmlText(const wchar_t* text, uint8_t soft, int32_t paragraphEnd);

    int GetKind() const override { return kXEKItemText; }
    int IsParagraphEnd() const override { return paragraphEnd; }
    int Merge(CXEKHtmlItem* other) override;
    int GetLength() const override { return static_cast<int>(text.GetLength()); }
    int AppendNewline() override;
    void PreloadResources(CXEKPageHolder* pages) override;
    int FillLayoutRun(CXEKLayoutContext* context, XEKLayoutRun* run) override;
    void CopyAttributes(const CXEKHtmlItem* other) override;
    int WriteHTML(CXEKPageHolder* pages, CWideString& out, IXEKHtmlHost* host) override;
    // The page, and from a text object its font, draw parameter, size (the
    // unit's size under the object's scale) and alpha.
    void SetAttributesFromObject(int32_t page, const CXEKPageObject* object);

    int32_t pageID = 0;
    int32_t fontID = 0;
    int32_t drawParamID = 0;
    double size = 0.0;
    float alpha = 1.0f;
    CWideString text;
    int32_t paragraphEnd = 0;
};

class CXEKHtmlImage final : public CXEKHtmlItem {
public:
    // The image of a page object; a null object leaves the IDs and box 0.
    CXEKHtmlImage(int32_t pageID, const CXEKPageObject* object);
    // The image of a page block reflowed as one block; other blocks leave
    // the IDs and box 0.
    CXEKHtmlImage(int32_t pageID, CXEKPageBlock* block);

    int GetKind() const override { return kXEKItemImage; }
    int GetLength() const override { return 1; }
    int FillLayoutRun(CXEKLayoutContext* context, XEKLayoutRun* run) override;
    int WriteHTML(CXEKPageHolder* pages, CWideString& out, IXEKHtmlHost* host) override;
    // Appends the text inside what the item shows: the page objects of a
    // composite unit, or the reflow items of a block, read joined.
    static void GetText(CWideString& out, const CXEKHtmlImage& item, CXEKPageHolder* pages);

    // Where the picture lands on a device: the corner the top-left of the
    // item's box goes to, the size it takes there, and its turn about that
    // corner (0, 90, 180 or 270 degrees; x runs down at 90).
    struct Destination {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        int rotation = 0;
    };
    // Draws the page object the item stands for (the page block when the
    // object ID is 0) from the item's box into the destination; nothing
    // when its page or its object cannot be found. 0 drawn, 1 not found,
    // 5 for a box without extent or a destination that is not finite.
    static int DrawImage(const CXEKHtmlImage& item, CXEKPageHolder* pages, IDrawDevice* device,
                         const Destination& destination);
    // The item drawn on the device at the corner, size and turn: the image
    // of a reflow page.
    int ExportImage(CXEKPageHolder* pages, IDrawDevice* device, double x, double y, double width, double height,
                    int rotation) const;

    int32_t pageID = 0;
    int32_t objectID = 0;
    int32_t unitID = 0;
    int32_t blockID = 0;
    double box[4] = {0, 0, 0, 0}; // left, top, right, bottom, document units

private:
    struct Export {
        int32_t number = 0;
        CWideString src;
        CWideString dynsrc;
    };
    int ExportObject(CXEKPageHolder* pages, IXEKHtmlHost* host, Export& out);
    int ExportBlock(CXEKPageHolder* pages, IXEKHtmlHost* host, Export& out);
};

// A plain group of items; it owns its children.
class CXEKHtmlGroup : public CXEKHtmlItem {
public:
    // Takes ownership of the items of the list.
    explicit CXEKHtmlGroup(const XEKHtmlItemList& items) : children(items) {}
    ~CXEKHtmlGroup() override;

    int GetLength() const override;
    void CollectLeaves(XEKHtmlItemList& leaves) override;
    int WriteHTML(CXEKPageHolder* pages, CWideString& out, IXEKHtmlHost* host) override;

    XEKHtmlItemList children;

protected:
    std::vector<XEKLayoutRun> m_runs;
};

class CXEKHtmlIntGroup final : public CXEKHtmlGroup {
public:
    CXEKHtmlIntGroup(const XEKHtmlItemList& items, int32_t value) : CXEKHtmlGroup(items), value(value) {}
    int GetKind() const override { return kXEKItemIntGroup; }
    // The children's runs with the group's value; valid while the group
    // lives and until the next call.
    XEKIntGroupLayoutBlock* PrepareLayout(CXEKLayoutContext* context);

    int32_t value = 0;
    int32_t mode = 2;

private:
    XEKIntGroupLayoutBlock m_block;
};

class CXEKHtmlCharGroup final : public CXEKHtmlGroup {
public:
    CXEKHtmlCharGroup(const XEKHtmlItemList& items, uint8_t value) : CXEKHtmlGroup(items), value(value) {}
    int GetKind() const override { return kXEKItemCharGroup; }
    XEKCharGroupLayoutBlock* PrepareLayout(CXEKLayoutContext* context);

    uint8_t value = 0;
    int32_t mode = 1;

private:
    XEKCharGroupLayoutBlock m_block;
};

class CXEKHtmlRuby final : public CXEKHtmlItem {
public:
    // Takes ownership of the items of both lists.
    CXEKHtmlRuby(const XEKHtmlItemList& base, const XEKHtmlItemList& rubyText, int32_t align, int32_t position)
        : baseItems(base), rubyItems(rubyText), align(align), position(position)
    {
    }
    ~CXEKHtmlRuby() override;

    int GetKind() const override { return kXEKItemRuby; }
    int GetLength() const override;
    void CollectLeaves(XEKHtmlItemList& leaves) override;
    int WriteHTML(CXEKPageHolder* pages, CWideString& out, IXEKHtmlHost* host) override;
    XEKRubyLayoutBlock* PrepareLayout(CXEKLayoutContext* context);

    XEKHtmlItemList baseItems;
    XEKHtmlItemList rubyItems;
    int32_t align = 0; // 0 center, 1 left, 2 right, 3 distribute-letter, 4 distribute-space
    int32_t position = 0;

private:
    std::vector<XEKLayoutRun> m_baseRuns;
    std::vector<XEKLayoutRun> m_rubyRuns;
    XEKRubyLayoutBlock m_block;
};

// Run states of a list write.
enum XEKRunState { XEKRunAlone = 0, XEKRunFirst = 1, XEKRunMiddle = 2, XEKRunLast = 3 };

struct XEKRunRecord {
    int32_t state = XEKRunAlone;
    int32_t firstStyleID = 0; // the style ID of the list's first item
    int32_t flags = 0;        // the host's run flags
};

// Every item's HTML, in spans by run, appended to out.
void XEKWriteItemList(CXEKPageHolder* pages, const XEKHtmlItemList& items, CWideString& out, IXEKHtmlHost* host);
// A new[] record per item, or null for an empty list.
XEKRunRecord* XEKComputeRunStates(const XEKHtmlItemList& items, IXEKHtmlHost* host);
bool XEKWriteItemInSpan(CXEKHtmlItem* item, CXEKPageHolder* pages, CWideString& out, IXEKHtmlHost* host,
                        const XEKRunRecord* record);
bool XEKIsLikeRun(const CXEKHtmlItem* item, const CXEKHtmlItem* previous, int flags);

// The font (resource kind 10) and draw parameter (kind 8) of a text item,
// found through its page's resource chain: 1 when the font was found.
int ResolveTextResources(const CXEKHtmlText* item, CXEKPageHolder* pages, CXEKFont** font, CXEKDrawParam** drawParam);

// What position queries need of every character the builders make: the page
// object it came from, the index of its text line (or joined fragment) and
// its index in that line. An image of a page object takes one entry.
struct XEKCharMapEntry {
    int32_t objectID = 0;
    int32_t line = 0;
    int32_t index = 0;
};
using XEKCharMap = std::vector<XEKCharMapEntry>;

// Items for page objects (and blocks reflowed as one), styles being one per
// object (or null): runs of text objects become text items, graphic objects
// images; other objects are skipped. join reads the lines as they sit on the
// page; parenthesise wraps the texts of each run of text objects.
void XEKBuildItemsFromObjects(const std::vector<CXEKNode*>& objects, const std::vector<CXEKPieceStyle*>& styles,
                              int32_t pageID, bool join, bool parenthesise, XEKHtmlItemList& out, XEKCharMap* map);
void XEKBuildTextItems(const std::vector<CXEKPageObject*>& objects, const std::vector<CXEKPieceStyle*>& styles,
                       int32_t pageID, bool join, bool parenthesise, XEKHtmlItemList& out, XEKCharMap* map);
void XEKBuildJoinedTextItems(const std::vector<CXEKPageObject*>& objects, const std::vector<CXEKPieceStyle*>& styles,
                             int32_t pageID, XEKHtmlItemList& out, XEKCharMap* map);
void XEKBuildPlainTextItems(const std::vector<CXEKPageObject*>& objects, const std::vector<CXEKPieceStyle*>& styles,
                            int32_t pageID, XEKHtmlItemList& out, XEKCharMap* map);
// A text item of the text without line breaks and with ligatures spelt
// out; nothing when that leaves it empty.
void XEKMakeTextItem(const std::wstring& text, int32_t pageID, const CXEKPageObject* object, CXEKPieceStyle* style,
                     XEKHtmlItemList& out);

// Sizes and margins come from the book: whatever it holds, the layout gets
// finite lengths inside these bounds. Run sizes in points (NaN the default
// size), device lengths never negative (NaN 0).
constexpr double kXEKMaxRunSize = 1000.0;
constexpr double kXEKMaxDeviceLength = 1.0e6;
double XEKBoundRunSize(double points);
double XEKBoundDeviceLength(double value);

// The font fields of a text run: by the page's font resource or by the
// style's first font name, as the style table's override flags ask, with
// the size in device units. Slant and weight come in as the record holds
// them; a 0 stays 0.
void XEKResolveTextRunFont(CXEKLayoutContext* context, const CXEKHtmlText& item, const CXEKPieceStyle* style,
                           XEKLayoutFont& font);

// One run per item that fills one, into the vector; the start (null when
// none) and the count of the filled runs.
void XEKFillLayoutRuns(CXEKLayoutContext* context, const XEKHtmlItemList& items, std::vector<XEKLayoutRun>& runs,
                       const XEKLayoutRun** out, int* count);
