/*
 * Turns a document's outline into nested dictionaries and, in the same walk, gives the book's
 * pages their titles. getOutline goes through the root's children, and GetOutlineFromNode builds
 * each entry, reads its destination with CMKReadVelmGotoAction and calls itself for the children.
 * nPrevPage and prevTitle carry the last destination from one entry to the next, so entries must
 * be visited in outline order. A new destination closes the page range of the one before it, and
 * getOutline closes the last range at the end of the book.
 */
#include "Classes/Kit/Engines/VELM/VELMCatalog.h"

#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr int kCatalogGotoKind = 1;
// Destination types whose point the entry keeps.
constexpr int32_t kCatalogDestXYZ = 1;
constexpr int32_t kCatalogDestFitH = 3;
constexpr int32_t kCatalogDestFitV = 4;
constexpr int32_t kCatalogDestFitR = 5;

// A missing title becomes the empty string, so an entry's title is never a null pointer.
std::u16string CatalogTitleOf(const IXEKOutlineElem* entry)
{
    const wchar_t* title = entry->GetTitle();
    return title != nullptr ? pf::FromWide(title) : std::u16string();
}

} // namespace

bool CMKReadVelmGotoAction(const IXEKOutlineElem* entry, CMKVelmGotoAction* out)
{
    *out = CMKVelmGotoAction();
    const IXEKActions* actions = entry != nullptr ? entry->GetActions() : nullptr;
    if (actions == nullptr || actions->GetActionCount() < 1)
        return false;
    const IXEKAction* action = actions->GetAction(0);
    IXEKActionOperation* operation = action != nullptr ? action->GetOperation(0) : nullptr;
    if (operation == nullptr || operation->GetKind() != kCatalogGotoKind)
        return false;
    const auto* dest = static_cast<IXEKGotoAction*>(operation->QueryInterface(kXEKIIDGotoAction));
    // Still a go-to, but *out keeps its zeros, so the entry gets page 0 and the point (0, 0).
    if (dest == nullptr)
        return true;
    out->DestType = dest->GetDestType();
    out->PageNum = dest->GetPageIndex();
    out->Zoom = dest->GetZoom();
    out->LeftPos = dest->GetLeft();
    out->RightPos = dest->GetRight();
    out->TopPos = dest->GetTop();
    out->BottomPos = dest->GetBottom();
    return true;
}

CMKVELMCatalog::CMKVELMCatalog(IXEKDoc* doc, int32_t pageCount) : _pXEKDoc(doc) { _nTotalPageNumber = pageCount; }

// With nPrevPage 3, an entry on page 7 labels pages 3 to 6 with the earlier title. A second entry
// on page 7 finds last = 6 and labels nothing, so the later of the two titles stands for page 7.
void CMKVELMCatalog::FillTitlesBefore(int64_t page)
{
    const int64_t last = std::min<int64_t>(page - 1, _nTotalPageNumber);
    for (int64_t p = std::max<int64_t>(nPrevPage, 1); p <= last; ++p)
        setTitle(static_cast<int32_t>(p), prevTitle);
}

pf::CValue CMKVELMCatalog::getOutline()
{
    // Only a non-empty array counts as built: an outline that gave no entries is walked again on
    // the next call.
    if (arrayOfCatalog().Count() > 0)
        return arrayOfCatalog();
    clearTitles();
    if (_pXEKDoc == nullptr)
        return {};
    IXEKOutline* outline = _pXEKDoc->GetOutline();
    const auto* root = outline != nullptr
                           ? static_cast<IXEKOutlineElem*>(outline->QueryInterface(IXEKOutlineElem::kInterfaceID))
                           : nullptr;
    if (root == nullptr)
        return {};
    // Starts the walk state afresh; pages before the first destination get the empty title.
    nPrevPage = 1;
    prevTitle = std::make_shared<const std::u16string>();
    pf::CValue entries = pf::CValue::Array();
    // The stop is looked at between top-level entries only, so a subtree once begun is finished.
    for (int i = 0; i < root->GetChildCount() && !shouldStopOutline(); ++i) {
        if (const IXEKOutlineElem* child = root->GetChild(i)) {
            pf::CValue entry = GetOutlineFromNode(child);
            if (!entry.IsNull())
                entries.Append(std::move(entry));
        }
    }
    // The rest of the book lies under the last entry; a stop leaves it.
    if (!shouldStopOutline())
        FillTitlesBefore(static_cast<int64_t>(_nTotalPageNumber) + 1);
    setArrayOfCatalog(entries);
    return entries;
}

pf::CValue CMKVELMCatalog::GetOutlineFromNode(const IXEKOutlineElem* entry, int depth)
{
    if (entry == nullptr)
        return {};
    pf::CValue dictionary = pf::CValue::Dictionary();
    auto title = std::make_shared<const std::u16string>(CatalogTitleOf(entry));
    dictionary.Set(u"title", pf::CValue::Text(*title));
    CMKVelmGotoAction dest;
    if (CMKReadVelmGotoAction(entry, &dest)) {
        dictionary.Set(u"page", pf::CValue::Integer(dest.PageNum));
        double x = 0, y = 0;
        // These two types name a left and a top edge; FitH gives only the top and FitV only the
        // left, and the missing coordinate stays 0.
        if (dest.DestType == kCatalogDestXYZ || dest.DestType == kCatalogDestFitR) {
            x = dest.LeftPos;
            y = dest.TopPos;
        } else if (dest.DestType == kCatalogDestFitH) {
            y = dest.TopPos;
        } else if (dest.DestType == kCatalogDestFitV) {
            x = dest.LeftPos;
        }
        dictionary.Set(u"xpos", pf::CValue::Real(x));
        dictionary.Set(u"ypos", pf::CValue::Real(y));
        // Has to run before prevTitle changes, since the pages up to this destination belong to
        // the previous entry.
        FillTitlesBefore(dest.PageNum);
        // A destination beyond the book keeps its page in the entry but
        // leaves no page after it to label.
        nPrevPage = std::min<int64_t>(dest.PageNum, static_cast<int64_t>(_nTotalPageNumber) + 1);
        prevTitle = title;
    }
    pf::CValue children = pf::CValue::Array();
    // Depth starts at 0, so with kMaxDepth 64 an entry at depth 63 is still written, but with no
    // children and hasChild false.
    if (depth + 1 < kMaxDepth) {
        for (int n = 0; n < entry->GetChildCount(); ++n) {
            pf::CValue child = GetOutlineFromNode(entry->GetChild(n), depth + 1);
            if (!child.IsNull())
                children.Append(std::move(child));
        }
    }
    dictionary.Set(u"hasChild", pf::CValue::Boolean(children.Count() > 0));
    dictionary.Set(u"children", children);
    return dictionary;
}
