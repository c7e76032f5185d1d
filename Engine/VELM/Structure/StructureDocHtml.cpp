// The structure document's paragraphs written as HTML: a range of
// paragraphs, a section of the story or the paragraphs that start on a fixed
// page, each paragraph one "<p>" whose class names its paragraph style,
// filled with the HTML of its reflow items; and the IDs those paragraphs
// carry.
#include <algorithm>
#include <cwchar>
#include <new>
#include <vector>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/IXEKHtmlHost.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"

namespace {

// The paragraph's opening tag for the paragraph style's ID (0: none).
void AppendOpening(CWideString& out, bool styled, int32_t styleID)
{
    if (!styled) {
        out += L"<p>";
        return;
    }
    CWideString tag;
    tag.Format(L"<p class=\"style%d\">", styleID);
    out += tag;
}

// Which item each anchor falls on: the first item at which the running sum
// of lengths passes the anchor's offset; an offset at or past the end goes
// to the first item.
std::vector<std::vector<const XEKHtmlAnchor*>> MapAnchors(const XEKHtmlItemList& items, const XEKHtmlAnchor* anchors,
                                                          int32_t count)
{
    std::vector<std::vector<const XEKHtmlAnchor*>> map(items.size());
    if (anchors == nullptr || count <= 0 || items.empty())
        return map;
    for (int32_t a = 0; a < count; ++a) {
        const XEKHtmlAnchor& anchor = anchors[a];
        size_t owner = 0;
        int64_t sum = 0;
        for (size_t j = 0; j < items.size(); ++j) {
            sum += items[j] != nullptr ? items[j]->GetLength() : 0;
            if (sum > static_cast<int64_t>(anchor.offset)) {
                owner = j;
                break;
            }
        }
        map[owner].push_back(&anchor);
    }
    return map;
}

// The IDs a story paragraph carries: the pages its fragments lie on, as
// derived paragraphs give theirs.
void CollectItemIds(const CXEKStructItem& item, std::set<int32_t>& ids)
{
    for (int n = 0; n < item.GetFragmentCount(); ++n)
        if (const CXEKFragment* fragment = item.GetFragment(n))
            ids.insert(fragment->pageID);
}

// A new[] copy of the text with its terminating 0; 8 without memory.
int CopyOut(const CWideString& text, wchar_t** out)
{
    const size_t length = static_cast<size_t>(text.GetLength());
    auto* copy = new (std::nothrow) wchar_t[length + 1];
    if (copy == nullptr)
        return EngineResult::kOutOfMemory;
    std::wmemcpy(copy, text.GetString(), length);
    copy[length] = 0;
    *out = copy;
    return EngineResult::kOk;
}

} // namespace

IXEKReflowParagraph* CXEKStructureDoc::LayOutParagraphForHtml(CXEKPageHolder* pages, uint32_t index)
{
    if (m_content == nullptr || m_content->EnsureParagraph(index, pages) != EngineResult::kOk)
        return nullptr;
    // A story item (mode 0) or a derived paragraph (mode 1).
    IXEKReflowParagraph* item = m_content->GetReflowParagraph(index);
    if (item == nullptr)
        return nullptr;
    item->BuildItems(pages, m_reflowFlag);
    return item;
}

