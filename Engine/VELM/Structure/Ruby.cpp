// Ruby groups: base text paired with ruby text on a fixed page, reflowed as
// ruby items, edited through their companion and written as RubyGroup.
#include <new>
#include <utility>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

// WriteXML refuses a smaller version before it writes anything.
constexpr int32_t kFormat12 = 0x102;

// The page's objects by ID, for the references' lookup.
class RubyPageObjects final : public IXEKObjectLocator {
public:
    explicit RubyPageObjects(CXEKPage& page) : m_page(page) {}
    // Asks the page on each call and caches nothing, so the same locator finds the current objects
    // after AppendItems has loaded the content.
    CXEKPageObject* FindObject(int32_t id) override { return m_page.GetObjectById(id); }

private:
    // Not owned; the page must outlive the locator.
    CXEKPage& m_page;
};

// Copies source's entries into target (whose own go): false when an entry
// could not be copied.
bool CopyReferenceInto(const CXEKReference& source, CXEKReference& target)
{
    // The copy is made aside and swapped in, so target's former list goes with the local's
    // destructor. The counts are compared because a copy constructor cannot return a failure.
    CXEKReference copy(&source);
    std::swap(copy.referenceObj, target.referenceObj);
    return target.GetEntryCount() == source.GetEntryCount();
}

// Emptying the list after the deletes makes a second call harmless. AppendItems uses this to drop
// items that no ruby item has taken over.
void FreeItems(XEKHtmlItemList& items)
{
    for (CXEKHtmlItem* item : items)
        delete item;
    items.clear();
}

// Writer results: a 1 becomes the step's location code; other codes pass.
int RubyStep(int result, int location) { return result == 1 ? location : result; }

} // namespace

// Starts as a fresh node, so parent and context are not taken from source; Clone sets both
// afterwards. The results of the two copies are dropped here, so whoever copies a part must ask
// Copied.
CXEKRubyPart::CXEKRubyPart(const CXEKRubyPart& source) : CXEKNode()
{
    CopyReferenceInto(source.guideText, guideText);
    CopyReferenceInto(source.base, base);
}

bool CXEKRubyPart::Copied(const CXEKRubyPart& source) const
{
    return guideText.GetEntryCount() == source.guideText.GetEntryCount() &&
           base.GetEntryCount() == source.base.GetEntryCount();
}

CXEKElement* CXEKRuby::GetElement() { return EnsureElement(); }

CXEKRubyElement* CXEKRuby::EnsureElement() { return EnsureCompanion<CXEKRubyElement>(); }

// The pointer leaves as void*, so the caller must cast it back to exactly the interface it asked
// for; each static_cast picks a base subobject whose address may differ from this.
void* CXEKRuby::QueryInterface(int interfaceId)
{
    switch (interfaceId) {
    case 0:
    case kStoryObjectInterfaceId:
        return static_cast<CXEKStoryObjectBase*>(this);
    case kInterfaceId:
        return static_cast<IXEKRuby*>(this);
    // Asking for the editor may create the companion; null here means that there is none and it
    // could not be made.
    case kEditInterfaceId: {
        CXEKRubyElement* element = EnsureElement();
        return element != nullptr ? static_cast<IXEKRubyEditor*>(element) : nullptr;
    }
    default:
        return nullptr;
    }
}

bool CXEKRuby::ContainsId(int32_t id) const
{
    if (ruby == nullptr)
        return false;
    for (const CXEKRubyPart* part : *ruby)
        if (part->base.ReferencesId(id) || part->guideText.ReferencesId(id))
            return true;
    return false;
}

// Hands out pointers into the entry, which the group keeps, so they end when RemoveEntry deletes
// it. Either out pointer may be null when only one side is wanted.
int CXEKRuby::GetEntry(int index, CXEKReference** guideText, CXEKReference** base) const
{
    // The list is dereferenced after this check alone, so GetEntryCount must give 0 when there is
    // no list.
    if (index < 0 || index >= GetEntryCount())
        return EngineResult::kInvalidArgument;
    CXEKRubyPart* part = (*ruby)[static_cast<size_t>(index)];
    if (guideText != nullptr)
        *guideText = &part->guideText;
    if (base != nullptr)
        *base = &part->base;
    return EngineResult::kOk;
}

