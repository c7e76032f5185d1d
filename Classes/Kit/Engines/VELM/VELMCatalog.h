// The table of contents of a VELM book: the document's outline, each entry
// led by its first go-to action to a page and a point, and every page
// labelled with the title of the last entry that starts at or before it
// (outline order, an entry before its children).
#pragma once

#include "Classes/Kit/Engines/Base/DocCatalog.h"

#include <cstdint>
#include <memory>
#include <string>

class IXEKDoc;
class IXEKOutlineElem;

// One resolved go-to destination (zero when the operation names none).
struct CMKVelmGotoAction {
    int32_t DestType = 0; // 1 XYZ, 2 Fit, 3 FitH, 4 FitV, 5 FitR
    int32_t PageNum = 0;  // 1-based
    double LeftPos = 0, RightPos = 0, TopPos = 0, BottomPos = 0;
    double Zoom = 0;
};

// The destination of an entry's first action when that action's first
// operation is a go-to; false otherwise (no actions, another kind).
bool CMKReadVelmGotoAction(const IXEKOutlineElem* entry, CMKVelmGotoAction* out);

class CMKVELMCatalog : public CMKDocCatalog {
public:
    // Outlines deeper than this are cut there: the nesting comes from the
    // book, and every level is a frame of the walk.
    static constexpr int kMaxDepth = 64;

    // The document is the engine's and must outlive the catalog's builds.
    CMKVELMCatalog(IXEKDoc* doc, int32_t pageCount);

    // Builds once; a later call answers the same array. Null (no value)
    // without a document or an outline.
    pf::CValue getOutline() override;
    // The entry dictionary of one outline entry and its children.
    pf::CValue GetOutlineFromNode(const IXEKOutlineElem* entry, int depth = 0);

private:
    // Labels pages nPrevPage .. page - 1 with the previous title, within
    // 1 .. the page count: an entry naming a page far beyond the book
    // writes no more titles than the book has pages.
    void FillTitlesBefore(int64_t page);

    IXEKDoc* _pXEKDoc;
    int64_t nPrevPage = 1;
    std::shared_ptr<const std::u16string> prevTitle;
};