int CXEKStructureDoc::WriteParagraphsHTML(CXEKPageHolder* pages, uint32_t from, uint32_t to, CWideString& out,
                                          IXEKHtmlHost* host)
{
    out.Clear();
    bool anyItems = false;
    XEKHtmlAnchor* anchors = nullptr;
    int32_t anchorCount = 0;
    CWideString body;
    CWideString piece;
    for (uint32_t i = from; i < to; ++i) {
        if (host != nullptr) {
            if (anchors != nullptr)
                host->FreeAnchors(anchors, anchorCount);
            anchors = nullptr;
            anchorCount = 0;
            if (host->GetAnchors(static_cast<int32_t>(i), &anchors, &anchorCount) != EngineResult::kOk) {
                // A list the host did not give is not handed back.
                anchors = nullptr;
                anchorCount = 0;
            }
        }
        IXEKReflowParagraph* item = m_content != nullptr && m_content->EnsureParagraph(i, pages) == EngineResult::kOk
                                        ? m_content->GetReflowParagraph(i)
                                        : nullptr;
        if (item == nullptr)
            continue;
        // Items made here only for the HTML go again afterwards, so that
        // writing a whole book does not keep every paragraph's items.
        const bool built = item->GetItems() != nullptr;
        LayOutParagraphForHtml(pages, i);
        const XEKHtmlItemList* items = item->GetItems();
        if (items == nullptr || items->empty()) {
            if (!built)
                item->FreeItems();
            continue;
        }
        anyItems = true;
        const auto anchorMap = MapAnchors(*items, anchors, anchorCount);
        XEKRunRecord* records = XEKComputeRunStates(*items, host);
        bool styled = false;
        int32_t styleID = 0;
        // A paragraph end closes the paragraph; the next one opens only when
        // something follows, so the final end leaves no empty paragraph.
        bool splitPending = false;
        bool spanOpen = false;
        CWideString splitOpening;
        body.Clear();
        for (size_t j = 0; j < items->size(); ++j) {
            CXEKHtmlItem* current = (*items)[j];
            if (current == nullptr)
                continue;
            if (host != nullptr) {
                for (const XEKHtmlAnchor* anchor : anchorMap[j]) {
                    if (anchor->id == nullptr)
                        continue;
                    if (splitPending) {
                        body += splitOpening;
                        splitPending = false;
                    }
                    body += L"<a id = \"";
                    body += anchor->id;
                    body += L"\"/>";
                }
            }
            XEKRunRecord record;
            if (records != nullptr)
                record = records[j];
            record.firstStyleID = styled ? styleID : 0;
            if (current->GetKind() == kXEKItemText && current->IsParagraphEnd() == 1) {
                splitOpening = L"</p>";
                AppendOpening(splitOpening, styled, styleID);
                splitPending = true;
                continue;
            }
            // An item that writes nothing takes its span tags with it, so
            // the run's tags move on and every span opened is closed once.
            if (!spanOpen && record.state == XEKRunMiddle)
                record.state = XEKRunFirst;
            else if (!spanOpen && record.state == XEKRunLast)
                record.state = XEKRunAlone;
            if (!XEKWriteItemInSpan(current, pages, piece, host, &record)) {
                if (spanOpen && record.state == XEKRunLast) {
                    body += L"</span>";
                    spanOpen = false;
                }
                continue;
            }
            spanOpen = record.state == XEKRunFirst || record.state == XEKRunMiddle;
            if (splitPending) {
                body += splitOpening;
                splitPending = false;
            }
            body += piece;
            if (!styled && current->style != nullptr) {
                styled = true;
                styleID = current->GetStyleID();
            }
        }
        if (spanOpen)
            body += L"</span>";
        delete[] records;
        if (!built)
            item->FreeItems();
        if (body.IsEmpty())
            continue;
        AppendOpening(out, styled, styleID);
        out += body;
        out += L"</p>\n";
    }
    if (host != nullptr && anchors != nullptr)
        host->FreeAnchors(anchors, anchorCount);
    if (!anyItems)
        return EngineResult::kOk;
    return out.IsEmpty() ? kHtmlEmpty : EngineResult::kOk;
}

int CXEKStructureDoc::GetParagraphsHTML(uint32_t from, uint32_t to, CWideString& out, IXEKHtmlHost* host)
{
    CXEKPageHolder pages(m_owner);
    return WriteParagraphsHTML(&pages, from, to, out, host);
}

int CXEKStructureDoc::FindSectionRange(int number, uint32_t* from, uint32_t* to)
{
    if (story == nullptr || number < 0)
        return 0;
    int counter = 0;
    for (const CXEKSection* section : *story) {
        int end = 0;
        if (section != nullptr && section->FindRange(number, counter, end) == 1) {
            *from = static_cast<uint32_t>(std::max(counter, 0));
            *to = static_cast<uint32_t>(std::max(end, 0));
            return 1;
        }
    }
    return 0;
}