// Adds one ruby item for each entry whose base objects are found on the page. An entry without
// them is skipped even if its ruby text is there, while one without ruby objects still gives an
// item, with an empty ruby list. Running out of memory while items are built ends the loop; those
// already added stay in out.
void CXEKRuby::AppendItems(XEKHtmlItemList& out, int32_t pageID, CXEKPage* page, int join, XEKCharMap* map)
{
    if (ruby == nullptr || page == nullptr)
        return;
    for (const CXEKRubyPart* part : *ruby) {
        RubyPageObjects locator(*page);
        std::vector<CXEKPageObject*> baseObjects;
        std::vector<CXEKPieceStyle*> baseStyles;
        CDoubleRect baseBox;
        part->base.CollectObjects(&locator, nullptr, baseObjects, baseStyles, baseBox);
        if (baseObjects.empty())
            continue;
        // The first lookup comes before the load, so an entry without base objects does not cause
        // the page's content to be loaded.
        if (join != 0) {
            page->LoadContent();
            // Loading may have replaced the objects the lookup found.
            baseObjects.clear();
            baseStyles.clear();
            part->base.CollectObjects(&locator, nullptr, baseObjects, baseStyles, baseBox);
            if (baseObjects.empty())
                continue;
        }
        // Declared outside the try block so that the handler can still free what was built.
        XEKHtmlItemList baseItems;
        XEKHtmlItemList rubyItems;
        try {
            const std::vector<CXEKNode*> baseNodes(baseObjects.begin(), baseObjects.end());
            XEKBuildItemsFromObjects(baseNodes, baseStyles, pageID, join != 0, false, baseItems, map);
            box = baseBox;
            std::vector<CXEKPageObject*> rubyObjects;
            std::vector<CXEKPieceStyle*> rubyStyles;
            CDoubleRect rubyBox;
            part->guideText.CollectObjects(&locator, nullptr, rubyObjects, rubyStyles, rubyBox);
            if (!rubyObjects.empty()) {
                CDoubleRect::Union(box, baseBox, rubyBox);
                const std::vector<CXEKNode*> rubyNodes(rubyObjects.begin(), rubyObjects.end());
                XEKBuildItemsFromObjects(rubyNodes, rubyStyles, pageID, join != 0, false, rubyItems, map);
            }
            // If this allocation throws, both lists still hold their items and the outer handler
            // frees them.
            auto* item = new CXEKHtmlRuby(baseItems, rubyItems, align, position);
            // The ruby item owns both lists from here on.
            baseItems.clear();
            rubyItems.clear();
            try {
                out.push_back(item);
            } catch (...) {
                // The item already owns the base and ruby items. The rethrown bad_alloc reaches
                // the outer handler with both lists empty, so nothing is deleted twice.
                delete item;
                throw;
            }
        } catch (const std::bad_alloc&) {
            FreeItems(baseItems);
            FreeItems(rubyItems);
            return;
        }
    }
}

void CXEKRuby::CollectItems(XEKHtmlItemList& list, CXEKPage* page, CXEKPageHolder* pages, int mode,
                            XEKStoryPositions* positions)
{
    (void)pages;
    // A group whose parent is not a fragment passes page ID 0. The mode becomes the join of
    // AppendItems, so a nonzero mode loads the page's content.
    const auto* fragment = dynamic_cast<const CXEKFragment*>(GetParent());
    AppendItems(list, fragment != nullptr ? fragment->pageID : 0, page, mode, positions);
}

void CXEKRuby::RemapReferences(const CXEKIDMap& map)
{
    if (ruby == nullptr)
        return;
    // Every entry is renumbered: the references are part of their entry, so
    // whether their companions were made says nothing about their IDs.
    for (CXEKRubyPart* part : *ruby) {
        part->base.RemapIds(map);
        part->guideText.RemapIds(map);
    }
}

// Makes a deep copy that the caller owns, complete or null: a failed allocation or an entry with a
// short reference discards the whole copy. A source without a list gives a copy without one.
CXEKRuby* CXEKRuby::Clone(const CXEKRuby* source, CXEKDocContext* context)
{
    if (source == nullptr)
        return nullptr;
    auto* copy = new (std::nothrow) CXEKRuby();
    if (copy == nullptr)
        return nullptr;
    copy->SetContext(context);
    copy->align = source->align;
    copy->position = source->position;
    if (source->ruby == nullptr)
        return copy;
    copy->ruby = new (std::nothrow) std::vector<CXEKRubyPart*>();
    if (copy->ruby == nullptr) {
        delete copy;
        return nullptr;
    }
    for (const CXEKRubyPart* part : *source->ruby) {
        auto* made = new (std::nothrow) CXEKRubyPart(*part);
        // The order matters: the part must exist to be compared, and only a full copy is inserted.
        // On failure the part is not in the list, so it is deleted apart from the copy.
        if (made == nullptr || !made->Copied(*part) || XEKInsertIntoList(copy->ruby, -1, made) != EngineResult::kOk) {
            delete made;
            delete copy;
            return nullptr;
        }
        made->SetContext(context);
        made->SetParent(copy);
    }
    return copy;
}

// Unlike the group's own QueryInterface, this one answers neither 0 nor the story object ID. The
// plain ruby interface comes from the group, not from the companion.
void* CXEKRubyElement::QueryInterface(int interfaceId)
{
    switch (interfaceId) {
    case CXEKRuby::kEditInterfaceId:
        return static_cast<IXEKRubyEditor*>(this);
    case CXEKRuby::kInterfaceId:
        return static_cast<IXEKRuby*>(&Ruby());
    default:
        return nullptr;
    }
}

// Values outside 1 to 4 are kept, but WriteXML then leaves out the Align attribute.
void CXEKRubyElement::SetAlign(int32_t value)
{
    Ruby().align = value;
    SetModified();
}

