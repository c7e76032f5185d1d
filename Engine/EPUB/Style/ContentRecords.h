// The records the XHTML chapter reader and the element handlers produce and
// the cascade and the layout consume: elements of the open-element chain,
// the chapter content with its flat list of items, and what the items carry
// (text runs, picture and link references, SVG pictures, frames). Plain
// records with public fields; the chapter content owns its items, the items
// own their data, and an element owns its ended children.
#pragma once

#include <map>
#include <memory>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/EPUB/PackageRecords.h"
#include "Engine/EPUB/Style/KeyFilter.h"
#include "Engine/EPUB/Style/Style.h"

class CEPKStyle;

// A key by which rules reach an element: "#" and its id (order 0) or "."
// and a class name (order 1 and up, one number per class list). Its text
// lies in the element's keyText.
struct EPKSelectorKey {
    uint32_t offset = 0;
    uint32_t length = 0;
    int order = 0;
};

// Structure bits of an element, inherited by what it encloses.
namespace EPKElementFlags {
constexpr int kTextRun = 1; // items only
constexpr int kImage = 4;
constexpr int kLink = 8; // items only: the data carries a link
constexpr int kSup = 16;
constexpr int kSub = 32;
constexpr int kTable = 64;
constexpr int kOrderedList = 256;
constexpr int kUnorderedList = 512;
constexpr int kDefinitionList = 1024;
constexpr int kHeading = 2048;
} // namespace EPKElementFlags

// One open element of a chapter body.
struct EPKElement {
    EPKElement() = default;
    // Frees the whole subtree without recursion, so no nesting depth a
    // chapter may hold can exhaust the stack.
    ~EPKElement();
    EPKElement(const EPKElement&) = delete;
    EPKElement& operator=(const EPKElement&) = delete;

    std::wstring_view KeyOf(const EPKSelectorKey& key) const
    {
        return std::wstring_view(keyText.data() + key.offset, key.length);
    }
    // The sign ("#" or ".") and the name make the key. Throws std::bad_alloc.
    void AddSelectorKey(std::wstring_view sign, const wchar_t* name, size_t length, int order);
    // Empties the keys and keeps their buffers.
    void ClearSelectorKeys()
    {
        keyText.clear();
        selectorKeys.clear();
    }

    int tagId = 0;
    int styleDepth = 0; // entries of the reader's style-id stack when the element began
    int flags = 0;
    const CEPKStyle* style = nullptr; // not owned
    // The keys' texts one after another: a reused element keeps the buffer,
    // so its keys cost no allocation of their own.
    std::wstring keyText;
    std::vector<EPKSelectorKey> selectorKeys;
    // The tag and keys of the element and of its ancestors, kept by the
    // chapter reader for the matching of its children.
    EPKKeyFilter filter;
    std::vector<std::unique_ptr<EPKElement>> children; // ended children, in document order
};

// Frees the element with its children (null is ignored).
void DestroyElementTree(EPKElement* element);
// Frees the element's children and empties its list.
void DestroyElementChildren(EPKElement* element);
// Adds the element to the set and, while depth <= 4, its children with
// depth + 1.
void CollectElements(const EPKElement* element, std::set<const EPKElement*>& set, int depth);

// Item types.
namespace EPKItemType {
constexpr int kTextRun = 1;
constexpr int kPicture = 2;
constexpr int kSvgPicture = 3;
constexpr int kBreak = 4; // "br" or "hr"
constexpr int kBody = 5;
constexpr int kBlockStart = 6;
constexpr int kBlockEnd = 7;
constexpr int kListStart = 8;
constexpr int kListEnd = 9;
constexpr int kListItemStart = 10;
constexpr int kListItemEnd = 11;
constexpr int kFrameset = 12;
constexpr int kFrame = 14;
constexpr int kTableStart = 16;
constexpr int kTableEnd = 17;
constexpr int kTablePartStart = 18;
constexpr int kTablePartEnd = 19;
constexpr int kRubyStart = 20;
constexpr int kRubyEnd = 21;
constexpr int kRubyPartStart = 22;
constexpr int kRubyPartEnd = 23;
constexpr int kFloatStart = 24;
constexpr int kFloatEnd = 25;
} // namespace EPKItemType

// What an item carries; the item owns it.
struct EPKItemData {
    virtual ~EPKItemData() = default;
};

struct EPKImageRef {
    CWideString path;                    // resolved inside the package
    EPKManifestItem* resource = nullptr; // not owned
    int reserved = 0;
    int resourceId = 0; // from the package's id counter
    EPKLength width;    // read for SVG images only
    EPKLength height;
};

// Link target codes.
namespace EPKLinkTargetCode {
constexpr int kNone = 0;
constexpr int kBlank = 1;
constexpr int kParent = 2;
constexpr int kSelf = 3;
constexpr int kTop = 4;
} // namespace EPKLinkTargetCode

