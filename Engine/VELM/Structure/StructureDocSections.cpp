// What the structure document's companion asks of one section: its XML
// inside the "Story" element, the removal of what lies on some pages, and a
// copy of what lies on some pages. The walks recurse over groups, whose
// depth the binding bounds.
#include "Engine/VELM/Structure/StructureDocSections.h"

#include <new>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

constexpr int kFile = EngineResult::LocationFile::kXEKStructureDocElement;
// The two codes tell the caller only which kind of write failed, an element or an attribute. The
// writer's own result value is replaced by one of them.
constexpr int kWriteElement = EngineResult::Location(kFile, 40);
constexpr int kWriteAttribute = EngineResult::Location(kFile, 41);

// The writer is held by reference, so it must outlive this struct. The version is compared with
// kXEKFormat12 to decide which attributes and elements are written.
struct Out {
    CXMLWriter& writer;
    int32_t version;
};

// Any writer result other than kOk becomes kWriteElement. The callers test the result with r == 0,
// so they rely on kOk being zero.
int Open(Out& out, const wchar_t* name)
{
    return out.writer.StartElement(name) == EngineResult::kOk ? EngineResult::kOk : kWriteElement;
}

int Close(Out& out, const wchar_t* name)
{
    return out.writer.EndElement(name) == EngineResult::kOk ? EngineResult::kOk : kWriteElement;
}

int Text(Out& out, const wchar_t* name, const CWideString& value)
{
    return WriteTextAttribute(out.writer, name, value) == EngineResult::kOk ? EngineResult::kOk : kWriteAttribute;
}

int Int(Out& out, const wchar_t* name, int32_t value)
{
    return WriteIntAttribute(out.writer, name, value) == EngineResult::kOk ? EngineResult::kOk : kWriteAttribute;
}

// A null word leaves the attribute out and counts as success, so a value without a word does not
// stop the rest of the section from being written.
int Word(Out& out, const wchar_t* name, const wchar_t* word)
{
    return word == nullptr ? EngineResult::kOk : Text(out, name, CWideString(word));
}

// Writes the entries into whichever element the caller has open: ReferenceObjList, GuideText or
// Base. With a null list nothing is written and the caller's element stays empty.
int WriteReferenceObjects(Out& out, const CXEKReference& reference)
{
    if (reference.referenceObj == nullptr)
        return EngineResult::kOk;
    for (const XEKReferenceObj* entry : *reference.referenceObj) {
        int r = Open(out, L"ReferenceObj");
        // A style ID of 0 and an empty ID list are both left out, so an entry with neither still
        // produces a bare ReferenceObj element.
        if (r == 0 && entry->styleID != 0)
            r = Int(out, L"StyleID", entry->styleID);
        if (r == 0 && !entry->refIDList.empty()) {
            CWideString list;
            FormatIntList(entry->refIDList, list);
            r = Text(out, L"RefIDList", list);
        }
        if (r == 0)
            r = Close(out, L"ReferenceObj");
        if (r != 0)
            return r;
    }
    return EngineResult::kOk;
}

