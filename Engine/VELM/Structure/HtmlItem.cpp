/*
 * Writes lists of content items as HTML: line and page breaks, text, images, groups and ruby.
 * XEKWriteItemList first has XEKComputeRunStates mark neighbours that look alike, then wraps each
 * run in one span and lets the items' own WriteHTML supply the inside. Groups and ruby own their
 * items and call XEKWriteItemList again for them, so nesting works by recursion. WriteHTML answers
 * 0 when an item has nothing to show, and its span tags are then dropped or moved. Pictures are
 * saved through the host, which answers the path for the tag; strings it gives are returned to it.
 */
#include "Engine/VELM/Structure/HtmlItem.h"

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <new>

#include "Engine/Base/DoubleRect.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/PageContent/Units/MediaUnit.h"
#include "Engine/VELM/Structure/IXEKHtmlHost.h"
#include "Engine/VELM/Structure/ObjectImage.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "Engine/VELM/Structure/StructureDoc.h"

namespace {

constexpr double kHtmlItemSame = 0.0001;
// Millimetres per document unit when the document tells none.
constexpr double kDefaultUnitSize = 0.1;

void DeleteItems(XEKHtmlItemList& items)
{
    for (CXEKHtmlItem* item : items)
        delete item;
    items.clear();
}

int SumLengths(const XEKHtmlItemList& items)
{
    // Summed in 64 bits and capped: two items of 1,500,000,000 would overflow an int, so the
    // answer is 2,147,483,647.
    int64_t total = 0;
    for (const CXEKHtmlItem* item : items)
        total += item != nullptr ? item->GetLength() : 0;
    return total > INT32_MAX ? INT32_MAX : static_cast<int>(total);
}

// Says where text can no longer be copied as it stands: at spaces, the ampersand, the angle
// brackets, and control characters other than tab, the zero character included. A tab is copied
// unchanged.
bool IsStretchEnd(wchar_t c)
{
    return (c >= 0 && c < 0x20 && c != L'\t') || c == L' ' || c == L'&' || c == L'<' || c == L'>';
}

} // namespace

int32_t CXEKHtmlItem::GetStyleID() const { return style != nullptr ? style->id : 0; }

int CXEKHtmlItem::Merge(CXEKHtmlItem* /*other*/) { return 0; }

void CXEKHtmlItem::PreloadResources(CXEKPageHolder* /*pages*/) {}

void CXEKHtmlItem::CopyAttributes(const CXEKHtmlItem* other)
{
    if (other != nullptr)
        style = other->style;
}

// A plain item is its own leaf. The list only borrows the pointer; ownership stays where it was.
void CXEKHtmlItem::CollectLeaves(XEKHtmlItemList& leaves) { leaves.push_back(this); }

// The 0 makes XEKWriteItemInSpan drop the span it had prepared for the item.
int CXEKHtmlItem::WriteHTML(CXEKPageHolder* /*pages*/, CWideString& /*out*/, IXEKHtmlHost* /*host*/) { return 0; }

int CXEKHtmlBreak::WriteHTML(CXEKPageHolder* /*pages*/, CWideString& out, IXEKHtmlHost* /*host*/)
{
    out = L"<br/>";
    return 1;
}

int CXEKHtmlPageBreak::WriteHTML(CXEKPageHolder* /*pages*/, CWideString& out, IXEKHtmlHost* /*host*/)
{
    out = L"<span style=\"page-break-after: always;\"></span>";
    return 1;
}

// ---------------------------------------------------------------- text

CXEKHtmlText::CXEKHtmlText(const wchar_t* value, uint8_t soft, int32_t end) : text(value), paragraphEnd(end)
{
    softFlag = soft;
}

// Joins the other text onto this one if both are text and their styles do not differ; a null style
// goes with any other. Only the style is compared: this item's page, font, size and alpha then
// stand for the joined text. The other item is neither emptied nor deleted, so the caller has to
// take it out or its text appears twice.
int CXEKHtmlText::Merge(CXEKHtmlItem* other)
{
    if (other == nullptr || other->GetKind() != kXEKItemText)
        return 0;
    if (style != nullptr && other->style != nullptr && style != other->style)
        return 0;
    text += static_cast<CXEKHtmlText*>(other)->text;
    if (style == nullptr)
        style = other->style;
    return 1;
}

