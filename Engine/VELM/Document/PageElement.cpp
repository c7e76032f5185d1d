// The page companion's change tracking and edits: boxes, templates, actions
// and time line, page objects, rotation, character replacement, and the
// document's moves of objects and pages.
#include "Engine/VELM/Document/PageElement.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "Engine/Base/FilePath.h"
#include "Engine/Base/RWLock.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/Document/TemplatePage.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageContentElement.h"
#include "Engine/VELM/PageContent/PageItems.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Units/CompositeUnit.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"

using EngineResult::Propagate;

namespace {

// Layer types for new objects: AttachObject chooses among the three, while AddObject and the
// pieces of an exploded composite go to the body layer.
constexpr int kPageElementBodyLayer = 4;
constexpr int kAnnotationLayer = 0;
constexpr int kFormLayer = 1;

// The first page object with the ID among the layers, with a unit or not
// (a new object gets its unit from the caller); null when none.
CXEKPageObject* FindObject(const std::vector<CXEKLayer*>* layers, int32_t id)
{
    if (layers == nullptr)
        return nullptr;
    CXEKPageObject* found = nullptr;
    for (CXEKLayer* layer : *layers) {
        if (layer == nullptr || layer->pageBlock == nullptr)
            continue;
        for (CXEKPageBlock* block : *layer->pageBlock) {
            // Stopping the walk ends it for this block only; the check after it is what leaves the
            // loops over blocks and layers.
            XEKWalkBlock(block, [&](CXEKNode* item, CXEKPageBlock*) {
                CXEKPageObject* object = AsPageObject(item);
                if (object == nullptr || object->id != id)
                    return XEKWalk::kContinue;
                found = object;
                return XEKWalk::kStop;
            });
            if (found != nullptr)
                return found;
        }
    }
    return nullptr;
}

// Whether an object of the layers other than skip shows the unit, also
// from inside a composite unit.
bool UnitShownElsewhere(const std::vector<CXEKLayer*>* layers, const CXEKGraphicUnit* unit, const CXEKPageObject* skip)
{
    // Units are compared by address, so two separate units with equal content do not count as one.
    // The skipped object is also known by its address, not its ID.
    CXEKPageObjectIterator iterator;
    iterator.Init(layers);
    iterator.SetIntoComposites(true);
    while (iterator.Next())
        if (CXEKPageObject* object = iterator.GetObject();
            object != nullptr && object != skip && object->GetUnit() == unit)
            return true;
    return false;
}

// Whether one of the set's own parts holds the resource: resources found
// further up the chain belong to the document and other pages use them too.
bool InOwnParts(const CXEKResourceSet& set, const CXEKIdObject* resource, int kind)
{
    // An ID match is not enough: a part may hold another resource under the same ID, so the found
    // entry must be this very object. The resource must not be null.
    for (const CXEKResourcePart* part : set.parts)
        if (part != nullptr && part->FindResource(resource->id, kind) == resource)
            return true;
    return false;
}

} // namespace

// The cast is unchecked: this element must belong to a page, and that page must be alive whenever
// a method here runs.
CXEKPage& CXEKPageElement::Page() const { return *static_cast<CXEKPage*>(m_owner); }

// --- change tracking ---------------------------------------------------------

CXEKPageElement::~CXEKPageElement()
{
    // A page that goes while changed must not stay in the context's set of
    // changed nodes, where a save would find freed memory.
    ForgetModified();
}

void CXEKPageElement::SetModified()
{
    CXEKPartElement::SetModified();
    // Set with |= so that other bits of unsavedChanges stay. The same bit is set when a child
    // changes and when the document is notified, so whichever way a change arrives the page shows
    // it.
    Page().unsavedChanges |= kUnsavedBit;
}

void CXEKPageElement::OnChildChanged(CXEKNode* child, int kind)
{
    CXEKPartElement::OnChildChanged(child, kind);
    Page().unsavedChanges |= kUnsavedBit;
}

void CXEKPageElement::NotifyDocumentModified()
{
    Page().unsavedChanges |= kUnsavedBit;
    CXEKPartElement::NotifyDocumentModified();
}

void* CXEKPageElement::QueryInterface(int interfaceId)
{
    if (interfaceId == CXEKPage::kPageEditInterfaceId)
        return static_cast<IXEKPageEdit*>(this);
    if (interfaceId == CXEKPage::kPageInterfaceId)
        return static_cast<IXEKPage*>(&Page());
    // The page must not send unknown IDs back here, or the two would call each other without end.
    return Page().QueryInterface(interfaceId);
}

// --- boxes, actions, time line, resources ------------------------------------

