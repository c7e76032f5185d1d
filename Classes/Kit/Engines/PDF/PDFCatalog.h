// The table of contents of a PDF book, from the document's outline: the
// entry dictionaries ("title", "page", "hasChild", "children"), a tree of
// outline nodes, and every page labelled with the title of the last entry,
// in outline order, whose page is at or before it ("" before the first).
#pragma once

#include "Classes/Kit/Engines/Base/DocCatalog.h"
#include "Classes/Kit/Engines/EPUB/OutlineNode.h"

#include <cstdint>
#include <memory>
#include <string>

class IDPKDoc;
class IDPKOutline;

class CMKPDFCatalog : public CMKDocCatalog {
public:
    // Outlines nested deeper than this are cut there: every level is a frame
    // of the walk.
    static constexpr int kMaxDepth = 64;

    // The document is the engine's and must outlive the catalog's builds.
    CMKPDFCatalog(IDPKDoc* doc, int32_t pageCount);

    // Built once; a later call answers the same array. No value without a
    // document or an outline with entries.
    pf::CValue getOutline() override;
    // The child entries of an outline item, added under node.
    pf::CValue addOutline(int serial, const std::shared_ptr<OutlineNode>& node, int depth = 1);

    std::shared_ptr<OutlineNode> rootOutlineNode() const { return _rootOutlineNode; }

private:
    // The entry of one outline item (its children added under node).
    pf::CValue Entry(int serial, const std::u16string& title, bool hasChildren, int32_t page,
                     const std::shared_ptr<OutlineNode>& node, int depth);
    // Labels the pages from the last entry's page up to this entry's with
    // the last title, within 1 .. the page count, then makes this entry the
    // last one. stoppable: the stop flag ends the labelling.
    void LabelPages(int32_t page, const std::shared_ptr<const std::u16string>& title, bool stoppable);

    IDPKDoc* _pdfDoc;
    IDPKOutline* _pdfOutline = nullptr;
    int32_t _nPrevPage = 1;
    std::shared_ptr<const std::u16string> _prevTitle;
    std::shared_ptr<OutlineNode> _rootOutlineNode;
};