int CXEKHtmlText::AppendNewline()
{
    text += L'\n';
    return 1;
}

void CXEKHtmlText::PreloadResources(CXEKPageHolder* pages)
{
    if (pages == nullptr)
        return;
    if (CXEKPage* page = pages->GetPage(pageID))
        page->GetResourceSet();
}

void CXEKHtmlText::CopyAttributes(const CXEKHtmlItem* other)
{
    // Unlike the base method, this one copies nothing, not even the style, from an item of another
    // kind. The characters, pieceKind and paragraph end stay the item's own.
    if (other == nullptr || other->GetKind() != kXEKItemText)
        return;
    const auto& from = *static_cast<const CXEKHtmlText*>(other);
    style = from.style;
    pageID = from.pageID;
    fontID = from.fontID;
    drawParamID = from.drawParamID;
    size = from.size;
    alpha = from.alpha;
}

// Copies plain stretches whole and replaces the characters between them. For a&b the flush at
// index 1 adds a, start moves to 2, the entity is added, and the flush after the loop adds b. A
// non-empty text answers 1 even if it held only control characters.
int CXEKHtmlText::WriteHTML(CXEKPageHolder* /*pages*/, CWideString& out, IXEKHtmlHost* /*host*/)
{
    if (text.IsEmpty())
        return 0;
    const wchar_t* chars = text.GetString();
    const int length = text.GetLength();
    CWideString escaped;
    int start = 0;
    int i = 0;
    auto flush = [&] {
        if (i > start)
            escaped += text.Mid(static_cast<uint32_t>(start), static_cast<uint32_t>(i - start));
    };
    for (; i < length; ++i) {
        const wchar_t c = chars[i];
        if (!IsStretchEnd(c))
            continue;
        flush();
        start = i + 1;
        // A zero ends the text: what follows it is not written, and since i stays below length the
        // last flush is skipped too.
        if (c == 0)
            break;
        switch (c) {
        case L'\n':
            escaped += L"<br/>";
            break;
        case L'\r':
            // CR LF is one break, written by the LF.
            if (i + 1 >= length || chars[i + 1] != L'\n')
                escaped += L"<br/>";
            break;
        case L' ':
            // No-break spaces keep runs of blanks and blanks at the edges, which HTML would
            // otherwise collapse.
            escaped += L"&#160;";
            break;
        case L'&':
            escaped += L"&amp;";
            break;
        case L'<':
            escaped += L"&lt;";
            break;
        case L'>':
            escaped += L"&gt;";
            break;
        default:
            break; // other control characters have no HTML form
        }
    }
    if (i >= length)
        flush();
    if (pieceKind == kXEKPieceSuperscript)
        out = L"<sup>" + escaped + L"</sup>";
    else if (pieceKind == kXEKPieceSubscript)
        out = L"<sub>" + escaped + L"</sub>";
    else
        out = escaped;
    return 1;
}

// ---------------------------------------------------------------- image

CXEKHtmlImage::CXEKHtmlImage(int32_t page, const CXEKPageObject* object) : pageID(page)
{
    // Without an object the ids keep their initial values, and WriteHTML goes by them: it exports
    // by unitID first and by blockID only when unitID is 0.
    if (object == nullptr)
        return;
    objectID = object->id;
    unitID = object->GetBaseRef();
    // The boundary is computed on demand, hence the non-const access.
    const CDoubleRect rect = XEKObjectImageBox(const_cast<CXEKPageObject*>(object));
    box[0] = rect.left;
    box[1] = rect.top;
    box[2] = rect.right;
    box[3] = rect.bottom;
}

CXEKHtmlImage::CXEKHtmlImage(int32_t page, CXEKPageBlock* block) : pageID(page)
{
    // Only a block flagged to reflow as a whole is taken as a picture; for others blockID is not
    // set here.
    if (block == nullptr || block->flag != CXEKPageBlock::kReflowAsBlock)
        return;
    blockID = block->id;
    CDoubleRect rect;
    block->GetBoundingBox(rect);
    box[0] = rect.left;
    box[1] = rect.top;
    box[2] = rect.right;
    box[3] = rect.bottom;
}