void CXEKRubyElement::SetPosition(int32_t value)
{
    Ruby().position = value;
    SetModified();
}

int CXEKRubyElement::AddEntry(int index, CXEKReference** guideText, CXEKReference** base)
{
    CXEKRuby& ruby = Ruby();
    auto* part = new (std::nothrow) CXEKRubyPart();
    if (part == nullptr)
        return EngineResult::kOutOfMemory;
    // An index outside the list becomes -1, which appends. With 3 entries, 1 inserts before the
    // second one, while 3, 7 and -2 append.
    const int at = index < 0 || index >= ruby.GetEntryCount() ? -1 : index;
    if (XEKInsertIntoList(ruby.ruby, at, part) != EngineResult::kOk) {
        delete part;
        return EngineResult::kOutOfMemory;
    }
    part->SetParent(&ruby);
    if (guideText != nullptr)
        *guideText = &part->guideText;
    if (base != nullptr)
        *base = &part->base;
    SetModified();
    return EngineResult::kOk;
}

int CXEKRubyElement::AppendEntry(CXEKReference** guideText, CXEKReference** base)
{
    // The count is one past the last index, which AddEntry turns into an append.
    return AddEntry(Ruby().GetEntryCount(), guideText, base);
}

int CXEKRubyElement::MoveEntry(int from, int to)
{
    CXEKRuby& ruby = Ruby();
    const int count = ruby.GetEntryCount();
    if (count == 0)
        return EngineResult::kFailed;
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return EngineResult::kInvalidArgument;
    CXEKRubyPart* part = (*ruby.ruby)[static_cast<size_t>(from)];
    ruby.ruby->erase(ruby.ruby->begin() + from);
    // The target index counts after the erase: moving 0 to 2 in A, B, C gives B, C, A, and moving
    // 2 to 0 gives C, A, B. Only the pointer moves, so references handed out for the entry stay
    // valid.
    ruby.ruby->insert(ruby.ruby->begin() + to, part);
    SetModified();
    return EngineResult::kOk;
}

int CXEKRubyElement::RemoveEntry(int index)
{
    CXEKRuby& ruby = Ruby();
    if (index < 0 || index >= ruby.GetEntryCount())
        return EngineResult::kInvalidArgument;
    // Deleted before the erase, which drops the list's pointer to the part. References handed out
    // for this entry end here.
    delete (*ruby.ruby)[static_cast<size_t>(index)];
    ruby.ruby->erase(ruby.ruby->begin() + index);
    SetModified();
    return EngineResult::kOk;
}

// The attributes go first because XML keeps them in the start tag of the surrounding element,
// which the caller must have opened. A failure leaves in place what was already written.
int CXEKRubyElement::WriteXML(CXMLWriter* writer, int32_t profile, int32_t version)
{
    (void)profile;
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    if (version < kFormat12)
        return kBadVersion;
    const CXEKRuby& ruby = Ruby();
    if (ruby.align >= 1 && ruby.align <= 4) {
        const int r = WriteTextAttribute(*writer, L"Align", XEKEnumWordOf(ruby.align, XEKWords::kRubyAlign));
        if (r != 0)
            return RubyStep(r, kWriteAlign);
    }
    if (ruby.position == 1) {
        const int r = WriteTextAttribute(*writer, L"Position", L"After");
        if (r != 0)
            return RubyStep(r, kWritePosition);
    }
    // Tested after the attributes, so a group without entries returns this code with Align and
    // Position already handled.
    if (ruby.GetEntryCount() == 0)
        return kNoEntries;
    // One row for each side lets both share the loop below. The member pointer picks the reference
    // in the current part; start is the code for a failed opening or closing tag, content for a
    // failure between them.
    struct Side {
        const wchar_t* tag;
        CXEKReference CXEKRubyPart::*reference;
        int start;
        int content;
    };
    const Side sides[] = {{L"GuideText", &CXEKRubyPart::guideText, kWriteGuideText, kWriteGuideTextContent},
                          {L"Base", &CXEKRubyPart::base, kWriteBase, kWriteBaseContent}};
    for (CXEKRubyPart* part : *ruby.ruby) {
        if (const int r = writer->StartElement(L"Ruby"); r != 0)
            return RubyStep(r, kWriteRuby);
        for (const Side& side : sides) {
            CXEKReferenceElement* element = (part->*side.reference).EnsureElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            if (const int r = writer->StartElement(side.tag); r != 0)
                return RubyStep(r, side.start);
            // An empty reference writes an empty element.
            if (const int r = element->Write(writer); r != 0 && r != CXEKReferenceElement::kWriteEmpty)
                return RubyStep(r, side.content);
            if (const int r = writer->EndElement(side.tag); r != 0)
                return RubyStep(r, side.start);
        }
        if (const int r = writer->EndElement(L"Ruby"); r != 0)
            return RubyStep(r, kWriteRuby);
    }
    return EngineResult::kOk;
}