// The result r is carried through the whole function: after the first failure each later step is
// skipped and that first code is returned, with the Piece element left open. Attributes come
// before the child elements because in XML they belong to the start tag.
int WritePiece(Out& out, const CXEKPiece& piece)
{
    int r = Open(out, L"Piece");
    if (r == 0 && piece.name != nullptr)
        r = Text(out, L"Name", *piece.name);
    if (r == 0 && piece.type != 0)
        r = Word(out, L"Type", XEKEnumWordOf(piece.type, XEKWords::kPieceType));
    if (r == 0 && piece.styleID != 0)
        r = Int(out, L"StyleID", piece.styleID);
    // Written only when false, so a visible piece carries no Visible attribute at all.
    if (r == 0 && !piece.visible)
        r = Text(out, L"Visible", CWideString(L"false"));
    if (r == 0 && piece.align != 0)
        r = Word(out, L"Align", XEKEnumWordOf(piece.align, XEKWords::kPieceAlign));
    if (r == 0 && piece.alternative != 0)
        r = Int(out, L"Alternative", piece.alternative);
    if (r == 0 && piece.alternativeText != nullptr && out.version >= kXEKFormat12)
        r = Text(out, L"AlternativeText", *piece.alternativeText);
    // Wrapping goes out for every version, while Ascent and the two nested elements need
    // kXEKFormat12 or later. An older version therefore gets an AdvAttr element holding at most
    // the Wrapping attribute.
    if (r == 0 && piece.advAttr != nullptr) {
        const XEKAdvAttr& adv = *piece.advAttr;
        r = Open(out, L"AdvAttr");
        if (r == 0)
            r = Word(out, L"Wrapping", XEKEnumWordOf(adv.wrapping, XEKWords::kWrapping));
        if (r == 0 && out.version >= kXEKFormat12) {
            // Ascent is written even when it is 0, and it has to precede CombineLines and
            // HorizontalInVertical because it is an attribute of AdvAttr itself.
            r = Int(out, L"Ascent", adv.ascent);
            if (r == 0 && adv.combineLines != nullptr) {
                r = Open(out, L"CombineLines");
                if (r == 0)
                    r = Int(out, L"LineCount", adv.combineLines->lineCount);
                if (r == 0)
                    r = Close(out, L"CombineLines");
            }
            if (r == 0 && adv.horizontalInVertical != nullptr) {
                r = Open(out, L"HorizontalInVertical");
                if (r == 0)
                    r = Text(out, L"FitLine", CWideString(adv.horizontalInVertical->fitLine ? L"true" : L"false"));
                if (r == 0)
                    r = Close(out, L"HorizontalInVertical");
            }
        }
        if (r == 0)
            r = Close(out, L"AdvAttr");
    }
    if (r == 0 && piece.referenceObjList != nullptr && out.version >= kXEKFormat12) {
        r = Open(out, L"ReferenceObjList");
        if (r == 0)
            r = WriteReferenceObjects(out, *piece.referenceObjList);
        if (r == 0)
            r = Close(out, L"ReferenceObjList");
    }
    // This list becomes the text of a child element, unlike RefIDList, which is an attribute. It
    // has no version condition, and a list that is present but empty still reaches the writer.
    if (r == 0 && piece.referenceBlockList != nullptr) {
        CWideString list;
        FormatIntList(*piece.referenceBlockList, list);
        r = WriteTextElement(out.writer, L"ReferenceBlockList", list) == 0 ? 0 : kWriteElement;
    }
    return r == 0 ? Close(out, L"Piece") : r;
}

int WriteRuby(Out& out, const CXEKRuby& ruby)
{
    // Older versions skip the group and report success, so the rest of the fragment is still
    // written. The test comes before Open, so no element is left unclosed.
    if (out.version < kXEKFormat12)
        return EngineResult::kOk;
    int r = Open(out, L"RubyGroup");
    if (r == 0 && ruby.align != 0)
        r = Word(out, L"Align", XEKEnumWordOf(ruby.align, XEKWords::kRubyAlign));
    if (r == 0 && ruby.position != 0)
        r = Word(out, L"Position", XEKEnumWordOf(ruby.position, XEKWords::kRubyPosition));
    if (ruby.ruby != nullptr) {
        // Each part becomes a Ruby element holding GuideText and then Base, both present even when
        // they have no entries. The loop does not break on failure, but every step tests r, so the
        // remaining parts write nothing.
        for (const CXEKRubyPart* part : *ruby.ruby) {
            if (r == 0)
                r = Open(out, L"Ruby");
            if (r == 0)
                r = Open(out, L"GuideText");
            if (r == 0)
                r = WriteReferenceObjects(out, part->guideText);
            if (r == 0)
                r = Close(out, L"GuideText");
            if (r == 0)
                r = Open(out, L"Base");
            if (r == 0)
                r = WriteReferenceObjects(out, part->base);
            if (r == 0)
                r = Close(out, L"Base");
            if (r == 0)
                r = Close(out, L"Ruby");
        }
    }
    return r == 0 ? Close(out, L"RubyGroup") : r;
}

// Writes the nodes in list order, which keeps pieces, markers and ruby groups interleaved as they
// are stored. PageID is written even when it is 0; it is the same value that pruning and copying
// match against.
int WriteFragment(Out& out, const CXEKFragment& fragment)
{
    int r = Open(out, L"Fragment");
    if (r == 0 && fragment.name != nullptr)
        r = Text(out, L"Name", *fragment.name);
    if (r == 0)
        r = Int(out, L"PageID", fragment.pageID);
    if (fragment.items != nullptr) {
        for (CXEKNode* node : *fragment.items) {
            if (r != 0)
                break;
            // A node that is none of the three types is passed over with r unchanged, so it leaves
            // no trace in the output and causes no error.
            if (const auto* piece = dynamic_cast<const CXEKPiece*>(node)) {
                r = WritePiece(out, *piece);
            } else if (auto* marker = dynamic_cast<CXEKMarker*>(node)) {
                // EnsureElement is called through a non-const marker even though the fragment is
                // const, because the list's constness does not extend to the nodes it points to.
                // The element then saves itself between the Marker start and end tags.
                CXEKMarkerElement* element = marker->EnsureElement();
                if (element == nullptr)
                    return EngineResult::kOutOfMemory;
                r = Open(out, L"Marker");
                if (r == 0)
                    r = element->Save(&out.writer);
                if (r == 0)
                    r = Close(out, L"Marker");
            } else if (const auto* ruby = dynamic_cast<const CXEKRuby*>(node)) {
                r = WriteRuby(out, *ruby);
            }
        }
    }
    return r == 0 ? Close(out, L"Fragment") : r;
}