namespace {

// The unit size of the document behind the pages, in millimetres.
double UnitSizeOf(CXEKPageHolder* pages)
{
    CXEKDoc* doc = pages != nullptr ? pages->GetDoc() : nullptr;
    const double unit = doc != nullptr ? doc->GetUnit() : 0.0;
    // Zero, negative, infinite and not-a-number units all fall back to 0.1, so the sizes computed
    // from the unit stay usable.
    return std::isfinite(unit) && unit > 0.0 ? unit : kDefaultUnitSize;
}

// Saves the data through the host and keeps the path it answers.
void SaveThroughHost(IXEKHtmlHost* host, int32_t number, int32_t id, int32_t pageID, const XEKFileData* data,
                     CWideString& path)
{
    if (host == nullptr || data == nullptr || data->data == nullptr)
        return;
    wchar_t* saved = host->SaveImage(number, id, pageID, data);
    if (saved == nullptr)
        return;
    path = saved;
    host->FreeString(saved);
}

// The object (or block) drawn into a JPEG image at the host's scale and
// saved through the host; the path it answers becomes the source.
void SaveDrawnPicture(CXEKPageHolder* pages, IXEKHtmlHost* host, CXEKPage* page, int32_t number, int32_t objectID,
                      int32_t id, int32_t pageID, CWideString& path)
{
    if (host == nullptr || page == nullptr)
        return;
    // Cleared first, because the record is released below even when the export failed.
    __EK_FLOWIMAGEDATA image{};
    if (CXEKStructureDoc::ExportObjectImage(page, objectID, UnitSizeOf(pages), host->GetImageScale(), &image) ==
            EngineResult::kOk &&
        image.data != nullptr) {
        XEKFileData file;
        std::wcsncpy(file.fileType, image.type, XEKFileData::kFileTypeSize - 1);
        file.size = static_cast<uint32_t>(image.size);
        file.data = static_cast<uint8_t*>(image.data);
        SaveThroughHost(host, number, id, pageID, &file, path);
        // The bytes stay the image record's, freed with it below.
        file.data = nullptr;
    }
    CXEKStructureDoc::FreeImageData(&image);
}

} // namespace

// Answers 1 once the unit is found, whether or not a picture or media file could be saved, so the
// tag is still written without a source. Only a missing unit gives 0 and no tag at all.
int CXEKHtmlImage::ExportObject(CXEKPageHolder* pages, IXEKHtmlHost* host, Export& out)
{
    out.number = objectID;
    CXEKPage* page = pages != nullptr ? pages->GetPage(pageID) : nullptr;
    CXEKIdObject* unit = nullptr;
    // The page's resources are searched before the document's, so a page's unit wins over one with
    // the same id in the document.
    if (page != nullptr)
        unit = FindResourceInChain(page->GetResourceSet(), unitID, kXEKKindNone);
    if (unit == nullptr && pages != nullptr && pages->GetDoc() != nullptr)
        unit = FindResourceInChain(pages->GetDoc()->GetResources(), unitID, kXEKKindNone);
    if (unit == nullptr)
        return 0;
    const int kind = unit->GetKind();
    if (kind != kXEKKindAudio && kind != kXEKKindVideo) {
        // Other units become pictures of the page object; a drawing that
        // fails leaves the image without a source.
        SaveDrawnPicture(pages, host, page, objectID, objectID, unitID, pageID, out.src);
        return 1;
    }
    auto* media = static_cast<CXEKMediaUnit*>(unit);
    if (host == nullptr || media->file.GetPath().IsEmpty())
        return 1;
    XEKFileData file;
    // Media is saved under the unit's id, while the tag keeps the object's id as its number. The
    // file data is freed after success and failure alike.
    if (media->ReadFile(&file) == 0)
        SaveThroughHost(host, unitID, unitID, pageID, &file, out.dynsrc);
    CXEKMediaUnit::FreeFileData(&file);
    return 1;
}

int CXEKHtmlImage::ExportBlock(CXEKPageHolder* pages, IXEKHtmlHost* host, Export& out)
{
    out.number = blockID;
    CXEKPage* page = pages != nullptr ? pages->GetPage(pageID) : nullptr;
    CXEKPageContent* content = page != nullptr ? page->GetContent() : nullptr;
    if (content == nullptr || content->FindLayerEntry(blockID, nullptr) == nullptr)
        return 0;
    SaveDrawnPicture(pages, host, page, blockID, blockID, blockID, pageID, out.src);
    return 1;
}

