/*
 * Walks the outline depth first and builds three things in one pass: the entry dictionaries, the
 * OutlineNode tree and the title of each page. getOutline goes through the top level, and Entry
 * and addOutline call each other to descend. LabelPages carries the last entry's page and title
 * from item to item, so items must reach it in outline order. The document lock is taken for each
 * engine call, not for the whole walk.
 */
#include "Classes/Kit/Engines/PDF/PDFCatalog.h"

#include "Classes/Kit/Core/PDFDocHold.h"
#include "Engine/PDF/PDFEngine.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>

namespace {

// The outline is read a call at a time under the document's lock, letting
// a page's render that waits for it go first, so that renders on other
// threads take turns with a long outline's walk.
int RelatedItem(IDPKOutline* outline, int serial, __DPK_OUTLINEINFO* info, int how)
{
    CMKPDFDocHold::LetWaitersFirst();
    const CMKPDFDocHold serialised;
    return outline->GetRelatedItem(serial, info, how);
}

int32_t ChildPage(IDPKOutline* outline, int serial)
{
    CMKPDFDocHold::LetWaitersFirst();
    const CMKPDFDocHold serialised;
    return outline->GetChildPage(serial);
}

} // namespace

CMKPDFCatalog::CMKPDFCatalog(IDPKDoc* doc, int32_t pageCount) : _pdfDoc(doc) { _nTotalPageNumber = pageCount; }

void CMKPDFCatalog::LabelPages(int32_t page, const std::shared_ptr<const std::u16string>& title, bool stoppable)
{
    // With A on page 3 and then B on page 7, pages 3 to 7 get A's title; the next step starts at 7
    // and gives that page to B. An entry that points backwards labels nothing yet, but labelling
    // resumes from its page and overwrites the titles there.
    if (page >= _nPrevPage) {
        // An item may name any page: only the book's pages are labelled.
        const int32_t last = std::min(page, _nTotalPageNumber);
        for (int32_t p = std::max(_nPrevPage, 1); p <= last && !(stoppable && shouldStopOutline()); ++p)
            setTitle(p, _prevTitle);
    }
    _nPrevPage = page;
    _prevTitle = title;
}

pf::CValue CMKPDFCatalog::Entry(int serial, const std::u16string& title, bool hasChildren, int32_t page,
                                const std::shared_ptr<OutlineNode>& node, int depth)
{
    pf::CValue entry = pf::CValue::Dictionary();
    entry.Set(u"title", pf::CValue::Text(title));
    entry.Set(u"page", pf::CValue::Integer(page));
    entry.Set(u"hasChild", pf::CValue::Boolean(hasChildren));
    // The "children" key exists only for items that have children, and filling it also adds their
    // nodes under node.
    if (hasChildren)
        entry.Set(u"children", addOutline(serial, node, depth + 1));
    return entry;
}

pf::CValue CMKPDFCatalog::getOutline()
{
    if (_pdfDoc == nullptr)
        return {};
    // An empty array is not taken as a finished build, so a book without entries is looked at
    // again on the next call.
    if (arrayOfCatalog().Count() > 0)
        return arrayOfCatalog();
    clearTitles();
    // Starting at page 1 with an empty title is what gives "" to the pages before the first entry.
    _nPrevPage = 1;
    _prevTitle = std::make_shared<const std::u16string>();
    {
        // This block ends the hold before the walk begins, since RelatedItem and ChildPage take
        // the lock themselves and let renders in between.
        CMKPDFDocHold::LetWaitersFirst();
        const CMKPDFDocHold serialised;
        _pdfOutline = _pdfDoc->GetOutlineRoot();
        if (_pdfOutline == nullptr || _pdfOutline->GetChildCount() < 1)
            return {};
    }
    _rootOutlineNode = std::make_shared<OutlineNode>();
    pf::CValue entries = pf::CValue::Array();
    __DPK_OUTLINEINFO info{};
    int found = RelatedItem(_pdfOutline, 0, &info, kDPKOutlineFirstChild);
    for (size_t k = 0; found == 1; ++k) {
        const __DPK_OUTLINEINFO item = info;
        auto title =
            std::make_shared<const std::u16string>(item.title != nullptr ? pf::FromWide(item.title) : std::u16string());
        const int32_t page = ChildPage(_pdfOutline, item.serial);
        auto node = std::make_shared<OutlineNode>();
        node->setName(*title);
        node->setNPageNum(page);
        node->setIsGroup(item.hasChildren != 0);
        // The node joins the tree before its children are read, so a reader of the tree sees it
        // fill from the top.
        _rootOutlineNode->addChild(node);
        LabelPages(page, title, true);
        // The first entry is added even when a stop was asked for, so a walk that began never
        // gives an empty array. The flag is looked at between top-level items; the children of one
        // item are read to their end.
        if (k == 0 || !shouldStopOutline())
            entries.Append(Entry(item.serial, *title, item.hasChildren != 0, page, node, 0));
        if (shouldStopOutline())
            break;
        found = RelatedItem(_pdfOutline, item.serial, &info, kDPKOutlineNextSibling);
    }
    // No entry follows the last one, so its title runs on to the end: an entry on page 90 of 100
    // labels pages 90 to 100.
    for (int32_t p = std::max(_nPrevPage, 1); p <= _nTotalPageNumber && !shouldStopOutline(); ++p)
        setTitle(p, _prevTitle);
    // Stored only after the walk, so a non-empty array never stands for one still being filled.
    setArrayOfCatalog(entries);
    return entries;
}

pf::CValue CMKPDFCatalog::addOutline(int serial, const std::shared_ptr<OutlineNode>& node, int depth)
{
    pf::CValue children = pf::CValue::Array();
    // Top-level items are depth 0 and their children are read at depth 1, so with a limit of 64
    // the deepest entries kept are at depth 63. An item at the cut still has "hasChild" true, with
    // an empty array.
    if (_pdfOutline == nullptr || node == nullptr || depth >= kMaxDepth)
        return children;
    __DPK_OUTLINEINFO info{};
    for (int found = RelatedItem(_pdfOutline, serial, &info, kDPKOutlineFirstChild); found == 1;
         found = RelatedItem(_pdfOutline, info.serial, &info, kDPKOutlineNextSibling)) {
        const __DPK_OUTLINEINFO item = info;
        auto title =
            std::make_shared<const std::u16string>(item.title != nullptr ? pf::FromWide(item.title) : std::u16string());
        const int32_t page = ChildPage(_pdfOutline, item.serial);
        auto child = std::make_shared<OutlineNode>();
        child->setName(*title);
        child->setNPageNum(page);
        child->setIsGroup(item.hasChildren != 0);
        node->addChild(child);
        // Labelled before its children, so pages follow the outline's order.
        LabelPages(page, title, false);
        children.Append(Entry(item.serial, *title, item.hasChildren != 0, page, child, depth));
        info = item;
    }
    return children;
}