int WriteItem(Out& out, const CXEKStructItem& item)
{
    int r = Open(out, L"Paragraph");
    if (r == 0 && item.name != nullptr)
        r = Text(out, L"Name", *item.name);
    if (r == 0 && item.styleID != 0 && out.version >= kXEKFormat12)
        r = Int(out, L"StyleID", item.styleID);
    if (item.fragment != nullptr)
        for (const CXEKFragment* fragment : *item.fragment)
            if (r == 0)
                r = WriteFragment(out, *fragment);
    return r == 0 ? Close(out, L"Paragraph") : r;
}

// The element name is a parameter because one function serves both levels: top groups are written
// as Section and nested ones as SubSection. A group inside a group inside a top group gives
// Section, SubSection, SubSection. The same name must be used to close.
int WriteGroup(Out& out, const CXEKStructGroup& group, const wchar_t* element)
{
    int r = Open(out, element);
    if (r == 0)
        r = Text(out, L"Name", group.name);
    if (r == 0 && group.type != 0)
        r = Word(out, L"Type", XEKEnumWordOf(group.type, XEKWords::kSectionType));
    if (group.items != nullptr) {
        for (const CXEKNode* node : *group.items) {
            if (r != 0)
                break;
            if (const auto* item = dynamic_cast<const CXEKStructItem*>(node))
                r = WriteItem(out, *item);
            else if (const auto* nested = dynamic_cast<const CXEKStructGroup*>(node))
                r = WriteGroup(out, *nested, L"SubSection");
        }
    }
    return r == 0 ? Close(out, element) : r;
}

// An empty page set matches nothing, so pruning with it removes no fragment and copying with it
// gives null.
bool OnPages(int32_t pageID, const std::set<int32_t>& pages) { return pages.count(pageID) != 0; }