int CXEKHtmlImage::WriteHTML(CXEKPageHolder* pages, CWideString& out, IXEKHtmlHost* host)
{
    out.Clear();
    const double scale = UnitSizeOf(pages);
    Export image;
    int exported = 0;
    if (unitID != 0)
        exported = ExportObject(pages, host, image);
    else if (blockID != 0)
        exported = ExportBlock(pages, host, image);
    if (exported == 0)
        return 0;

    CWideString tag;
    if (host != nullptr) {
        // Document units times millimetres per unit: a box from 100 to 600 at 0.1 is 50.0mm wide.
        // The absolute value makes the order of the corners irrelevant.
        const double width = std::fabs(box[2] - box[0]) * scale;
        const double height = std::fabs(box[3] - box[1]) * scale;
        tag.Format(L"<img id=\"image%d\" style=\"width:%.1fmm;height:%.1fmm;\"", image.number, width, height);
        CWideString piece;
        if (!image.src.IsEmpty()) {
            piece.Format(L" src=\"%ls\"", image.src.GetString());
            tag += piece;
        }
        if (!image.dynsrc.IsEmpty()) {
            piece.Format(L" dynsrc=\"%ls\" start=\"mouseover\" loop=\"1\"", image.dynsrc.GetString());
            tag += piece;
        }
        tag += L"></img>";
    } else {
        tag.Format(L"<img id=\"image%d\"></img>", image.number);
    }

    // Floating pictures go right for alignment 1 and left for everything else. In a paragraph 1 is
    // right and 2 centred, and just these two can carry the style class; other values give a plain
    // paragraph.
    if (placement == kXEKPlaceFloating) {
        out = alignment == 1 ? L"<span style=\"float:right\">" : L"<span style=\"float:left\">";
        out += tag;
        out += L"</span>";
    } else if (placement == kXEKPlaceParagraph) {
        if (alignment == 1 || alignment == 2) {
            const wchar_t* align = alignment == 1 ? L"right" : L"center";
            CWideString open;
            if (style != nullptr)
                open.Format(L"<p class=\"style%d\" style=\"text-align:%ls\">", GetStyleID(), align);
            else
                open.Format(L"<p style=\"text-align:%ls\">", align);
            out = open;
        } else {
            out = L"<p>";
        }
        out += tag;
        out += L"</p>";
    } else {
        out = tag;
    }
    return 1;
}

// ---------------------------------------------------------------- groups

CXEKHtmlGroup::~CXEKHtmlGroup() { DeleteItems(children); }

int CXEKHtmlGroup::GetLength() const { return SumLengths(children); }

// Hands out the direct children, still owned by the group; a group among them is given as it is,
// not opened.
void CXEKHtmlGroup::CollectLeaves(XEKHtmlItemList& leaves) { leaves.insert(leaves.end(), children.begin(), children.end()); }

int CXEKHtmlGroup::WriteHTML(CXEKPageHolder* pages, CWideString& out, IXEKHtmlHost* host)
{
    // XEKWriteItemList appends, so the text must start empty; that also lets the test below tell
    // whether a child wrote anything.
    out.Clear();
    XEKWriteItemList(pages, children, out, host);
    return out.IsEmpty() ? 0 : 1;
}

CXEKHtmlRuby::~CXEKHtmlRuby()
{
    DeleteItems(baseItems);
    DeleteItems(rubyItems);
}

int CXEKHtmlRuby::GetLength() const
{
    const int64_t total = int64_t(SumLengths(baseItems)) + SumLengths(rubyItems);
    return total > INT32_MAX ? INT32_MAX : static_cast<int>(total);
}

void CXEKHtmlRuby::CollectLeaves(XEKHtmlItemList& leaves)
{
    leaves.insert(leaves.end(), baseItems.begin(), baseItems.end());
    leaves.insert(leaves.end(), rubyItems.begin(), rubyItems.end());
}

