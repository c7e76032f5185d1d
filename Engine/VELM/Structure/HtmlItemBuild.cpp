// Reflow items made from page objects: text objects become text items (one
// per object, their lines read plainly or joined the way they read on the
// page), graphic objects and blocks reflowed as one become images.
#include <cmath>
#include <memory>
#include <string>

#include "Engine/Base/TextHelpers.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/Document/TextFragment.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Units/CompositeUnit.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"
#include "Engine/VELM/Structure/HtmlItem.h"

namespace {

// Gives the object's unit as a text unit, or null for a null object, an object without a unit or a
// unit of another kind. The kind is checked before the cast, so callers need only test the result
// for null.
const CXEKTextUnit* TextUnitOf(const CXEKPageObject* object)
{
    const CXEKGraphicUnit* unit = object != nullptr ? object->GetUnit() : nullptr;
    return unit != nullptr && unit->GetKind() == kXEKKindText ? static_cast<const CXEKTextUnit*>(unit) : nullptr;
}

// The kind an object is judged by: its unit's for a page object, 2 for a
// block reflowed as one; 0 for what makes no item.
int ItemKindOf(CXEKNode* node, CXEKPageObject** object, CXEKPageBlock** block)
{
    *object = nullptr;
    *block = nullptr;
    if (auto* pageObject = dynamic_cast<CXEKPageObject*>(node)) {
        *object = pageObject;
        const CXEKGraphicUnit* unit = pageObject->GetUnit();
        // A page object without a unit reports 0, so the builder drops it even though the object
        // pointer has been handed out.
        return unit != nullptr ? unit->GetKind() : 0;
    }
    // A block with another reflow flag falls through to 0 and makes no item.
    if (auto* pageBlock = dynamic_cast<CXEKPageBlock*>(node);
        pageBlock != nullptr && pageBlock->flag == CXEKPageBlock::kReflowAsBlock) {
        *block = pageBlock;
        return kXEKKindPageBlock;
    }
    return 0;
}

// Decides which kinds become one image item each. Text is absent because it is gathered into runs,
// and 0 falls to the default, which is how objects without a unit get skipped.
bool IsImageKind(int kind)
{
    switch (kind) {
    case kXEKKindPageBlock:
    case kXEKKindPath:
    case kXEKKindImage:
    case kXEKKindAudio:
    case kXEKKindVideo:
    case kXEKKindComposite:
    case kXEKKindShading:
    case kXEKKindPattern:
    case kXEKKindTable:
        return true;
    default:
        return false;
    }
}

// Adds one entry per character of a line, the index starting again at 0 on each call. A null map
// means the caller wants no positions.
void AddEntries(XEKCharMap* map, int32_t objectID, int32_t line, int count)
{
    if (map == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        map->push_back({objectID, line, i});
}

} // namespace

void CXEKHtmlText::SetAttributesFromObject(int32_t page, const CXEKPageObject* object)
{
    pageID = page;
    const CXEKTextUnit* unit = TextUnitOf(object);
    // Other objects keep only the page ID; font, draw parameter, size and alpha stay as they were.
    if (unit == nullptr)
        return;
    fontID = unit->font;
    drawParamID = object->drawParamId;
    const CFloatMatrix& ctm = object->GetCTM();
    // The scale is the length of the matrix's (a, b) row, so a turn alone does not change the
    // size: a unit of size 10 with a = 0 and b = 2 gives 20, as it would with a = 2 and b = 0.
    size = unit->size * std::sqrt(double(ctm.a) * ctm.a + double(ctm.b) * ctm.b);
    alpha = unit->GetAlpha();
}

void XEKMakeTextItem(const std::wstring& text, int32_t pageID, const CXEKPageObject* object, CXEKPieceStyle* style,
                     XEKHtmlItemList& out)
{
    std::wstring cleaned = text;
    XEKRemoveLineBreaks(cleaned);
    XEKExpandLigatures(cleaned);
    // Text made only of line breaks ends here, so the list never receives an empty item from this
    // function.
    if (cleaned.empty())
        return;
    auto item = std::make_unique<CXEKHtmlText>(cleaned.c_str(), 0, 0);
    item->style = style;
    item->SetAttributesFromObject(pageID, object);
    // The list holds plain pointers, so from here on whoever holds the list must delete the item
    // or pass it to a group.
    out.push_back(item.release());
}

void XEKBuildPlainTextItems(const std::vector<CXEKPageObject*>& objects, const std::vector<CXEKPieceStyle*>& styles,
                            int32_t pageID, XEKHtmlItemList& out, XEKCharMap* map)
{
    for (size_t i = 0; i < objects.size(); ++i) {
        const CXEKTextUnit* unit = TextUnitOf(objects[i]);
        if (unit == nullptr)
            continue;
        std::wstring text;
        for (int line = 0; line < unit->GetTextCodeCount(); ++line) {
            CWideString piece;
            unit->GetTextWithSpaces(unit->GetTextCode(line), piece);
            text.append(piece.GetString(), static_cast<size_t>(piece.GetLength()));
            AddEntries(map, objects[i]->id, line, piece.GetLength());
        }
        // The style list may be shorter than the object list, even empty; objects past its end get
        // no style.
        if (!text.empty())
            XEKMakeTextItem(text, pageID, objects[i], i < styles.size() ? styles[i] : nullptr, out);
    }
}

// Works in two passes. The first turns every line of every object into a fragment and joins each
// to the one kept before it, across object borders too. The second gathers the fragments back into
// one item per object. Items cannot be made during the first pass, because a later line can still
// change the text of the fragment before it.
void XEKBuildJoinedTextItems(const std::vector<CXEKPageObject*>& objects, const std::vector<CXEKPieceStyle*>& styles,
                             int32_t pageID, XEKHtmlItemList& out, XEKCharMap* map)
{
    struct Placed {
        std::unique_ptr<CXEKTextFragment> fragment;
        size_t object = 0;
        int32_t line = 0;
        int length = 0; // before any join
    };
    std::vector<Placed> placed;
    for (size_t i = 0; i < objects.size(); ++i) {
        const CXEKTextUnit* unit = TextUnitOf(objects[i]);
        if (unit == nullptr)
            continue;
        for (int line = 0; line < unit->GetTextCodeCount(); ++line) {
            auto fragment = std::make_unique<CXEKTextFragment>(unit, unit->GetTextCode(line), &objects[i]->GetCTM(),
                                                               unit->GetReadDirection());
            // Each new line is compared with the last fragment kept, which may belong to an
            // earlier object.
            if (!placed.empty()) {
                CXEKTextFragment& last = *placed.back().fragment;
                if (!last.IsOnSameLine(*fragment)) {
                    // The hyphen join also looks at the fragment before the last one; with a
                    // single fragment placed there is none, and null is passed.
                    const CXEKTextFragment* before = placed.size() >= 2 ? placed[placed.size() - 2].fragment.get()
                                                                         : nullptr;
                    last.JoinHyphenated(before, fragment.get());
                } else if (fragment->IsDuplicateOf(last, true)) {
                    // Leaving before the join means the kept fragment gets no space for a repeat.
                    // The repeat adds no map entries either, and an object whose lines are all
                    // repeats makes no item.
                    continue; // drawn twice: read once
                } else {
                    last.JoinWithSpace(*fragment);
                }
            }
            // The length has to be read before the fragment is moved into the list, which leaves
            // the local pointer null. It is stored because joining the next line may make this
            // text longer.
            const int length = static_cast<int>(fragment->text.size());
            placed.push_back({std::move(fragment), i, line, length});
        }
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        std::wstring text;
        // Fragments were placed in object and line order, so this scan keeps the lines of an
        // object in their order.
        for (const Placed& p : placed) {
            if (p.object != i)
                continue;
            const std::wstring& piece = p.fragment->text;
            text += piece;
            // A fragment of 3 characters that a join made 4 long gets the indices 0, 1, 2, 2.
            if (map == nullptr)
                continue;
            // Characters a join added map to the fragment's last own one.
            for (int c = 0; c < static_cast<int>(piece.size()); ++c)
                map->push_back({objects[i]->id, p.line, c < p.length ? c : (p.length > 0 ? p.length - 1 : 0)});
        }
        if (!text.empty())
            XEKMakeTextItem(text, pageID, objects[i], i < styles.size() ? styles[i] : nullptr, out);
    }
}

void XEKBuildTextItems(const std::vector<CXEKPageObject*>& objects, const std::vector<CXEKPieceStyle*>& styles,
                       int32_t pageID, bool join, bool parenthesise, XEKHtmlItemList& out, XEKCharMap* map)
{
    // The run is built in a list of its own so that the parentheses go round its items and not
    // round those already in the output.
    XEKHtmlItemList made;
    if (join)
        XEKBuildJoinedTextItems(objects, styles, pageID, made, map);
    else
        XEKBuildPlainTextItems(objects, styles, pageID, made, map);
    if (parenthesise && !made.empty()) {
        // Both builders add nothing but text items, which makes these casts valid. With a single
        // item, front and back are the same one, and "ab" becomes "(ab)".
        static_cast<CXEKHtmlText*>(made.front())->text.InsertChar(0, L'(');
        static_cast<CXEKHtmlText*>(made.back())->text.AppendChar(L')');
        if (map != nullptr && !map->empty()) {
            const XEKCharMapEntry first = map->front();
            const XEKCharMapEntry last = map->back();
            map->insert(map->begin(), first);
            map->push_back(last);
        }
    }
    // Only pointers are copied; the items now belong with the output list.
    out.insert(out.end(), made.begin(), made.end());
}

// Collects text objects until an image kind arrives, writes them out as one run, then adds the
// image, so the output keeps the input order. Text A, text B, an image and text C, parenthesised,
// give "(A", "B)", the image and "(C)". Skipped objects do not end a run: the texts on either side
// of one are still joined.
void XEKBuildItemsFromObjects(const std::vector<CXEKNode*>& objects, const std::vector<CXEKPieceStyle*>& styles,
                              int32_t pageID, bool join, bool parenthesise, XEKHtmlItemList& out, XEKCharMap* map)
{
    std::vector<CXEKPageObject*> pending;
    std::vector<CXEKPieceStyle*> pendingStyles;
    auto flush = [&] {
        if (pending.empty())
            return;
        XEKBuildTextItems(pending, pendingStyles, pageID, join, parenthesise, out, map);
        pending.clear();
        pendingStyles.clear();
    };
    for (size_t i = 0; i < objects.size(); ++i) {
        CXEKPieceStyle* style = i < styles.size() ? styles[i] : nullptr;
        CXEKPageObject* object = nullptr;
        CXEKPageBlock* block = nullptr;
        const int kind = ItemKindOf(objects[i], &object, &block);
        if (kind == kXEKKindText) {
            pending.push_back(object);
            pendingStyles.push_back(style);
        } else if (IsImageKind(kind)) {
            // The waiting texts must go out before the image, or they would land after it.
            flush();
            auto* image = block != nullptr ? new CXEKHtmlImage(pageID, block)
                                           : new CXEKHtmlImage(pageID, static_cast<const CXEKPageObject*>(object));
            image->style = style;
            out.push_back(image);
            // Images of blocks get no map entry, since an entry names a page object.
            if (object != nullptr && map != nullptr)
                map->push_back({object->id, 0, 0});
        }
    }
    // Texts after the last image are still waiting here.
    flush();
}

void CXEKHtmlImage::GetText(CWideString& out, const CXEKHtmlImage& item, CXEKPageHolder* pages)
{
    // Without a page holder or the page, the output is left as it was.
    CXEKPage* page = pages != nullptr ? pages->GetPage(item.pageID) : nullptr;
    if (page == nullptr)
        return;
    std::vector<CXEKNode*> objects;
    CXEKPageObject* shown = item.objectID != 0 ? page->GetObjectById(item.objectID) : nullptr;
    const CXEKGraphicUnit* unit = shown != nullptr ? shown->GetUnit() : nullptr;
    if (unit != nullptr && unit->GetKind() == kXEKKindComposite) {
        // A composite unit is read through the objects of its own content; the block ID is tried
        // only when the item does not show a composite.
        const CXEKPageContent* content = static_cast<const CXEKCompositeUnit*>(unit)->GetContent();
        CXEKPageObjectIterator walk;
        walk.Init(content != nullptr ? content->layer : nullptr);
        while (walk.Next())
            if (CXEKPageObject* inner = walk.GetObject())
                objects.push_back(inner);
    } else if (item.blockID != 0) {
        CXEKPageContent* content = page->GetContent();
        CXEKPageBlock* block = content != nullptr ? content->FindLayerEntry(item.blockID, nullptr) : nullptr;
        if (block != nullptr)
            block->CollectReflowItems(objects, 1);
    }
    // These items exist only to reuse the joined reading. They are built without styles,
    // parentheses or a map, and each is deleted in the loop once its text has been taken; images
    // among them add nothing.
    XEKHtmlItemList items;
    XEKBuildItemsFromObjects(objects, {}, item.pageID, true, false, items, nullptr);
    for (CXEKHtmlItem* built : items) {
        if (built->GetKind() == kXEKItemText)
            out += static_cast<CXEKHtmlText*>(built)->text;
        delete built;
    }
}