int CXEKStructureDoc::GetSectionHTML(int number, CWideString& out, IXEKHtmlHost* host)
{
    out.Clear();
    if (m_mode == 1)
        return EngineResult::kFailed;
    // A story that did not load to its end still gives the sections it has.
    EnsureLoaded();
    uint32_t from = 0;
    uint32_t to = 0;
    if (FindSectionRange(number, &from, &to) == 0)
        return EngineResult::kFailed;
    CXEKPageHolder pages(m_owner);
    return WriteParagraphsHTML(&pages, from, to, out, host);
}

int CXEKStructureDoc::GetPageHTML(int pageIndex, CWideString& out)
{
    out.Clear();
    if (m_owner == nullptr || pageIndex <= 0 || static_cast<uint32_t>(pageIndex) > m_owner->GetPageCountValue())
        return EngineResult::kInvalidArgument;
    if (m_content == nullptr)
        return kHtmlNoContent;
    const int32_t pageID = m_owner->GetPageId(static_cast<uint32_t>(pageIndex));
    if (pageID == 0)
        return kHtmlNoPageID;
    CXEKPageHolder pages(m_owner);
    auto startsOnPage = [&](uint32_t index) {
        const IXEKReflowParagraph* item = m_content->GetReflowParagraph(index);
        return item != nullptr && item->FirstFragmentOnPage(pageID);
    };
    uint32_t from = 0;
    for (;; ++from) {
        if (m_content->EnsureParagraph(from, &pages) != EngineResult::kOk)
            return kHtmlPastStory;
        if (startsOnPage(from))
            break;
    }
    uint32_t to = from + 1;
    while (m_content->EnsureParagraph(to, &pages) == EngineResult::kOk && startsOnPage(to))
        ++to;
    const int written = WriteParagraphsHTML(&pages, from, to, out, nullptr);
    if (written != EngineResult::kOk)
        return EngineResult::Propagate(written, kHtmlPage);
    return out.IsEmpty() ? kHtmlPageEmpty : EngineResult::kOk;
}

int CXEKStructureDoc::VisitSectionParagraphs(int number, std::set<int32_t>& ids)
{
    if (m_mode == 1)
        return kVisitNotStory;
    if (story == nullptr || story->empty())
        return kVisitNoSections;
    uint32_t from = 0;
    uint32_t to = 0;
    if (FindSectionRange(number, &from, &to) == 0)
        return kVisitNoSection;
    return VisitParagraphRange(from, to, ids);
}

int CXEKStructureDoc::VisitParagraphRange(uint32_t from, uint32_t to, std::set<int32_t>& ids)
{
    if (m_mode != 0 && m_mode != 1)
        return EngineResult::kInvalidArgument;
    if (m_content == nullptr)
        return EngineResult::kOk;
    // Only what is loaded already: the count never waits for the loader.
    const uint32_t loaded = m_content->GetCount();
    for (uint32_t i = from; i < to && i < loaded; ++i)
        if (const CXEKStructItem* item = m_content->GetStoryItem(i))
            CollectItemIds(*item, ids);
    return EngineResult::kOk;
}

int CXEKStructureDoc::GetPageHTML(int pageIndex, wchar_t** html)
{
    if (html == nullptr)
        return EngineResult::kInvalidArgument;
    *html = nullptr;
    CWideString text;
    const int result = GetPageHTML(pageIndex, text);
    if (result != EngineResult::kOk)
        return EngineResult::Propagate(result, kHtmlPage);
    return CopyOut(text, html);
}

int CXEKStructureDoc::GetSectionHTML(int sectionNumber, wchar_t** html)
{
    if (html == nullptr)
        return EngineResult::kInvalidArgument;
    *html = nullptr;
    CWideString text;
    const int result = GetSectionHTML(sectionNumber, text, nullptr);
    if (result != EngineResult::kOk)
        return EngineResult::Propagate(result, kHtmlSection);
    return CopyOut(text, html);
}

int CXEKStructureDoc::GetParagraphsHTML(const unsigned* from, const unsigned* to, wchar_t** html)
{
    if (html == nullptr)
        return EngineResult::kInvalidArgument;
    *html = nullptr;
    if (from == nullptr || to == nullptr)
        return EngineResult::kInvalidArgument;
    CWideString text;
    const int result = GetParagraphsHTML(*from, *to, text, nullptr);
    if (result != EngineResult::kOk)
        return EngineResult::Propagate(result, kHtmlParagraphs);
    return CopyOut(text, html);
}
