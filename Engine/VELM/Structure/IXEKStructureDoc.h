// The public interface of a book's structure (reflow) document and the
// records it speaks: reflow positions, the section tree, and the render,
// query, search and image records of the reflow pages.
#pragma once

#include <cstdint>

#include "Engine/Base/EngineRecords.h"
#include "Engine/VELM/Document/ElementPosition.h"
#include "Engine/VELM/XEKInterface.h"
#include "Engine/VELM/PageContent/RenderParams.h"
#include "Engine/VELM/Structure/FlowSectionEntry.h"

class CXEKPieceStyle;
class CXEKSection;
class IXEKStyleTable;

// A place in the story: a paragraph and an element within it, from 0.
struct __EK_FLOWPOSITION {
    // The element number starts over in every paragraph, so two places compare by paragraph first
    // and by element only when the paragraphs match: (3, 40) comes before (4, 0).
    uint32_t nParaIndex;
    uint32_t nElemIndex;
};

// The scalar fields have no initialisers, so a plain local of this type starts with indeterminate
// values. Value-initialise it, then set what the call needs.
struct __EK_FLOWRENDEROPTION {
    int targetKind;
    // The pointer is untyped, so the kind above has to match what it points to; the compiler
    // cannot check the pair.
    void* target;
    int dpi;
    __EK_BOX paintBox;
    __EK_FLOWPOSITION start;
    double startCoordinate;
    int direction;
    double overhang;
    double scale;
    unsigned renderFlags;
    __EK_RENDERGAMMA textGamma;
    bool measureOnly;
};

struct __EK_FLOWRENDERRESULT {
    unsigned nRowCount;
    __EK_FLOWPOSITION posStart;
    __EK_FLOWPOSITION posEnd;
    bool bPageBreak;
    bool bDocBegin;
    bool bDocEnd;
};

// Names two positions and a cut fraction where the render option has one start with a coordinate,
// a direction and an overhang. The gamma is a plain double here but a record there, so the two
// structures cannot be copied field by field.
struct __EK_FLOWPAGEREQUEST {
    int targetKind;
    void* target;
    int dpi;
    __EK_BOX paintBox;
    __EK_FLOWPOSITION positionA;
    __EK_FLOWPOSITION positionB;
    int mode;
    double cutFraction;
    double scale;
    unsigned renderFlags;
    double textGamma;
    bool measureOnly;
};

// Both ends of the stretch are given, so RenderRange fills no result record and reports only a
// line count.
struct __EK_FLOWRANGEOPTION {
    int targetKind;
    void* target;
    int dpi;
    __EK_BOX paintBox;
    __EK_FLOWPOSITION start;
    __EK_FLOWPOSITION end;
    double scale;
    unsigned renderFlags;
    double textGamma;
    bool measureOnly;
};

// One entry of the array GetLineInfo hands out. It names its page by ID, while the page methods of
// the interface take a page index; the two numbers must not be mixed.
struct __EK_FLOWELEMINFO {
    int elementType;
    uint8_t visible;
    uint32_t character;
    double startX;
    double startY;
    int pageID;
    int objectID;
    __EK_BOX boundary;
};

// Only the pointer to the text is held here, so the caller's string has to stay alive while the
// search runs.
struct __EK_FLOWSEARCHOPTION {
    const wchar_t* text;
    bool matchCase;
    bool foldWidth;
    bool wholeWord;
    bool anyWord;
    int context;
};

struct __EK_FLOWSEARCHRESULT {
    unsigned startParagraph;
    unsigned startElement;
    unsigned endParagraph;
    unsigned endElement;
    wchar_t* context;
    int offset;
    int length;
};

// The type text lies inside the record and needs no release of its own; 31 characters and a
// terminator fit.
struct __EK_FLOWIMAGEDATA {
    wchar_t type[32];
    int size;
    void* data;
};

// Interface identifiers of QueryInterface.
constexpr int kXEKStructureDocInterfaceId = 73;
constexpr int kXEKStructureDocEditorInterfaceId = 150;
constexpr int kXEKReflowPaginatorInterfaceId = 162;