int CXEKHtmlRuby::WriteHTML(CXEKPageHolder* pages, CWideString& out, IXEKHtmlHost* host)
{
    static const wchar_t* const kAligns[] = {L"center", L"left", L"right", L"distribute-letter", L"distribute-space"};
    out.Clear();
    // Numbers outside 0 to 4 give auto; 3 gives distribute-letter.
    const wchar_t* alignWord = align >= 0 && align <= 4 ? kAligns[align] : L"auto";
    out += L"<span><ruby style=\"ruby-align:";
    out += alignWord;
    out += L";ruby-position:above;\"><rb>";
    XEKWriteItemList(pages, baseItems, out, host);
    out += L"</rb>";
    // The rp parentheses show only in browsers without ruby support, which then print the reading
    // in brackets after the base.
    if (!rubyItems.empty()) {
        out += L"<rp>(</rp><rt>";
        XEKWriteItemList(pages, rubyItems, out, host);
        out += L"</rt><rp>)</rp>";
    }
    out += L"</ruby></span>";
    // The surrounding tags are written in any case, so ruby answers 1 even when its base items
    // wrote nothing.
    return out.IsEmpty() ? 0 : 1;
}

// ---------------------------------------------------------------- lists

bool XEKIsLikeRun(const CXEKHtmlItem* item, const CXEKHtmlItem* previous, int flags)
{
    // Styles are compared by address, so two equal styles in separate objects part the run.
    if (item == nullptr || previous == nullptr || item->style != previous->style)
        return false;
    if (item->GetKind() != kXEKItemText || previous->GetKind() != kXEKItemText)
        return false;
    if (item->IsParagraphEnd() != 0 || previous->IsParagraphEnd() != 0)
        return false;
    const auto& a = *static_cast<const CXEKHtmlText*>(item);
    const auto& b = *static_cast<const CXEKHtmlText*>(previous);
    if ((flags & kXEKRunFont) != 0 && a.fontID != b.fontID)
        return false;
    // Written as not-within-tolerance so that a not-a-number size counts as different. Only
    // neighbours are compared: 10, 10.00008 and 10.00016 make one run although its ends are
    // further apart than the tolerance.
    if ((flags & kXEKRunSize) != 0 && !(std::fabs(a.size - b.size) <= kHtmlItemSame))
        return false;
    if ((flags & kXEKRunColor) != 0 && (!(std::fabs(a.alpha - b.alpha) <= kHtmlItemSame) || a.drawParamID != b.drawParamID))
        return false;
    return true;
}

// Null, for an empty list or for want of memory, means there is no run information; otherwise the
// caller frees the array with delete[].
XEKRunRecord* XEKComputeRunStates(const XEKHtmlItemList& items, IXEKHtmlHost* host)
{
    if (items.empty())
        return nullptr;
    const int flags = host != nullptr ? host->GetRunFlags() : 0;
    auto* records = new (std::nothrow) XEKRunRecord[items.size()];
    if (records == nullptr)
        return nullptr;
    const int32_t firstStyle = items[0] != nullptr ? items[0]->GetStyleID() : 0;
    for (size_t i = 0; i < items.size(); ++i) {
        records[i].firstStyleID = firstStyle;
        records[i].flags = flags;
    }
    // Each like item takes the end of the run and pushes its predecessor inwards. Three alike go
    // from alone, alone, alone to first, last, alone and then to first, middle, last.
    for (size_t i = 1; i < items.size(); ++i) {
        if (!XEKIsLikeRun(items[i], items[i - 1], flags))
            continue;
        int32_t& before = records[i - 1].state;
        if (before == XEKRunLast)
            before = XEKRunMiddle;
        else if (before == XEKRunAlone)
            before = XEKRunFirst;
        records[i].state = XEKRunLast;
    }
    return records;
}