int CXEKPageElement::SetPageBox(int type, const CDoubleRect* box)
{
    if (type < 0 || type >= 4 || box == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKPage& page = Page();
    {
        // The lock covers only the change of the box and is let go before SetModified, so the
        // change tracking runs without the page lock held.
        const CRWLockGuard hold(page.GetLock(), CRWLockGuard::kWrite);
        CDoubleRect** slots[] = {&page.area.physicalBox, &page.area.applicationBox, &page.area.contentBox,
                                 &page.area.bleedBox};
        // The slot is a reference to the page's own pointer, so a box made here is stored in the
        // page at once. Type 2, for example, is the content box. Without memory the pointer stays
        // null and nothing is marked as changed.
        CDoubleRect*& slot = *slots[type];
        if (slot == nullptr && (slot = new (std::nothrow) CDoubleRect()) == nullptr)
            return EngineResult::kOutOfMemory;
        *slot = *box;
    }
    SetModified();
    return EngineResult::kOk;
}

// A child of the page made on first request (after the page's own part has
// been read, so an existing one is not hidden), and dropped again.
template <typename Child>
Child* CXEKPageElement::GetOrCreateChild(Child*& slot)
{
    if (slot != nullptr)
        return slot;
    CXEKPage& page = Page();
    if (page.EnsureLevel(2) != EngineResult::kOk)
        return nullptr;
    // Reading the page's part may have filled the slot. Making another child now would overwrite
    // that pointer and lose the one just read.
    if (slot != nullptr)
        return slot;
    auto* child = new (std::nothrow) Child();
    if (child == nullptr)
        return nullptr;
    child->SetParent(&page);
    slot = child;
    // Reached only for a new child, so asking for one that exists does not mark the page as
    // changed.
    SetModified();
    return child;
}

// The slot refers to the page's own pointer, so setting it to null after the delete leaves no
// dangling pointer in the page. Without a child nothing happens and the page is not marked.
template <typename Child>
void CXEKPageElement::RemoveChild(Child*& slot)
{
    if (slot == nullptr)
        return;
    delete slot;
    slot = nullptr;
    SetModified();
}

IXEKActions* CXEKPageElement::GetOrCreateActions() { return GetOrCreateChild(Page().actions); }

void CXEKPageElement::RemoveActions() { RemoveChild(Page().actions); }

CXEKPageAnimation* CXEKPageElement::GetOrCreateTimeLine() { return GetOrCreateChild(Page().timeLine); }

void CXEKPageElement::RemoveTimeLine() { RemoveChild(Page().timeLine); }

void CXEKPageElement::DropPrepared()
{
    // Takes back the levels built on top of the read page, so the next request for a higher level
    // builds them again: 3 becomes 2. A level of 1 stays, because raising it would claim that the
    // part had been read.
    CXEKPage& page = Page();
    if (page.m_level > 2)
        page.m_level = 2;
}

CXEKResourceSet* CXEKPageElement::GetOrCreateResources()
{
    CXEKPage& page = Page();
    if (page.m_resources != nullptr)
        return page.m_resources;
    // A page read from its part loads its own resource parts first: a set
    // made before them would hide them from the page for good.
    if (!page.GetPath().IsEmpty() && page.m_level < 2 && page.EnsureLevel(2) != EngineResult::kOk)
        return nullptr;
    // The load above may have made the set; a second one would replace it.
    if (page.m_resources != nullptr)
        return page.m_resources;
    CWideString folder;
    GetParentFolder(page.GetPath(), folder);
    // A page whose parent is not a document gets a set without a parent set. Otherwise the
    // document's resources come next in the chain, where lookups go on when the page's own parts
    // lack an entry.
    auto* doc = dynamic_cast<CXEKDoc*>(page.GetParent());
    auto* set = new (std::nothrow) CXEKResourceSet(&page, folder.GetString(), doc != nullptr ? doc->GetResources() : nullptr);
    if (set == nullptr)
        return nullptr;
    set->page = &page;
    page.m_resources = set;
    SetModified();
    return set;
}

// --- templates ---------------------------------------------------------------

void CXEKPageElement::SyncTemplateLists()
{
    // Keeps the ID list and the resolved list usable side by side: afterwards m_templates has
    // either one entry for each ID or none at all. With 3 IDs and 2 resolved entries it is
    // emptied, because position n would no longer mean the same template in both.
    CXEKPage& page = Page();
    page.ResolveTemplates();
    const size_t ids = page.templateIDs != nullptr ? page.templateIDs->size() : 0;
    if (page.m_templates.size() != ids)
        page.m_templates.clear();
}

int CXEKPageElement::AppendTemplate(CXEKTemplatePage* templatePage)
{
    // A missing ID list counts as empty, so the first template goes to position 0.
    const CXEKPage& page = Page();
    return InsertTemplate(page.templateIDs != nullptr ? static_cast<uint32_t>(page.templateIDs->size()) : 0,
                          templatePage);
}

int CXEKPageElement::InsertTemplate(uint32_t index, CXEKTemplatePage* templatePage)
{
    if (templatePage == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKPage& page = Page();
    SyncTemplateLists();
    if (page.templateIDs == nullptr && (page.templateIDs = new (std::nothrow) std::vector<int>()) == nullptr)
        return kTemplateLists;
    std::vector<int>& ids = *page.templateIDs;
    // Taken before the ID goes in, since the insertion changes the size. Two empty lists are in
    // step as well.
    const bool inStep = page.m_templates.size() == ids.size();
    // A position past the end means the end: with 2 IDs, index 5 becomes 2.
    index = std::min<uint32_t>(index, static_cast<uint32_t>(ids.size()));
    XEKTemplateRef ref;
    ref.id = templatePage->id;
    ref.zOrderType = templatePage->GetZOrderType();
    // The template's page is loaded now, if that has not happened yet, because the resolved entry
    // needs a pointer to it.
    if (auto* doc = dynamic_cast<CXEKDoc*>(page.GetParent()); doc != nullptr && templatePage->GetPage() == nullptr)
        templatePage->EnsureLoaded(doc);
    ref.page = templatePage->GetPage();
    try {
        ids.insert(ids.begin() + index, ref.id);
        // A template without a page cannot have a resolved entry. The whole resolved list is then
        // emptied and not left one short, which would shift the entries behind it against their
        // IDs.
        if (inStep && ref.page != nullptr)
            page.m_templates.insert(page.m_templates.begin() + index, ref);
        else
            page.m_templates.clear();
    } catch (const std::bad_alloc&) {
        return kTemplateLists;
    }
    // Cleared by each edit of the list, which from then on is the page's own and not a taken-over
    // one.
    page.m_templatesInherited = 0;
    SetModified();
    return EngineResult::kOk;
}

int CXEKPageElement::RemoveTemplate(uint32_t index)
{
    CXEKPage& page = Page();
    SyncTemplateLists();
    if (page.templateIDs == nullptr || index >= page.templateIDs->size())
        return EngineResult::kInvalidArgument;
    // Must be read before the erase below, which changes the size of the ID list. When the lists
    // are not in step, m_templates is already empty and needs no erase.
    const bool inStep = page.m_templates.size() == page.templateIDs->size();
    page.templateIDs->erase(page.templateIDs->begin() + index);
    if (inStep)
        page.m_templates.erase(page.m_templates.begin() + index);
    page.m_templatesInherited = 0;
    SetModified();
    return EngineResult::kOk;
}

void CXEKPageElement::ClearTemplates()
{
    CXEKPage& page = Page();
    // The list is deleted and not just emptied, so the page goes back to having no ID list.
    // MoveTemplate then refuses with its own code, while InsertTemplate makes a new list.
    delete page.templateIDs;
    page.templateIDs = nullptr;
    page.m_templates.clear();
    page.m_templatesInherited = 0;
    SetModified();
}

int CXEKPageElement::MoveTemplate(uint32_t from, uint32_t to)
{
    CXEKPage& page = Page();
    if (page.templateIDs == nullptr)
        return kMoveNoIdList;
    SyncTemplateLists();
    std::vector<int>& ids = *page.templateIDs;
    // Moving a template onto itself is refused as an invalid argument, not accepted as a change of
    // nothing.
    if (from >= ids.size() || to >= ids.size() || from == to)
        return EngineResult::kInvalidArgument;
    // The target counts positions after the entry has been taken out. Moving 0 to 2 in A, B, C, D
    // leaves B, C, D and then gives B, C, A, D; moving 0 to 3 puts A last. The entry is copied
    // first, because the erase would invalidate a reference to it.
    const auto move = [from, to](auto& list) {
        auto entry = list[from];
        list.erase(list.begin() + from);
        list.insert(list.begin() + std::min<size_t>(to, list.size()), entry);
    };
    // Both lists must make the same move, or the resolved entries would end up under the wrong
    // IDs.
    const bool inStep = page.m_templates.size() == ids.size();
    move(ids);
    if (inStep)
        move(page.m_templates);
    page.m_templatesInherited = 0;
    SetModified();
    return EngineResult::kOk;
}

// --- page objects ------------------------------------------------------------

int CXEKPageElement::PrepareContent(CXEKPageContentElement** out)
{
    CXEKPage& page = Page();
    // The page is read before its content is tested, since a null pointer means that there is none
    // only once the part has been read. New content made too early would stand in for the page's
    // real one.
    if (const int level = page.EnsureLevel(2); level != EngineResult::kOk)
        return level;
    if (page.content == nullptr) {
        auto* content = new (std::nothrow) CXEKPageContent();
        if (content == nullptr)
            return EngineResult::kOutOfMemory;
        content->SetParent(&page);
        page.content = content;
    }
    *out = page.content->EnsureElement();
    // Out may hold null when this fails, so callers must go by the result before they use it.
    return *out != nullptr ? EngineResult::kOk : EngineResult::kOutOfMemory;
}

void CXEKPageElement::AfterStructureEdit()
{
    // Ends each edit of the page's objects or resources: what was prepared above level 2 was built
    // from the old structure and has to be made again.
    CXEKPage& page = Page();
    if (page.m_level > 2)
        page.m_level = 2;
}

// The common path by which an object gets onto the page; the callback decides on the layer. The
// object still belongs to the caller when this fails, and to the page's layers once it returns
// kOk. The two codes let each caller report a null object and a refused placement under its own
// name.
template <class Place>
int CXEKPageElement::PlaceObject(CXEKPageObject* object, int nullCode, int failedCode, Place place)
{
    if (object == nullptr)
        return nullCode;
    CXEKPageContentElement* content = nullptr;
    if (const int prepared = PrepareContent(&content); prepared != EngineResult::kOk)
        return prepared;
    CXEKPage& page = Page();
    object->SetParent(&page);
    if (const int placed = place(*content, object); placed != EngineResult::kOk)
        return Propagate(placed, failedCode);
    // An existing ID map is extended, which spares a rebuild. When memory runs out it is dropped
    // whole, rather than left without the object just placed.
    if (page.m_objectMap != nullptr) {
        try {
            page.m_objectMap->emplace(object->id, object);
        } catch (const std::bad_alloc&) {
            page.ClearObjectMap();
        }
    }
    AfterStructureEdit();
    SetModified();
    return EngineResult::kOk;
}

// Makes an object without a unit, places it and gives it to the caller, who still has to set the
// unit. Until every step has worked, the unique_ptr owns the object and out stays null.
template <class Place>
int CXEKPageElement::AddNewObject(CXEKPageObject** out, int nullCode, int failedCode, int outerCode, Place place)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    *out = nullptr;
    std::unique_ptr<CXEKPageObject> object(new (std::nothrow) CXEKPageObject());
    if (object == nullptr)
        return EngineResult::kOutOfMemory;
    CXEKPage& page = Page();
    object->SetParent(&page);
    // Without a context no new ID can be drawn, and the object keeps the one it was made with.
    if (CXEKDocContext* context = page.GetContext())
        object->id = context->NewUnitID();
    // Only get is used here: the layer may hold the pointer already while ownership stays with the
    // unique_ptr, which is given up at the very end.
    const int result = PlaceObject(object.get(), nullCode, failedCode, place);
    if (result != EngineResult::kOk) {
        // A layer that took the object before failing lets it go again, so
        // nothing half-attached stays.
        if (page.content != nullptr && page.content->layer != nullptr &&
            FindObject(page.content->layer, object->id) == object.get())
            if (CXEKPageContentElement* content = page.content->EnsureElement())
                content->ForEachLayerDo2(object->id, false);
        return Propagate(result, outerCode);
    }
    *out = object.release();
    return EngineResult::kOk;
}

int CXEKPageElement::AddObject(CXEKPageObject** out, CXEKPageObject* before)
{
    return AddObjectToLayer(kPageElementBodyLayer, out, before);
}

int CXEKPageElement::AddObjectToLayer(int layerType, CXEKPageObject** out, CXEKPageObject* before)
{
    // The outer code follows the layer type and not the method called, so a direct call with the
    // body layer reports the same code as AddObject.
    const int outer = layerType == kPageElementBodyLayer ? kAddObject : kAddObjectToLayer;
    return AddNewObject(out, kAddNullObject, kAddToLayerFailed, outer,
                        [&](CXEKPageContentElement& content, CXEKPageObject* object) {
                            return content.ApplyToLayerOfType(layerType, object, before);
                        });
}

int CXEKPageElement::InsertObject(uint32_t layerIndex, int32_t blockId, CXEKPageObject** out, CXEKPageObject* before)
{
    // Limits the unsigned index to what an int can hold: 4294967295 becomes 2147483647 instead of
    // turning into -1.
    const int index = static_cast<int>(std::min<uint32_t>(layerIndex, 0x7fffffff));
    return AddNewObject(out, kInsertNullObject, kInsertFailed, kInsertObject,
                        [&](CXEKPageContentElement& content, CXEKPageObject* object) {
                            return content.ApplyToLayerAt(index, blockId, object, before);
                        });
}

int CXEKPageElement::RemoveObject(int32_t id, int releaseResource) { return RemoveObjectImpl(id, releaseResource, true); }

int CXEKPageElement::RemoveObjectImpl(int32_t id, int releaseResource, bool destroy)
{
    // With destroy set the object is deleted. Without it the object merely leaves the layers, as
    // GroupObjects needs after the composite has taken it over. A page that cannot be read gives
    // the same answer as an unknown ID.
    CXEKPage& page = Page();
    if (page.EnsureLevel(2) != EngineResult::kOk || page.content == nullptr)
        return kNoSuchObject;
    CXEKPageObject* object = FindObject(page.content->layer, id);
    if (object == nullptr)
        return kNoSuchObject;
    CXEKPageContentElement* content = page.content->EnsureElement();
    if (content == nullptr)
        return EngineResult::kOutOfMemory;
    CXEKGraphicUnit* unit = object->GetUnit();
    // A unit another object of the page still shows, or one of the
    // document's shared resources, stays: releasing it would leave those
    // objects pointing at freed memory.
    const bool releaseUnit = releaseResource != 0 && unit != nullptr && page.m_resources != nullptr &&
                             !UnitShownElsewhere(page.content->layer, unit, object) &&
                             InOwnParts(*page.m_resources, unit, unit->GetKind());
    // The ID and kind are noted now because the object may be gone after the next step, and the
    // decision about the unit had to be made while the layers still held it.
    const int32_t unitId = unit != nullptr ? unit->id : 0;
    const int unitKind = unit != nullptr ? unit->GetKind() : 0;
    if (const int removed = content->ForEachLayerDo2(id, destroy); removed != EngineResult::kOk)
        return Propagate(removed, kRemoveFromLayers);
    if (releaseUnit) {
        CXEKResourceSetElement* set = page.m_resources->EnsureElement();
        if (set == nullptr)
            return EngineResult::kOutOfMemory;
        // The last two arguments are the reverse of DetachObject's 1 and 0, which let the entry
        // and its files live on.
        if (set->RemoveResourceEx(unitKind, unitId, 0, 1) != 1)
            return kRemoveResource;
    }
    // The map could still lead to the object just removed.
    page.ClearObjectMap();
    AfterStructureEdit();
    SetModified();
    return EngineResult::kOk;
}

int CXEKPageElement::ExplodeComposite(CXEKPageObject* object, CXEKPageObject** out)
{
    if (object == nullptr)
        return -1;
    // Only an object that shows a composite unit with content can be taken apart; anything else
    // answers -1.
    auto* composite = dynamic_cast<CXEKCompositeUnit*>(object->GetUnit());
    if (composite == nullptr || composite->GetKind() != kXEKKindComposite || composite->content == nullptr)
        return -1;
    std::unique_ptr<CXEKPageObjectIterator> iterator(composite->GetIterator());
    if (iterator == nullptr)
        return -1;
    // The inner objects are gathered before the page is touched, so their number is known while
    // nothing has changed yet.
    std::vector<CXEKPageObject*> inner;
    try {
        while (iterator->Next())
            if (CXEKPageObject* item = iterator->GetObject())
                inner.push_back(item);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Without an array the call only counts. A caller can ask for the number first, make an array
    // of at least that size and call again.
    if (out == nullptr)
        return static_cast<int>(inner.size());
    const CFloatMatrix placement = object->GetCTM();
    int added = 0;
    for (CXEKPageObject* item : inner) {
        CXEKPageObjectElement* source = item->EnsureElement();
        // Clones go to the page because the originals belong to the composite, which stays in the
        // resources and may be shown by other objects.
        std::unique_ptr<CXEKPageObject> clone(source != nullptr ? source->Clone() : nullptr);
        CXEKPageObjectElement* element = clone != nullptr ? clone->EnsureElement() : nullptr;
        if (element == nullptr)
            return -1;
        // Inner objects lie in the composite's coordinates, so each clone takes on the composite's
        // placement to stay where it was seen. Under a shift of (100, 50), a point at (5, 5) ends
        // up at (105, 55).
        element->Transform(placement);
        clone->SetParent(&Page());
        // A new ID keeps the clone apart from the inner object it was copied from.
        if (CXEKDocContext* context = Page().GetContext())
            clone->id = context->NewUnitID();
        if (PlaceObject(clone.get(), kAddNullObject, kAddToLayerFailed,
                        [](CXEKPageContentElement& content, CXEKPageObject* placed) {
                            return content.ApplyToLayerOfType(kPageElementBodyLayer, placed, nullptr);
                        }) != EngineResult::kOk)
            return -1;
        out[added++] = clone.release();
    }
    // The composite's object goes last, since its matrix and content were needed until here. The 0
    // keeps its unit among the resources.
    RemoveObjectImpl(object->id, 0, true);
    return added;
}

CXEKPageObject* CXEKPageElement::GroupObjects(CXEKPageObject** objects, uint32_t count)
{
    CXEKPage& page = Page();
    // The page is not read here: one without resources or content is refused, so it must have been
    // loaded before.
    if (objects == nullptr || count < 1 || page.m_resources == nullptr || page.content == nullptr)
        return nullptr;
    // Every object must be on this page before any moves, so a refused group
    // leaves the page as it was.
    for (uint32_t i = 0; i < count; ++i)
        if (objects[i] == nullptr || FindObject(page.content->layer, objects[i]->id) != objects[i])
            return nullptr;
    CXEKResourceSetElement* set = page.m_resources->EnsureElement();
    // The composite is created inside the page's own resource set, which is why the failure path
    // below has to take it out again.
    auto* composite = set != nullptr ? dynamic_cast<CXEKCompositeUnit*>(set->CreateGraphicUnit(kXEKKindComposite))
                                     : nullptr;
    if (composite == nullptr)
        return nullptr;
    CXEKCompositeUnitElement* unit = composite->EnsureElement();
    CXEKPageObject* group = nullptr;
    // The object that will show the composite is placed while the members are still on the page,
    // so a failure at this point costs none of them.
    if (unit == nullptr || AddObject(&group, nullptr) != EngineResult::kOk) {
        set->RemoveResource(kXEKKindComposite, composite->id);
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Taken by the composite first, then let go by the page's layers
        // without being destroyed: the object is never in neither.
        if (unit->ApplyToBodyLayer(objects[i]) == EngineResult::kOk)
            RemoveObjectImpl(objects[i]->id, 0, false);
    }
    const CDoubleVector origin = unit->FitToContent();
    CXEKPageObjectElement* element = group->EnsureElement();
    if (element == nullptr)
        return nullptr;
    // The group shows the composite only once its content is complete and fitted. The object is
    // then moved by the vector that the fitting returned, so an origin of (40, 60) moves it by 40
    // and 60.
    element->SetUnit(composite);
    element->Translate(origin.x, origin.y);
    page.ClearObjectMap();
    SetModified();
    return group;
}

// --- characters --------------------------------------------------------------

int CXEKPageElement::ReplaceCharInFont(CXEKFont* font, wchar_t from, wchar_t to)
{
    if (font == nullptr)
        return EngineResult::kInvalidArgument;
    return ReplaceChar(font->id, from, to);
}

int CXEKPageElement::ReplaceChar(int32_t fontId, wchar_t from, wchar_t to)
{
    // Replacing a character by itself would change nothing, so the units are not visited at all.
    if (from == to)
        return EngineResult::kOk;
    std::unique_ptr<CXEKPageObjectIterator> iterator(Page().CreateObjectIterator(kXEKKindText));
    if (iterator == nullptr)
        return EngineResult::kOutOfMemory;
    while (iterator->Next()) {
        CXEKPageObject* object = iterator->GetObject();
        auto* text = object != nullptr ? dynamic_cast<CXEKTextUnit*>(object->GetUnit()) : nullptr;
        // Text is matched by the font ID stored in its unit, so runs that use another font keep
        // the character even if it looks the same.
        if (text == nullptr || text->font != fontId)
            continue;
        CXEKTextUnitElement* element = text->EnsureTextElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        // The unit answers whether it replaced anything, not a failure.
        element->ReplaceChar(from, to);
    }
    return EngineResult::kOk;
}

// --- rotation and boxes ------------------------------------------------------

int CXEKPageElement::TransformBoxes(const CFloatMatrix& matrix)
{
    // Takes no lock itself and does not mark the page; Rotate, which calls it, holds the write
    // lock and marks the page afterwards.
    CXEKPage& page = Page();
    static constexpr int kFailures[] = {kTransformPhysical, kTransformApplication, kTransformContent, kTransformBleed};
    CDoubleRect boxes[4];
    // Every effective box is taken before any is stored: a stored physical
    // box would change what the others fall back to.
    for (int type = 0; type < 4; ++type) {
        CDoubleRect box;
        if (page.GetPageBox(type, &box) != EngineResult::kOk)
            return kFailures[type];
        CFloatMatrix::TransformRect(boxes[type], matrix, box);
    }
    CDoubleRect** slots[] = {&page.area.physicalBox, &page.area.applicationBox, &page.area.contentBox,
                             &page.area.bleedBox};
    for (int type = 0; type < 4; ++type) {
        // Each of the four types gets a stored box, also where the page had used a fallback
        // before. A page with only a physical box has all four of its own afterwards.
        CDoubleRect*& slot = *slots[type];
        if (slot == nullptr && (slot = new (std::nothrow) CDoubleRect()) == nullptr)
            return EngineResult::kOutOfMemory;
        *slot = boxes[type];
    }
    return EngineResult::kOk;
}

int CXEKPageElement::Rotate(double degrees)
{
    CXEKPage& page = Page();
    {
        // Held over the boxes and the objects together, so no reader that takes the lock sees a
        // turned page box with unturned content.
        const CRWLockGuard hold(page.GetLock(), CRWLockGuard::kWrite);
        CDoubleRect box;
        if (page.GetPageBox(0, &box) != EngineResult::kOk)
            return kRotateNoBox;
        CFloatMatrix rotation;
        // The angle comes in degrees and is passed on in radians: 90 becomes about 1.5708.
        CFloatMatrix::Compose(1, 1, 0, degrees * std::numbers::pi / 180.0, 0, 0, rotation);
        CDoubleRect turned;
        CFloatMatrix::TransformRect(turned, rotation, box);
        // The turned page starts at the origin again.
        CFloatMatrix matrix = rotation;
        // The turned physical box may reach into negative coordinates, and the shift brings its
        // corner back to (0, 0). A page of 200 by 300 turned by 90 degrees becomes 300 by 200 at
        // the origin. The other boxes and the objects get the same shift and so keep their places
        // relative to it.
        matrix.e = static_cast<float>(-turned.left);
        matrix.f = static_cast<float>(-turned.top);
        if (const int result = TransformBoxes(matrix); result != EngineResult::kOk)
            return Propagate(result, kRotateBoxes);
        if (page.EnsureLevel(2) != EngineResult::kOk || page.content == nullptr)
            return EngineResult::kOutOfMemory;
        CXEKPageContentElement* content = page.content->EnsureElement();
        if (content == nullptr)
            return EngineResult::kOutOfMemory;
        if (const int result = content->ForEachLayerDo(matrix); result != EngineResult::kOk)
            return Propagate(result, kRotateObjects);
    }
    SetModified();
    return EngineResult::kOk;
}

// --- the document's operations -----------------------------------------------

int CXEKPageElement::InitNewPage()
{
    CXEKPage& page = Page();
    // A new page has no part to read. Marking it as read keeps GetOrCreateResources and later
    // requests for level 2 from trying to load one. It must therefore come first.
    if (page.m_level < 2)
        page.m_level = 2;
    if (page.m_resources == nullptr) {
        CXEKResourceSet* set = GetOrCreateResources();
        if (set == nullptr || set->EnsureElement() == nullptr)
            return EngineResult::kOutOfMemory;
    }
    // A page that already has content is left alone; only content made here is given its first
    // layer.
    if (page.content == nullptr) {
        auto* content = new (std::nothrow) CXEKPageContent();
        if (content == nullptr)
            return EngineResult::kOutOfMemory;
        content->SetParent(&page);
        page.content = content;
        CXEKPageContentElement* element = content->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if (const int result = element->EnsureLayer(); result != EngineResult::kOk)
            return Propagate(result, kNewPageLayer);
    }
    return EngineResult::kOk;
}

int CXEKPageElement::AttachObject(CXEKPageObject* object)
{
    if (object == nullptr)
        return EngineResult::kInvalidArgument;
    if (const int level = Page().EnsureLevel(2); level != EngineResult::kOk)
        return level;
    CXEKGraphicUnit* unit = object->GetUnit();
    if (unit == nullptr)
        return kAttachNoUnit;
    // The order of the tests matters: a form control that is also an annotation goes to the
    // annotation layer. The unit decides, which is why an object without one is refused above.
    const int layerType = unit->GetAnnot() != nullptr                ? kAnnotationLayer
                          : unit->GetKind() == kXEKKindFormControl ? kFormLayer
                                                                     : kPageElementBodyLayer;
    // The object keeps its ID here, unlike one made by AddNewObject, which draws a new one from
    // the context.
    return PlaceObject(object, EngineResult::kInvalidArgument, kAttachLayer,
                       [layerType](CXEKPageContentElement& content, CXEKPageObject* placed) {
                           return content.ApplyToLayerOfType(layerType, placed, nullptr);
                       });
}

// Takes the object and its resources off this page without destroying them; the caller has to pass
// the object on. With keepInLayers set it stays in the layers and only the resources are let go.
int CXEKPageElement::DetachObject(int32_t id, int keepInLayers)
{
    CXEKPage& page = Page();
    if (const int level = page.EnsureLevel(2); level != EngineResult::kOk)
        return level;
    CXEKPageObject* object = page.content != nullptr ? FindObject(page.content->layer, id) : nullptr;
    if (object == nullptr)
        return kNoSuchObject;
    if (keepInLayers == 0) {
        CXEKPageContentElement* content = page.content->EnsureElement();
        if (content == nullptr)
            return EngineResult::kOutOfMemory;
        if (const int removed = content->ForEachLayerDo2(id, false); removed != EngineResult::kOk)
            return Propagate(removed, kDetachFromLayers);
    }
    if (page.m_resources != nullptr) {
        CXEKResourceSetElement* set = page.m_resources->EnsureElement();
        if (set == nullptr)
            return EngineResult::kOutOfMemory;
        // The entries leave this page's resources but live on with the
        // object, whose new page takes them over; their files stay for it.
        const auto release = [&](CXEKIdObject* resource, int code) {
            if (resource == nullptr || !InOwnParts(*page.m_resources, resource, resource->GetKind()))
                return EngineResult::kOk;
            return set->RemoveResourceEx(resource->GetKind(), resource->id, 1, 0) == 1 ? EngineResult::kOk : code;
        };
        CXEKGraphicUnit* unit = object->GetUnit();
        // A unit that another object still shows must stay in this page's set.
        if (unit != nullptr && !UnitShownElsewhere(page.content->layer, unit, object))
            if (const int result = release(unit, kDetachUnit); result != EngineResult::kOk)
                return result;
        if (const int result = release(object->GetDrawParam(), kDetachDrawParam); result != EngineResult::kOk)
            return result;
        if (auto* text = dynamic_cast<CXEKTextUnit*>(unit))
            if (const int result = release(text->GetFont(), kDetachFont); result != EngineResult::kOk)
                return result;
    }
    page.ClearObjectMap();
    AfterStructureEdit();
    SetModified();
    return EngineResult::kOk;
}

CXEKPageObject* CXEKPageElement::FindObjectById(int32_t id)
{
    // Reads the page if needed. Null means that the page could not be read, has no content or
    // holds no such object; the caller cannot tell which.
    CXEKPage& page = Page();
    if (page.EnsureLevel(2) != EngineResult::kOk || page.content == nullptr)
        return nullptr;
    return FindObject(page.content->layer, id);
}

int CXEKPageElement::PublishResources(CXEKPageObject* object, CXEKResourceSet* shared)
{
    if (object == nullptr || shared == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKPage& page = Page();
    // Publishing into the page's own set would take entries out only to put them back, so it
    // counts as done.
    if (page.m_resources == nullptr || page.m_resources == shared)
        return EngineResult::kOk;
    CXEKResourceSetElement* own = page.m_resources->EnsureElement();
    CXEKResourceSetElement* target = shared->EnsureElement();
    if (own == nullptr || target == nullptr)
        return EngineResult::kOutOfMemory;
    // Other objects of this page may draw with the same entries: they find
    // them in the shared set through the page's resource chain.
    const auto publish = [&](CXEKIdObject* resource) {
        if (resource == nullptr || !InOwnParts(*page.m_resources, resource, resource->GetKind()))
            return EngineResult::kOk;
        if (own->RemoveResourceEx(resource->GetKind(), resource->id, 1, 0) != 1)
            return EngineResult::kOutOfMemory;
        return target->AddResource(resource, 0, nullptr);
    };
    CXEKGraphicUnit* unit = object->GetUnit();
    if (const int result = publish(unit); result != EngineResult::kOk)
        return result;
    if (const int result = publish(object->GetDrawParam()); result != EngineResult::kOk)
        return result;
    if (auto* text = dynamic_cast<CXEKTextUnit*>(unit))
        if (const int result = publish(text->GetFont()); result != EngineResult::kOk)
            return result;
    // Clip areas draw with units and parameters of their own, so these have to move as well, or
    // the object would depend on entries that only this page holds.
    for (int c = 0; c < object->GetClipCount(); ++c) {
        const CXEKPageAreaList* clip = object->GetClip(c);
        for (int a = 0; clip != nullptr && a < clip->GetAreaCount(); ++a) {
            CXEKGraphicUnit* area = nullptr;
            const CXEKDrawParam* areaParam = nullptr;
            if (clip->GetArea(a, &area, nullptr, &areaParam) != EngineResult::kOk)
                continue;
            if (const int result = publish(area); result != EngineResult::kOk)
                return result;
            // GetArea gives the parameter out as const, but moving it between sets needs a plain
            // pointer; publish itself does not change its content.
            if (const int result = publish(const_cast<CXEKDrawParam*>(areaParam)); result != EngineResult::kOk)
                return result;
        }
    }
    page.ClearObjectMap();
    AfterStructureEdit();
    SetModified();
    return EngineResult::kOk;
}

int CXEKPageElement::RemoveGotosInRange(int32_t first, int32_t last)
{
    CXEKPage& page = Page();
    // Jumps can sit in two places, the page's own actions and the actions of graphic units in its
    // resources, so both are gone through.
    if (page.actions != nullptr) {
        CXEKActionsElement* actions = page.actions->EnsureElement();
        if (actions == nullptr)
            return EngineResult::kOutOfMemory;
        if (const int result = actions->RemoveGotosInRange(first, last); result != EngineResult::kOk)
            return Propagate(result, kGotosActions);
    }
    if (page.m_resources != nullptr) {
        const int count = page.m_resources->GetResourceCount();
        for (int n = 0; n < count; ++n) {
            auto* unit = dynamic_cast<CXEKGraphicUnit*>(page.m_resources->GetResourceAt(n));
            // Entries that are no graphic units, and units without actions, are passed over before
            // an element is made for them.
            if (unit == nullptr || unit->GetActions() == nullptr)
                continue;
            CXEKGraphicUnitElement* element = unit->EnsureUnitElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            if (const int result = element->RemoveGotosInRange(first, last); result != EngineResult::kOk)
                return Propagate(result, kGotosResources);
        }
    }
    return EngineResult::kOk;
}

int CXEKPageElement::MergePage(CXEKPage* source, const CFloatMatrix& matrix, int where,
                               CXEKResourceSet* resourceSource, const XEKFormRename* forms)
{
    // Merges the source into this page in a fixed order: resources, then layers, then actions and
    // time line. The source is changed on the way, as its parts and layers are moved and not
    // copied, so it should not be used as a page of its own afterwards.
    CXEKPage& page = Page();
    CXEKDocContext* context = page.GetContext();
    if (source == nullptr || source == &page || context == nullptr || context->GetTargetPackage() == nullptr)
        return kMergeNoSource;
    if (page.m_level < 1)
        return kMergeNotLoaded;
    if (const int level = page.EnsureLevel(2); level != EngineResult::kOk)
        return level;
    if (const int level = source->EnsureLevel(2); level != EngineResult::kOk)
        return level;
    CXEKResourceSet* set = GetOrCreateResources();
    CXEKResourceSetElement* setElement = set != nullptr ? set->EnsureElement() : nullptr;
    if (setElement == nullptr)
        return EngineResult::kOutOfMemory;
    const int32_t segment = page.SegmentOfPage();
    // A separate resource set may come along, for example one shared by several pages. If it is
    // this page's own set there is nothing to move.
    if (resourceSource != nullptr && resourceSource != set)
        if (const int result = setElement->MovePartsFrom(resourceSource, context, segment, forms); result != EngineResult::kOk)
            return Propagate(result, kMergeResources);
    if (source->m_resources != nullptr)
        if (const int result = setElement->MovePartsFrom(source->m_resources, context, segment, forms);
            result != EngineResult::kOk)
            return Propagate(result, kMergeSourceResources);
    setElement->Touch();
    // No first layer is made, unlike in InitNewPage, because the layers come from the source.
    if (page.content == nullptr) {
        auto* content = new (std::nothrow) CXEKPageContent();
        if (content == nullptr)
            return EngineResult::kOutOfMemory;
        content->SetParent(&page);
        page.content = content;
    }
    if (source->content != nullptr) {
        // The matrix places the source's layers on this page; this page's
        // own layers stay where they are.
        CXEKPageContentElement* moved = source->content->EnsureElement();
        if (moved == nullptr)
            return EngineResult::kOutOfMemory;
        // The source's content is transformed in place before its layers are taken; afterwards
        // they could no longer be told apart from this page's own.
        if (const int result = moved->ForEachLayerDo(matrix); result != EngineResult::kOk)
            return Propagate(result, kMergeMatrix);
        CWideString folder;
        GetParentFolder(source->GetPath(), folder);
        XEKPartCopyInfo copy;
        copy.folder = folder.GetString();
        copy.sourceSegment = source->SegmentOfPage();
        copy.targetSegment = segment;
        if (const int result = page.content->TakeLayersFrom(source->content, context, &copy, where == 1);
            result != EngineResult::kOk)
            return Propagate(result, kMergeLayers);
    }
    // The operations are looked for first, so a source with an empty action list does not give
    // this page a new and empty one.
    bool hasOperations = false;
    if (source->actions != nullptr)
        source->actions->ForEachOperation([&](const CXEKActionOp*) { hasOperations = true; });
    if (hasOperations) {
        if (GetOrCreateActions() == nullptr || page.actions->EnsureElement() == nullptr)
            return EngineResult::kOutOfMemory;
        XEKPartCopyInfo copy;
        if (const int result = page.actions->EnsureElement()->AppendCopies(source->actions, &copy);
            result != EngineResult::kOk)
            return result;
    }
    // Checked for the same reason: a time line without animation sets would only add an empty
    // child to the page.
    if (source->timeLine != nullptr && source->timeLine->GetAnimationSetCount() > 0) {
        CXEKPageAnimation* timeLine = GetOrCreateTimeLine();
        CXEKPageAnimationElement* element = timeLine != nullptr ? timeLine->EnsureElement() : nullptr;
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if (const int result = element->TakeAnimationsFrom(source->timeLine, context, nullptr);
            result != EngineResult::kOk)
            return result;
    }
    page.ClearObjectMap();
    AfterStructureEdit();
    SetModified();
    return EngineResult::kOk;
}