class IXEKStructureDoc {
public:
    // The answer is untyped, so cast it to exactly the interface the ID stands for. A cast to
    // another base of the same object may need a different address, which a cast from void* cannot
    // work out.
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKStructureDoc() = default;
    virtual int IsEmpty() = 0;
    virtual int RenderPage(__EK_FLOWRENDEROPTION* option, __EK_FLOWRENDERRESULT* result) = 0;
    virtual int RenderPageFrom(__EK_FLOWPAGEREQUEST* request, __EK_FLOWRENDERRESULT* result) = 0;
    virtual int RenderRange(__EK_FLOWRANGEOPTION* option, int* lineCount) = 0;
    // Turns a point into the line number that GetLineBox and GetLineInfo take.
    virtual int GetLineIndexAt(__EK_POS* point, int* line) = 0;
    virtual int GetLineBox(int line, __EK_BOX* box, __EK_FLOWPOSITION* start) = 0;
    virtual int GetLineInfo(int line, __EK_BOX* box, __EK_FLOWPOSITION* start, int* count,
                            __EK_FLOWELEMINFO** elements) = 0;
    virtual int FreeLineInfo(__EK_FLOWELEMINFO* elements) = 0;
    // A stretch can run over several lines, so the answer is an array of boxes with its count.
    // FreeRects takes back the arrays of this query and of the one by kind.
    virtual int GetRangeRects(__EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end, __EK_BOX** rects, int* count) = 0;
    virtual int GetRangeRectsOfKind(__EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end, int kind, __EK_BOX** rects,
                                    int* count) = 0;
    virtual int FreeRects(__EK_BOX* rects) = 0;
    // This and the next three methods lead from a fixed page into the story; GetPageOfPosition and
    // GetPointOfPosition lead back.
    virtual int GetPositionOfPage(int pageIndex, __EK_FLOWPOSITION* out) = 0;
    virtual int GetPositionAtPoint(int pageIndex, double x, double y, __EK_FLOWPOSITION* out) = 0;
    virtual int GetPositionOfNamedObject(int pageIndex, const wchar_t* name, __EK_FLOWPOSITION* out) = 0;
    virtual int GetPositionOfElement(int pageIndex, __EK_GREFELEMPOS* reference, __EK_FLOWPOSITION* out) = 0;
    virtual int GetPageOfPosition(__EK_FLOWPOSITION* pos, int* pageIndex, __EK_POS* point) = 0;
    virtual int GetPointOfPosition(__EK_FLOWPOSITION* pos, int* pageIndex, __EK_GREFELEMPOS* reference) = 0;
    // The position is the only parameter and the step is made in it, so copy it first when the old
    // place is still needed.
    virtual int GetPrevPosition(__EK_FLOWPOSITION* pos) = 0;
    virtual int GetNextPosition(__EK_FLOWPOSITION* pos) = 0;
    virtual int InvalidatePage(int pageIndex) = 0;
    virtual int Unload() = 0;
    virtual int HitTestLine(__EK_POS* from, __EK_POS* to, __EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end) = 0;
    virtual int GetText(__EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end, wchar_t** text, int* length) = 0;
    virtual int FreeText(wchar_t* text) = 0;
    virtual int Search(__EK_FLOWSEARCHOPTION* option, __EK_FLOWPOSITION* pos, __EK_FLOWSEARCHRESULT** hits,
                       int* count) = 0;
    // The other free calls need just the pointer; this one also takes the count, so keep the
    // number Search gave beside the array.
    virtual int FreeSearchResults(__EK_FLOWSEARCHRESULT* hits, int count) = 0;
    virtual int GetPageHTML(int pageIndex, wchar_t** html) = 0;
    virtual int ExportObjectImage(int pageIndex, int objectID, double scale, __EK_FLOWIMAGEDATA* out) = 0;
    virtual int FreeHTML(wchar_t* html) = 0;
    virtual int GetSectionTree(__EK_FLOWSECTIONENTRY** entries, int* count) = 0;
    virtual int FreeSectionTree(__EK_FLOWSECTIONENTRY* entries) = 0;
    virtual int GetSectionHTML(int sectionNumber, wchar_t** html) = 0;
    virtual int FreeSectionHTML(wchar_t* html) = 0;
    virtual int GetParagraphsHTML(const unsigned* from, const unsigned* to, wchar_t** html) = 0;
    virtual int FreeParagraphsHTML(wchar_t* html) = 0;
    virtual uint8_t GetReflowFlag() = 0;
    virtual int SetReflowFlag(uint8_t flag) = 0;
    // The style table's interface; null without one.
    virtual IXEKStyleTable* GetStyleTable() = 0;
    virtual int GetSectionCount() = 0;
    // The index is unsigned while the count is an int: -1 arrives as 4294967295, so test a signed
    // index before passing it.
    virtual CXEKSection* GetSection(unsigned index) = 0;
    virtual CXEKPieceStyle* GetElementStyle(__EK_FLOWPOSITION* pos) = 0;
};