bool XEKWriteItemInSpan(CXEKHtmlItem* item, CXEKPageHolder* pages, CWideString& out, IXEKHtmlHost* host,
                        const XEKRunRecord* record)
{
    out.Clear();
    if (item == nullptr)
        return false;
    const int state = record != nullptr ? record->state : XEKRunAlone;
    const bool open = state == XEKRunAlone || state == XEKRunFirst;
    const bool close = state == XEKRunAlone || state == XEKRunLast;

    if (open) {
        const int32_t styleID = item->GetStyleID();
        const bool sameAsFirst = record != nullptr && styleID == record->firstStyleID;
        CWideString name;
        // The host is asked by the item that opens the span, so that item's font, size and alpha
        // name the class for the rest of the run.
        if (record != nullptr && record->flags != 0 && host != nullptr && item->GetKind() == kXEKItemText) {
            const auto& text = *static_cast<const CXEKHtmlText*>(item);
            XEKRunDescription run;
            run.flags = record->flags;
            run.pageID = text.pageID;
            run.fontID = text.fontID;
            run.drawParamID = text.drawParamID;
            run.size = text.size;
            run.alpha = text.alpha;
            if (wchar_t* given = host->GetRunClassName(&run)) {
                name = given;
                host->FreeString(given);
            }
        }
        CWideString tag;
        if (!name.IsEmpty()) {
            // A host name f3 on an item of style 7 gives the classes f3 and style7; the style is
            // left out when the list's first item has the same one.
            if (item->style == nullptr || sameAsFirst)
                tag.Format(L"<span class=\"%ls\">", name.GetString());
            else
                tag.Format(L"<span class=\"%ls style%d\">", name.GetString(), styleID);
        } else if (item->style != nullptr && !sameAsFirst) {
            tag.Format(L"<span class=\"style%d\">", styleID);
        } else {
            tag = L"<span>";
        }
        out = tag;
    }

    CWideString html;
    // The opening tag may already be in out, so an item without content has to clear it again, or
    // an unclosed span would remain.
    if (item->WriteHTML(pages, html, host) == 0) {
        out.Clear();
        return false;
    }
    out += html;
    if (close)
        out += L"</span>";
    return true;
}

void XEKWriteItemList(CXEKPageHolder* pages, const XEKHtmlItemList& items, CWideString& out, IXEKHtmlHost* host)
{
    if (items.empty())
        return;
    XEKRunRecord* records = XEKComputeRunStates(items, host);
    CWideString piece;
    // An item that writes nothing takes its span tags with it; the run's
    // tags are moved so that every span opened is closed exactly once.
    bool spanOpen = false;
    for (size_t i = 0; i < items.size(); ++i) {
        XEKRunRecord record;
        if (records != nullptr)
            record = records[i];
        // If the first of three alike items writes nothing, the middle one becomes the first and
        // opens the span; if that one is silent too, the last stands alone. Without this a closing
        // tag would come without its opening one.
        if (!spanOpen && record.state == XEKRunMiddle)
            record.state = XEKRunFirst;
        else if (!spanOpen && record.state == XEKRunLast)
            record.state = XEKRunAlone;
        if (XEKWriteItemInSpan(items[i], pages, piece, host, &record)) {
            out += piece;
            spanOpen = record.state == XEKRunFirst || record.state == XEKRunMiddle;
        } else if (spanOpen && record.state == XEKRunLast) {
            // The last item wrote nothing and took its closing tag along, so the tag is added
            // here.
            out += L"</span>";
            spanOpen = false;
        }
    }
    // A run whose last items wrote nothing.
    if (spanOpen)
        out += L"</span>";
    delete[] records;
}

int ResolveTextResources(const CXEKHtmlText* item, CXEKPageHolder* pages, CXEKFont** font, CXEKDrawParam** drawParam)
{
    // Both answers are cleared before the first return, so a caller does not read an old pointer
    // after a 0.
    if (font != nullptr)
        *font = nullptr;
    if (drawParam != nullptr)
        *drawParam = nullptr;
    if (item == nullptr || pages == nullptr || item->pageID == 0 || item->fontID == 0)
        return 0;
    CXEKPage* page = pages->GetPage(item->pageID);
    if (page == nullptr)
        return 0;
    const CXEKResourceContainer* resources = page->GetResourceSet();
    CXEKIdObject* found = FindResourceInChain(resources, item->fontID, kXEKKindFont);
    if (found == nullptr)
        return 0;
    if (font != nullptr)
        *font = static_cast<CXEKFont*>(found);
    // The draw parameter is optional: a missing one leaves null and the answer is still 1, while a
    // missing font gives 0.
    if (drawParam != nullptr && item->drawParamID != 0)
        *drawParam = static_cast<CXEKDrawParam*>(FindResourceInChain(resources, item->drawParamID, kXEKKindDrawParam));
    return 1;
}