// Drops the fragments on the pages; true when the item had some and has
// none left.
bool PruneItem(CXEKStructItem& item, const std::set<int32_t>& pages)
{
    // An item that had no fragments to begin with reports false, so the caller keeps it. Only an
    // item emptied by this call is removed.
    if (item.fragment == nullptr || item.fragment->empty())
        return false;
    auto& list = *item.fragment;
    // The index advances only when an entry is kept, since erasing shifts the next one into its
    // place. With pages {3} and fragments on 3, 3 and 5, i stays 0 through two removals, then
    // moves to 1 and the loop ends.
    for (size_t i = 0; i < list.size();) {
        if (OnPages(list[i]->pageID, pages)) {
            // The list holds raw pointers, so erase alone would drop the pointer without freeing
            // the fragment.
            delete list[i];
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return list.empty();
}

// True when the group had content and has none left.
bool PruneGroup(CXEKStructGroup& group, const std::set<int32_t>& pages)
{
    if (group.items == nullptr || group.items->empty())
        return false;
    auto& list = *group.items;
    for (size_t i = 0; i < list.size();) {
        // Stays false for a node that is neither an item nor a group, so such a node is kept and
        // also keeps its group from counting as empty.
        bool empty = false;
        if (auto* item = dynamic_cast<CXEKStructItem*>(list[i]))
            empty = PruneItem(*item, pages);
        else if (auto* nested = dynamic_cast<CXEKStructGroup*>(list[i]))
            empty = PruneGroup(*nested, pages);
        // Removal works from the bottom up. If a nested group holds one item whose only fragment
        // is on a pruned page, the item is deleted first, the nested group then reports empty, and
        // this level deletes it in turn.
        if (empty) {
            delete list[i];
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return list.empty();
}

// The target's list pointer is overwritten, so the target must be freshly made, as it is at every
// call here. A null source list leaves the target's null too, while an empty one gives an empty
// list. An entry that cannot be allocated is skipped.
void CopyReference(const CXEKReference& from, CXEKReference& to)
{
    if (from.referenceObj == nullptr)
        return;
    to.referenceObj = new (std::nothrow) std::vector<XEKReferenceObj*>();
    if (to.referenceObj == nullptr)
        return;
    for (const XEKReferenceObj* entry : *from.referenceObj)
        if (auto* copy = new (std::nothrow) XEKReferenceObj(*entry))
            to.referenceObj->push_back(copy);
}

// Returns a new node whose parent is not yet set; the caller links it to its fragment. Null means
// an unknown node type or a failed allocation, and the caller then leaves the node out.
CXEKNode* CopyFragmentItem(CXEKNode* node, CXEKDocContext* context)
{
    // A marker is copied through its element's Clone rather than field by field, so the element
    // must exist first.
    if (auto* marker = dynamic_cast<CXEKMarker*>(node)) {
        CXEKMarkerElement* element = marker->EnsureElement();
        return element != nullptr ? element->Clone(context) : nullptr;
    }
    if (const auto* piece = dynamic_cast<const CXEKPiece*>(node)) {
        auto* copy = new (std::nothrow) CXEKPiece();
        if (copy == nullptr)
            return nullptr;
        copy->SetContext(context);
        copy->name = piece->name != nullptr ? new (std::nothrow) CWideString(*piece->name) : nullptr;
        copy->type = piece->type;
        copy->styleID = piece->styleID;
        copy->visible = piece->visible;
        copy->align = piece->align;
        copy->alternative = piece->alternative;
        copy->alternativeText =
            piece->alternativeText != nullptr ? new (std::nothrow) CWideString(*piece->alternativeText) : nullptr;
        // The assignment inside the condition allocates and tests in one step. The two nested
        // objects are duplicated rather than having their pointers copied, which would leave both
        // pieces pointing at the same object.
        if (piece->advAttr != nullptr && (copy->advAttr = new (std::nothrow) XEKAdvAttr()) != nullptr) {
            copy->advAttr->wrapping = piece->advAttr->wrapping;
            copy->advAttr->ascent = piece->advAttr->ascent;
            if (piece->advAttr->combineLines != nullptr)
                copy->advAttr->combineLines = new (std::nothrow) XEKCombineLines(*piece->advAttr->combineLines);
            if (piece->advAttr->horizontalInVertical != nullptr)
                copy->advAttr->horizontalInVertical =
                    new (std::nothrow) XEKHorizontalInVertical(*piece->advAttr->horizontalInVertical);
        }
        if (piece->referenceObjList != nullptr &&
            (copy->referenceObjList = new (std::nothrow) CXEKReference()) != nullptr) {
            copy->referenceObjList->SetParent(copy);
            CopyReference(*piece->referenceObjList, *copy->referenceObjList);
        }
        if (piece->referenceBlockList != nullptr)
            copy->referenceBlockList.reset(new (std::nothrow) std::vector<int>(*piece->referenceBlockList));
        return copy;
    }
    if (const auto* ruby = dynamic_cast<const CXEKRuby*>(node)) {
        auto* copy = new (std::nothrow) CXEKRuby();
        if (copy == nullptr)
            return nullptr;
        copy->SetContext(context);
        copy->align = ruby->align;
        copy->position = ruby->position;
        if (ruby->ruby != nullptr && (copy->ruby = new (std::nothrow) std::vector<CXEKRubyPart*>()) != nullptr) {
            for (const CXEKRubyPart* part : *ruby->ruby) {
                auto* made = new (std::nothrow) CXEKRubyPart();
                if (made == nullptr)
                    continue;
                // The parent is the copied ruby group, not the source one, so the new part refers
                // only to the new tree.
                made->SetParent(copy);
                CopyReference(part->guideText, made->guideText);
                CopyReference(part->base, made->base);
                copy->ruby->push_back(made);
            }
        }
        return copy;
    }
    return nullptr;
}

// Copies only the fragments on the given pages and returns null when there are none, so the result
// always has at least one fragment.
CXEKStructItem* CopyItem(const CXEKStructItem& item, CXEKDocContext* context, const std::set<int32_t>& pages)
{
    if (item.fragment == nullptr)
        return nullptr;
    auto* copy = new (std::nothrow) CXEKStructItem();
    if (copy == nullptr)
        return nullptr;
    copy->SetContext(context);
    copy->name = item.name != nullptr ? new (std::nothrow) CWideString(*item.name) : nullptr;
    copy->styleID = item.styleID;
    for (const CXEKFragment* fragment : *item.fragment) {
        if (!OnPages(fragment->pageID, pages))
            continue;
        auto* made = new (std::nothrow) CXEKFragment();
        if (made == nullptr)
            continue;
        made->SetParent(copy);
        made->pageID = fragment->pageID;
        made->name = fragment->name != nullptr ? new (std::nothrow) CWideString(*fragment->name) : nullptr;
        // A fragment is kept even if none of its nodes could be copied, unlike items and groups,
        // which are dropped when they end up with nothing.
        if (fragment->items != nullptr && (made->items = new (std::nothrow) std::vector<CXEKNode*>()) != nullptr) {
            for (CXEKNode* node : *fragment->items) {
                if (CXEKNode* child = CopyFragmentItem(node, context)) {
                    child->SetParent(made);
                    made->items->push_back(child);
                }
            }
        }
        // The list is created at the first matching fragment. A list that is still null after the
        // loop therefore means that nothing was copied, which is what the final test relies on.
        if (copy->fragment == nullptr)
            copy->fragment = new (std::nothrow) std::vector<CXEKFragment*>();
        if (copy->fragment == nullptr) {
            // The new fragment is in no list yet, so it has to be freed here.
            delete made;
            continue;
        }
        copy->fragment->push_back(made);
    }
    if (copy->fragment == nullptr) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// Mirrors CopyItem one level up: children are copied first, those that come back null are skipped,
// and a group left without children is itself discarded. The order of the remaining children is
// unchanged.
CXEKStructGroup* CopyGroup(const CXEKStructGroup& group, CXEKDocContext* context, const std::set<int32_t>& pages)
{
    if (group.items == nullptr)
        return nullptr;
    auto* copy = new (std::nothrow) CXEKStructGroup();
    if (copy == nullptr)
        return nullptr;
    copy->SetContext(context);
    copy->name = group.name;
    copy->type = group.type;
    for (CXEKNode* node : *group.items) {
        CXEKNode* child = nullptr;
        if (const auto* item = dynamic_cast<const CXEKStructItem*>(node))
            child = CopyItem(*item, context, pages);
        else if (const auto* nested = dynamic_cast<const CXEKStructGroup*>(node))
            child = CopyGroup(*nested, context, pages);
        if (child == nullptr)
            continue;
        if (copy->items == nullptr)
            copy->items = new (std::nothrow) std::vector<CXEKNode*>();
        if (copy->items == nullptr) {
            delete child;
            continue;
        }
        child->SetParent(copy);
        copy->items->push_back(child);
    }
    if (copy->items == nullptr) {
        delete copy;
        return nullptr;
    }
    return copy;
}

} // namespace

// Opens and closes no element of its own. The caller must have one open that can still take
// attributes, because the section name is written onto it before the first Section child.
int XEKWriteStorySection(const CXEKSection& section, CXMLWriter& writer, int32_t version)
{
    Out out{writer, version};
    int r = Text(out, L"Name", section.name);
    if (section.section != nullptr)
        for (const CXEKStructGroup* group : *section.section)
            if (r == 0)
                r = WriteGroup(out, *group, L"Section");
    return r;
}

// Returns 1 when the section has no groups left and 0 otherwise. Unlike PruneGroup, it also gives
// 1 when there were none at the start. The section object itself is not deleted, so acting on the
// 1 is up to the caller.
int XEKPruneStorySection(CXEKSection& section, const std::set<int32_t>& pageIDs)
{
    if (section.section == nullptr)
        return 1;
    auto& list = *section.section;
    for (size_t i = 0; i < list.size();) {
        if (PruneGroup(*list[i], pageIDs)) {
            delete list[i];
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return list.empty() ? 1 : 0;
}

// The caller owns the returned section. Null means that nothing lies on the pages or that an
// allocation failed. For groups on pages 1 and 2 and the set {2}, the copy holds only the second
// group, under the original section name.
CXEKSection* XEKCopyStorySection(const CXEKSection& section, CXEKDocContext* context,
                                 const std::set<int32_t>& pageIDs)
{
    if (section.section == nullptr)
        return nullptr;
    auto* copy = new (std::nothrow) CXEKSection();
    if (copy == nullptr)
        return nullptr;
    copy->SetContext(context);
    copy->name = section.name;
    for (const CXEKStructGroup* group : *section.section) {
        CXEKStructGroup* made = CopyGroup(*group, context, pageIDs);
        if (made == nullptr)
            continue;
        if (copy->section == nullptr)
            copy->section = new (std::nothrow) std::vector<CXEKStructGroup*>();
        if (copy->section == nullptr) {
            delete made;
            continue;
        }
        // The parent is set before the group joins the list, so every group in the copy points at
        // the new section.
        made->SetParent(copy);
        copy->section->push_back(made);
    }
    if (copy->section == nullptr) {
        delete copy;
        return nullptr;
    }
    return copy;
}