struct EPKLinkRef {
    CWideString target; // the resolved "href"
    int targetCode = EPKLinkTargetCode::kNone;
    EPKManifestItem* resource = nullptr; // the item of the part before "#"; not owned
    CWideString anchor;                  // the part after "#"
};

// A text run (type 1) or a picture (type 2).
struct EPKTextData : EPKItemData {
    CWideString text;
    std::unique_ptr<EPKImageRef> picture;
    // Every run inside one link shares its record.
    std::shared_ptr<const EPKLinkRef> link;
    int reserved = 0;
};

// The "clear" value of a "br" (type 4): 1 left, 2 right, 3 all, 0 otherwise.
struct EPKBreakData : EPKItemData {
    int clear = 0;
};

// The "cols" and "rows" of a "frameset" (type 12), one length per item.
struct EPKFramesetLayout : EPKItemData {
    std::vector<EPKLength> columns;
    std::vector<EPKLength> rows;
};

// The attributes of a "table" (types 16 and 17).
struct EPKTableAttributes : EPKItemData {
    EPKLength border; // unit 0 when absent
    EPKLength cellPadding;
    EPKLength cellSpacing;
    CWideString direction; // "dir" as written
    int frame = 0;         // 1 void, 2 above, 3 below, 4 hsides, 5 lhs, 6 rhs, 7 vsides, 8 box, 9 border
    int rules = 0;         // 1 none, 2 groups, 3 rows, 4 cols, 5 all
};

// The spans of a table part (types 18 and 19).
struct EPKCellAttributes : EPKItemData {
    uint8_t flags = 0;
    int reserved1 = 0;
    int reserved2 = 0;
    int columnSpan = 1;
    int rowSpan = 1;
};

struct EPKFrameInfo : EPKItemData {
    uint8_t border = 0;
    int marginHeight = 0;
    int marginWidth = 0;
    CWideString name;
    uint8_t noResize = 0;
    int scrolling = 0;                     // 1 auto, 2 no, 3 yes, 0 not given
    const EPKSpineEntry* target = nullptr; // the document of the frame's source; not owned
};

struct EPKDoubleRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct EPKSvgViewport {
    EPKDoubleRect viewBox;
    int alignX = 0; // 1 Min, 2 Mid, 3 Max, 0 otherwise
    int alignY = 0;
    bool slice = false;
};

// Path operations of SVG shapes.
namespace EPKPathOp {
constexpr int kContinue = 0;
constexpr int kMoveTo = 1;
constexpr int kLineTo = 3;
constexpr int kQuadControl = 4;
constexpr int kCubicControl = 5;
constexpr int kEndFigure = 7; // a: 1 the figure is closed, 0 it ends open
constexpr int kRectangle = 8;
constexpr int kEllipse = 9;
} // namespace EPKPathOp

struct EPKPathCommand {
    int operation = 0;
    double a = 0;
    double b = 0;
};

struct EPKSvgShape {
    uint8_t strokeOn = 0;
    EPKColor strokeColor;
    uint8_t fillOn = 1;
    EPKColor fillColor{EPKColorKind::kRgb, 255, 0, 0, 0};
    int reserved = 1;
    double strokeWidth = 1;     // in the picture's user space
    std::vector<double> dashes; // stroke-dasharray, an even count; empty: solid
    std::vector<EPKPathCommand> commands;

    int CommandCount() const { return static_cast<int>(commands.size()); }
    // A circle is an ellipse with equal radii.
    void AddEllipse(double cx, double cy, double rx, double ry);
    // x, y in the first entry, width and height in the second.
    void AddRectangle(double x, double y, double width, double height);
};

struct EPKSvgPicture : EPKItemData {
    double x = 0;
    double y = 0;
    EPKLength width;
    EPKLength height;
    std::unique_ptr<EPKSvgViewport> viewport;
    std::unique_ptr<double[]> backgroundBox; // four numbers, or none
    std::vector<std::unique_ptr<EPKSvgShape>> shapes;
    std::vector<std::unique_ptr<EPKImageRef>> images;
};

struct EPKContentItem {
    const CEPKStyle* style = nullptr; // not owned
    int position = 0;
    int type = 0;
    int tagId = 0;
    int flags = 0;
    int paragraph = 0;
    std::unique_ptr<EPKItemData> data;
};

// Frees the item's data. The item back when its type carries none, else
// null.
EPKContentItem* ReleaseItemPayload(EPKContentItem* item);

struct EPKChapterContent {
    CWideString title;
    std::vector<std::unique_ptr<EPKContentItem>> items;
    // Element id (without "#") to the item count when it began; the first
    // element with an id keeps it.
    std::map<CWideString, int> idMap;

    void NoteId(const CWideString& id) { idMap.emplace(id, static_cast<int>(items.size())); }
};
