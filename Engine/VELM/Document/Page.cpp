/*
 * Loads a page from its part on demand, draws it and answers questions about its boxes, objects
 * and actions. m_level records the progress: 1 means the part is parsed, 2 that resources are
 * loaded and bound to the content, 3 that the page has been drawn once, possibly without a device.
 * Accessors call EnsureLevel for the level they need, so the first call can be costly. Template
 * pages are drawn before and after the page's own content. Draw does not lock its own page;
 * DrawTemplates locks each template, and the hit tests lock the page they search.
 */
#include "Engine/VELM/Document/Page.h"

#include <cmath>
#include <cwchar>
#include <memory>
#include <new>

#include "Engine/Base/FilePath.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/IXEKDocStory.h"
#include "Engine/VELM/Document/PageElement.h"
#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/Interactive/Annot.h"
#include "Engine/VELM/PageContent/DrawContext.h"
#include "Engine/VELM/PageContent/DrawGuard.h"
#include "Engine/VELM/PageContent/IXEKCancel.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/Security/SecurityPart.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kPageFile = EngineResult::LocationFile::kXEKPage;
constexpr int kLoadNoContext = Location(kPageFile, 10);
constexpr int kLoadNoSchema = Location(kPageFile, 11);

// The first field of an animation request asks for the page's animation to
// start over: animated objects are then left to the animation's frames.
struct XEKAnimationRequest {
    int32_t restart = 0;
    int32_t number = 0;
};

// Edges count as inside, so a box equal to the rectangle passes.
bool Inside(const CDoubleRect& box, const CDoubleRect& rect)
{
    return box.left >= rect.left && box.right <= rect.right && box.top >= rect.top && box.bottom <= rect.bottom;
}

// A shared edge is enough: a box from 0 to 10 touches a rectangle from 10 to 20. The test needs a
// rectangle whose left is not above its right and whose top is not above its bottom.
bool Touches(const CDoubleRect& box, const CDoubleRect& rect)
{
    return box.right >= rect.left && box.left <= rect.right && box.bottom >= rect.top && box.top <= rect.bottom;
}

// Whether an action's region holds the unit-space point: an action without
// a region covers the whole unit; a region's areas count by their boxes.
bool RegionContains(const CXEKAction& action, double x, double y)
{
    if (action.region == nullptr || action.region->area == nullptr)
        return true;
    // A region with an empty area list contains no point, unlike a missing region, which contains
    // them all. Null paths and paths without bounds are passed over.
    for (CXEKRegionPath* path : *action.region->area) {
        double bounds[4];
        if (path != nullptr && path->ComputeBounds(nullptr, bounds) && x >= bounds[0] && x <= bounds[2] &&
            y >= bounds[1] && y <= bounds[3])
            return true;
    }
    return false;
}

// The page's actions find their sounds and scripts along its resources.
class CXEKSetFinder final : public IXEKResourceFinder {
public:
    explicit CXEKSetFinder(CXEKResourceContainer* resources) : m_resources(resources) {}
    CXEKNode* FindResourceInChain(int kind, int32_t id) override
    {
        // The leading :: is needed: without it the name lookup would find this member and not the
        // free function. The free function also takes the ID before the kind.
        return ::FindResourceInChain(m_resources, id, kind);
    }

private:
    CXEKResourceContainer* m_resources;
};

// The page element's children that hold its body rather than its head.
bool IsBodyElement(const wchar_t* name)
{
    return name != nullptr && (std::wcscmp(name, L"Content") == 0 || std::wcscmp(name, L"Actions") == 0 ||
                               std::wcscmp(name, L"TimeLine") == 0);
}

// Hands the binding the page's head only: the body's elements are skipped
// unread, and once the page's own boxes are known the first of them ends
// the reading. A part that puts its Area after its content is read on.
class CXEKPageHeadEvents final : public CXEKSaxEvents {
public:
    CXEKPageHeadEvents(CXEKSaxHandler& handler, const CXEKPage& page) : m_handler(handler), m_page(page) {}
    int OnStartDocument() override { return m_handler.OnStartDocument(); }
    int OnAttribute(const wchar_t* name, const CXEKBindValue& value) override
    {
        return m_handler.OnAttribute(name, value);
    }
    int OnStartElement(const wchar_t* name) override
    {
        // Depth 1 limits the check to the page element's direct children. An element of the same
        // name deeper down is handed on like any other.
        if (m_handler.GetDepth() != 1 || !IsBodyElement(name))
            return m_handler.OnStartElement(name);
        if (!m_page.HasOwnBox())
            return EngineResult::kFailed; // skipped
        // The handler is finished by hand because reading stops here, before the page element's
        // own end has been read.
        m_handler.Finish();
        return kXEKSaxStopReading;
    }
    int OnCharacters(const CXEKBindValue& value) override { return m_handler.OnCharacters(value); }
    int OnEndElement(const wchar_t* name) override { return m_handler.OnEndElement(name); }
    int OnEndDocument() override { return m_handler.OnEndDocument(); }

private:
    CXEKSaxHandler& m_handler;
    const CXEKPage& m_page;
};

} // namespace

CXEKPage::CXEKPage() { CRWLock::Create(&m_lock); }

// A null doc leaves the page without a parent. GetPageId then gives 0, GetUnit gives 0.1, and
// Render fails.
CXEKPage::CXEKPage(CXEKDoc* doc, uint32_t index, const wchar_t* path) : m_index(index)
{
    CRWLock::Create(&m_lock);
    SetPath(path);
    if (doc != nullptr)
        SetParent(doc);
}

CXEKPage::~CXEKPage()
{
    FreeRecords();
    XEKDocStory().FreePageStoryLink(m_storyLink);
    delete actions;
    delete m_resources;
    delete pageRes;
    delete content;
    delete templateIDs;
    delete m_objectStates;
    delete timeLine;
    // The map holds plain pointers to objects it does not own, so deleting it after the content
    // touches none of them.
    delete m_objectMap;
    CRWLock::Destroy(&m_lock);
}

CXEKElement* CXEKPage::GetElement() { return EnsureElement(); }

CXEKPageElement* CXEKPage::EnsureElement() { return EnsureCompanion<CXEKPageElement>(); }

bool CXEKPage::HasOwnBox() const
{
    return area.physicalBox != nullptr || area.applicationBox != nullptr || area.contentBox != nullptr ||
           area.bleedBox != nullptr;
}

int CXEKPage::GetPageBox(int type, CDoubleRect* out) { return GetPageBoxAt(type, out, 0); }

// Looks in order at the page's box of that type, its physical box, the first usable template and
// the document. A page with only a physical box returns it for types 0 to 3. A type outside that
// range skips the page's own boxes.
int CXEKPage::GetPageBoxAt(int type, CDoubleRect* out, int depth)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    if (type >= 0 && type <= 3) {
        const CDoubleRect* boxes[] = {area.physicalBox, area.applicationBox, area.contentBox, area.bleedBox};
        const CDoubleRect* box = boxes[type] != nullptr ? boxes[type] : area.physicalBox;
        if (box != nullptr) {
            *out = *box;
            return EngineResult::kOk;
        }
    }
    if (depth < kMaxTemplateDepth) {
        ResolveTemplates();
        // A template without any box of its own is passed over, or it would answer with the
        // document's area before later templates were asked. One that has boxes, but neither the
        // requested nor a physical one, asks its own templates; depth ends such a chain if it runs
        // in a circle.
        for (const XEKTemplateRef& ref : m_templates)
            if (ref.page != nullptr && ref.page != this && ref.page->HasOwnBox())
                return ref.page->GetPageBoxAt(type, out, depth + 1);
    }
    auto* doc = dynamic_cast<CXEKDoc*>(GetParent());
    if (doc == nullptr)
        return kDocumentBox;
    __EK_BOX box;
    const int result = doc->GetPageArea(type, &box);
    if (result != EngineResult::kOk)
        return Propagate(result, kDocumentBox);
    *out = CDoubleRect(box.left, box.top, box.right, box.bottom);
    return EngineResult::kOk;
}

int32_t CXEKPage::GetPageId() const
{
    const auto* doc = dynamic_cast<const CXEKDoc*>(GetParent());
    return doc != nullptr ? doc->GetPageId(m_index) : 0;
}

float CXEKPage::GetUnit() const
{
    const auto* doc = dynamic_cast<const CXEKDoc*>(GetParent());
    return doc != nullptr ? doc->GetUnit() : 0.1f;
}

// Overwrites the caller's nPageIndex with this page's index, then lets the document do the
// rendering.
int CXEKPage::Render(__EK_RENDEROPTION* option, IXEKDrawCancel* cancel)
{
    auto* doc = dynamic_cast<CXEKDoc*>(GetParent());
    if (doc == nullptr)
        return EngineResult::kFailed;
    if (option == nullptr)
        return EngineResult::kInvalidArgument;
    option->nPageIndex = static_cast<int32_t>(m_index);
    return doc->RenderHeldPage(this, option, cancel);
}

// The copy is complete before the old list goes, so running out of memory leaves the page
// unchanged and ids may even point to the page's own list. Clearing m_templates is what makes
// ResolveTemplates look the new IDs up.
void CXEKPage::SetTemplateIds(const std::vector<int>* ids, uint8_t inherited)
{
    if (ids == nullptr)
        return;
    auto* copy = new (std::nothrow) std::vector<int>();
    if (copy == nullptr)
        return;
    try {
        *copy = *ids;
    } catch (const std::bad_alloc&) {
        delete copy;
        return;
    }
    delete templateIDs;
    templateIDs = copy;
    m_templates.clear();
    m_templatesInherited = inherited;
}

// Takes IDs 3, 7 and 9, with 7 unknown and 9 failed to load: templateIDs becomes 3 and 9, while
// m_templates holds only 3. Once one template is resolved, later calls return at once; if none is,
// each call repeats the lookup.
void CXEKPage::ResolveTemplates()
{
    std::lock_guard<std::mutex> hold(m_templateMutex);
    // Without a source nothing can be resolved, and the IDs stay for the
    // writer: the page keeps what its part said.
    if (m_templateSource == nullptr || templateIDs == nullptr || !m_templates.empty())
        return;
    std::vector<int> kept;
    for (const int id : *templateIDs) {
        XEKTemplateRef ref;
        if (!m_templateSource->FindTemplatePage(id, &ref))
            continue;
        // A template whose part failed to load draws nothing, but the page
        // still names it: saving must not lose the reference.
        kept.push_back(id);
        if (ref.page == nullptr)
            continue;
        ref.id = id;
        m_templates.push_back(ref);
    }
    templateIDs->swap(kept);
}

// Counts resolved templates only and does not resolve them itself, so the index may differ from
// the position in templateIDs.
CXEKPage* CXEKPage::GetChild(uint32_t n) const { return n < m_templates.size() ? m_templates[n].page : nullptr; }

// Raises the page step by step and never lowers it. A failed parse returns before m_level changes,
// so the page does not pass for loaded.
int CXEKPage::LoadContent(int level)
{
    if (m_level >= level)
        return EngineResult::kOk;
    // A page made in memory (no part yet) starts with the content it was
    // given.
    if (m_level < 1 && m_path.IsEmpty() && content != nullptr)
        m_level = 1;
    // A page read by LoadHead has no body and is not parsed a second time over its bound head. Its
    // boxes can be asked for, but its content cannot.
    if (m_level < 1 && m_headLoaded)
        return kHeadOnly;
    if (m_level < 1) {
        const int result = ParseOwnPart(false);
        if (result != EngineResult::kOk)
            return result;
        if (content == nullptr) {
            content = new (std::nothrow) CXEKPageContent();
            if (content == nullptr)
                return EngineResult::kOutOfMemory;
            content->SetParent(this);
        }
        // The paths are rewritten in place, based on the page's folder. This must happen once
        // only, which the level check around it ensures.
        if (pageRes != nullptr) {
            CWideString folder;
            GetParentFolder(m_path, folder);
            for (CWideString& path : *pageRes)
                CombinePath(path, folder);
        }
        m_level = 1;
    }
    if (m_level < level && level >= 2) {
        // A resource part that fails leaves the page with what did load: the
        // log says why, and the page still draws.
        LoadResources();
        // Binding follows the loading because it looks up the objects' resources in m_resources.
        BindContent();
    }
    if (m_level < level)
        m_level = level;
    return EngineResult::kOk;
}

// Does nothing for a page that is already parsed. The level stays below 1, and m_headLoaded alone
// records the success.
int CXEKPage::LoadHead()
{
    if (m_level >= 1 || m_headLoaded)
        return EngineResult::kOk;
    const int result = ParseOwnPart(true);
    if (result == EngineResult::kOk)
        m_headLoaded = true;
    return result;
}

// Needs a document context and a path; a page made in memory has no part to parse. Full and
// head-only reading share the same handler, and the head variant only filters which events reach
// it.
int CXEKPage::ParseOwnPart(bool headOnly)
{
    CXEKDocContext* context = GetContext();
    if (context == nullptr || m_path.IsEmpty())
        return kLoadNoContext;
    CXEKSchemaSet* set = context->GetSchemaSet();
    const CXEKElementDesc* root = set != nullptr ? set->GetPageSchema() : nullptr;
    if (root == nullptr)
        return kLoadNoSchema;
    context->GetDiagLog().SetLocation(m_path.GetString());
    CXEKSaxHandler handler(root, this, &context->GetDiagLog());
    CXEKPageHeadEvents head(handler, *this);
    CXEKSaxEvents* events = headOnly ? static_cast<CXEKSaxEvents*>(&head) : &handler;
    // A protected page is enciphered under its security segment's key: the
    // key it is stored under, also while new passwords wait for the save or
    // the save goes into another package.
    const CXEKSecurityPart* stored = context->GetSecurityPart();
    // The segment is found by pageNumber, or by m_index if pageNumber is 0: number 5 at index 2
    // asks for page 5. Without encryption the segment is 0.
    const int32_t segment =
        stored != nullptr && stored->IsEncrypted()
            ? stored->GetSegmentOfPage(pageNumber != 0 ? static_cast<uint32_t>(pageNumber) : m_index)
            : 0;
    // Text already held in m_partTexts is parsed directly; otherwise the context reads the part
    // with the key of its segment.
    IEosStream* text = XEKFindPartText(m_partTexts, m_path);
    const int result = text != nullptr ? XEKParsePartText(text, events, static_cast<IXEKSaxUserData*>(&handler))
                                       : context->ParsePart(m_path.GetString(),
                                                            context->GetPartKey(segment, m_path.GetString(), segment),
                                                            events, static_cast<IXEKSaxUserData*>(&handler));
    return result == EngineResult::kOk ? result : Propagate(result, kParseFailed);
}

// Tells LoadResources which segment to read the resource parts under. Missing context, missing
// security and an unencrypted document all give 0.
int32_t CXEKPage::SegmentOfPage() const
{
    const CXEKDocContext* context = GetContext();
    const CXEKSecurityPart* security = context != nullptr ? context->GetSecurity() : nullptr;
    if (security == nullptr || !security->IsEncrypted())
        return 0;
    return security->GetSegmentOfPage(pageNumber != 0 ? static_cast<uint32_t>(pageNumber) : m_index);
}

void CXEKPage::BindContent()
{
    if (m_resources == nullptr)
        return;
    if (content != nullptr && content->layer != nullptr)
        for (CXEKLayer* layer : *content->layer)
            if (layer != nullptr)
                layer->ResolveObjects(m_resources);
    if (actions != nullptr) {
        // The finder lives on the stack for this call, so ResolveResources may use it only while
        // it runs.
        CXEKSetFinder finder(m_resources);
        actions->ResolveResources(&finder);
    }
    // The next GetObjectById then builds its map from the newly bound objects.
    ClearObjectMap();
}

// The set is created even for a page without resource parts, with the document's resources as its
// parent. It also marks the work as done: after a failed LoadParts a second call returns kOk
// without another try.
int CXEKPage::LoadResources()
{
    if (m_resources != nullptr)
        return EngineResult::kOk;
    CWideString folder;
    GetParentFolder(m_path, folder);
    auto* doc = dynamic_cast<CXEKDoc*>(GetParent());
    CXEKResourceContainer* parent = nullptr;
    if (doc != nullptr)
        parent = doc->GetResources();
    m_resources = new (std::nothrow) CXEKResourceSet(this, folder.GetString(), parent);
    if (m_resources == nullptr)
        return EngineResult::kOutOfMemory;
    m_resources->page = this;
    if (pageRes == nullptr || pageRes->empty())
        return EngineResult::kOk;
    // Must be set before LoadParts, which reads the parts.
    m_resources->readSegment = SegmentOfPage();
    return Propagate(m_resources->LoadParts(pageRes, m_partTexts), kLoadResources);
}

// Level 3 is reached by a full Draw without a device, which prepares the objects for the hit tests
// and iterators without painting.
int CXEKPage::EnsureLevel(int level)
{
    if (m_level >= level)
        return EngineResult::kOk;
    if (level <= 2)
        return LoadContent(level);
    const CFloatMatrix identity;
    const int result = Draw(nullptr, identity, nullptr, nullptr);
    if (result == EngineResult::kOk && m_level < 3)
        m_level = 3;
    return result;
}

void CXEKPage::DrawTemplates(IDrawDevice* device, const CFloatMatrix& matrix, void* animation,
                             IXEKDrawCancel* cancel, int32_t zOrderType)
{
    ResolveTemplates();
    for (const XEKTemplateRef& ref : m_templates) {
        // A template this thread is drawing already is left before its lock.
        if (ref.zOrderType != zOrderType || ref.page == nullptr || CXEKNestingGuard::IsDrawing(ref.page))
            continue;
        // A write lock, because drawing a template may load it and raise its level.
        const CRWLockGuard hold(ref.page->m_lock, CRWLockGuard::kWrite);
        ref.page->Draw(device, matrix, animation, cancel);
    }
}

// The order decides what covers what: templates with zOrderType 1 come first, then the page's
// content, then those with 0 on top. Templates with another value are not drawn.
int CXEKPage::Draw(IDrawDevice* device, const CFloatMatrix& matrix, void* animation, IXEKDrawCancel* cancel)
{
    const int loaded = EnsureLevel(2);
    if (loaded != EngineResult::kOk)
        return loaded;
    // A template chain that comes back to a page being drawn ends here.
    const CXEKNestingGuard nesting(this);
    if (!nesting.Entered())
        return EngineResult::kOk;
    DrawTemplates(device, matrix, animation, cancel, 1);
    // Animated objects are left out only if the request asks for a restart and there is no device
    // or its attach option is 0. Without a request everything is drawn.
    bool skipAnimated = false;
    if (animation != nullptr && (device == nullptr || device->GetAttachOption() == 0))
        skipAnimated = static_cast<const XEKAnimationRequest*>(animation)->restart != 0;
    if (content != nullptr)
        content->Draw(device, matrix, m_objectStates, skipAnimated, cancel);
    DrawTemplates(device, matrix, animation, cancel, 0);
    if (m_level < 3)
        m_level = 3;
    return EngineResult::kOk;
}

CXEKResourceSet* CXEKPage::GetResourceSet() { return EnsureLevel(2) == EngineResult::kOk ? m_resources : nullptr; }

// May run a whole drawing pass to reach level 3. GetResourceSet stops at level 2 and avoids it.
CXEKPageContent* CXEKPage::GetContent() { return EnsureLevel(3) == EngineResult::kOk ? content : nullptr; }

// A page that cannot be prepared gives an iterator without objects in place of null, so callers
// can loop as usual. The caller owns the result.
CXEKPageObjectIterator* CXEKPage::CreateObjectIterator(int kind, bool runMode)
{
    CXEKPageContent* prepared = GetContent();
    CXEKPageObjectIterator* iterator = nullptr;
    if (prepared != nullptr)
        iterator = prepared->CreateIterator(kind);
    else if ((iterator = new (std::nothrow) CXEKPageObjectIterator()) != nullptr)
        iterator->Init();
    if (iterator != nullptr)
        iterator->SetRunMode(runMode);
    return iterator;
}

// Visits the objects in iterator order and skips those without a unit, so callbacks may use
// GetUnit() unchecked. A callback returns false to end the walk.
template <class Visit>
void CXEKPage::ForEachResolvedObject(Visit visit)
{
    if (EnsureLevel(3) != EngineResult::kOk || content == nullptr)
        return;
    CXEKPageObjectIterator iterator;
    iterator.Init(content->layer);
    while (iterator.Next()) {
        CXEKPageObject* object = iterator.GetObject();
        if (object != nullptr && object->GetUnit() != nullptr && !visit(object))
            return;
    }
}

CXEKPageObject* CXEKPage::GetObjectById(int32_t id)
{
    if (id <= 0)
        return nullptr;
    if (m_objectMap == nullptr) {
        // The map is filled aside and stored when complete. EnsureLevel may run BindContent, which
        // clears m_objectMap.
        auto map = std::make_unique<std::map<int32_t, CXEKPageObject*>>();
        if (EnsureLevel(2) != EngineResult::kOk || content == nullptr)
            return nullptr;
        CXEKPageObjectIterator iterator;
        iterator.Init(content->layer);
        while (iterator.Next())
            if (CXEKPageObject* object = iterator.GetObject())
                map->emplace(object->id, object); // the first object with an ID keeps it
        m_objectMap = map.release();
    }
    const auto found = m_objectMap->find(id);
    // Objects without a unit are in the map too and are turned away only here, so such an ID looks
    // the same as an unknown one.
    return found != m_objectMap->end() && found->second->GetUnit() != nullptr ? found->second : nullptr;
}

void* CXEKPage::QueryObjectUnit(int32_t objectId, int interfaceId)
{
    CXEKPageObject* object = GetObjectById(objectId);
    CXEKGraphicUnit* unit = object != nullptr ? object->GetUnit() : nullptr;
    return unit != nullptr ? unit->QueryInterface(interfaceId) : nullptr;
}

// block is cleared before any check, so it is null after each failure. It also stays null if the
// object is found but its parent is not a block.
CXEKPageObject* CXEKPage::FindObjectByName(const wchar_t* name, CXEKPageBlock** block)
{
    if (block != nullptr)
        *block = nullptr;
    if (name == nullptr || name[0] == 0 || EnsureLevel(2) != EngineResult::kOk || content == nullptr)
        return nullptr;
    CXEKPageObject* found = content->ForEachLayerFind(name);
    if (found != nullptr && block != nullptr)
        *block = dynamic_cast<CXEKPageBlock*>(found->GetParent());
    return found;
}

void CXEKPage::ClearObjectMap()
{
    delete m_objectMap;
    m_objectMap = nullptr;
}

// Frees nothing: content, object map and level stay as they are, and only an existing story link
// is marked stale.
void CXEKPage::DropContent()
{
    if (m_storyLink != nullptr)
        XEKDocStory().MarkPageStoryLinkStale(m_storyLink);
}

// The last hit before stop wins. With A, B and C under the point in that order, stop C gives B and
// a null stop gives C. If annotatedOnly is set, objects whose unit has no annotation are ignored.
CXEKPageObject* CXEKPage::HitTestBelow(double x, double y, const CXEKPageObject* stop, bool annotatedOnly)
{
    // A write lock, since the walk may first have to load and draw the page.
    const CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    CXEKPageObject* hit = nullptr;
    ForEachResolvedObject([&](CXEKPageObject* object) {
        if (object == stop)
            return false;
        if (annotatedOnly && object->GetUnit()->GetAnnot() == nullptr)
            return true;
        if (CXEKPageObject::HitTestAt(object, x, y))
            hit = object;
        return true;
    });
    return hit;
}

// Returns 1 for a hit and 0 otherwise; on a miss out is left untouched. If several objects lie
// under the point, the last one visited is reported.
int CXEKPage::GetObjectInfoAt(double x, double y, XEKObjectInfo* out)
{
    if (out == nullptr)
        return 0;
    const CRWLockGuard hold(m_lock, CRWLockGuard::kRead);
    CXEKPageObject* hit = nullptr;
    ForEachResolvedObject([&](CXEKPageObject* object) {
        if (CXEKPageObject::HitTestAt(object, x, y))
            hit = object;
        return true;
    });
    if (hit == nullptr)
        return 0;
    *out = XEKObjectInfo();
    CXEKGraphicUnit* unit = hit->GetUnit();
    out->unitKind = unit->GetKind();
    out->objectId = hit->id;
    out->unitId = unit->id;
    const CDoubleRect& box = hit->GetBoundary();
    out->boundary[0] = box.left;
    out->boundary[1] = box.top;
    out->boundary[2] = box.right;
    out->boundary[3] = box.bottom;
    out->hasAnnot = unit->GetAnnot() != nullptr ? 1 : 0;
    CFloatMatrix inverse;
    const CXEKActions* unitActions = unit->GetActions();
    // Without actions or with a matrix that cannot be inverted the hit still counts, and the
    // action fields keep their initial values.
    if (unitActions == nullptr || !CFloatMatrix::Invert(hit->GetCTM(), inverse))
        return 1;
    // Regions are given in unit space, so the page point is taken back through the inverse. With a
    // matrix that scales by 2 and shifts by (10, 20), the point (30, 40) becomes (10, 10).
    const double ux = inverse.a * x + inverse.c * y + inverse.e;
    const double uy = inverse.b * x + inverse.d * y + inverse.f;
    for (int n = 0; n < unitActions->GetActionCount(); ++n) {
        const CXEKAction* action = unitActions->GetAction(n);
        // The unsigned cast tests both ends at once: events 1 to 6 pass, 0 wraps to a huge number
        // and fails, and 7 gives 6 and fails. The first action that passes is reported, with the
        // kind of its first operation.
        if (action == nullptr || action->GetOperationCount() == 0 || static_cast<uint32_t>(action->event - 1) >= 6 ||
            !RegionContains(*action, ux, uy))
            continue;
        out->onActionRegion = 1;
        out->actionEvent = action->event;
        out->operationKind = action->GetOperation(0)->GetKind();
        break;
    }
    return 1;
}

// Mode 0 takes objects fully inside, mode 1 those that touch, and any other mode takes every
// object that has a unit. The caller frees the array with delete[], but the objects stay the
// page's. Finding nothing is kOk with a count of 0 and a null array.
int CXEKPage::GetObjectsInRect(const CDoubleRect& rect, int mode, uint32_t* count, CXEKPageObject*** array)
{
    if (count == nullptr || array == nullptr)
        return EngineResult::kInvalidArgument;
    const CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    CDoubleRect area = rect;
    // The comparisons rely on ordered edges, so a rectangle given by swapped corners is put in
    // order first.
    area.Normalize();
    std::vector<CXEKPageObject*> found;
    ForEachResolvedObject([&](CXEKPageObject* object) {
        const CDoubleRect& box = object->GetBoundary();
        if ((mode == 0 && !Inside(box, area)) || (mode == 1 && !Touches(box, area)))
            return true;
        found.push_back(object);
        return true;
    });
    *count = static_cast<uint32_t>(found.size());
    *array = nullptr;
    if (found.empty())
        return EngineResult::kOk;
    auto* list = new (std::nothrow) CXEKPageObject*[found.size()];
    if (list == nullptr) {
        *count = 0;
        return EngineResult::kOutOfMemory;
    }
    std::copy(found.begin(), found.end(), list);
    *array = list;
    return EngineResult::kOk;
}

// A call with both flags 0 is refused, so it cannot be used to lift a state; ClearObjectStates
// removes them all at once. The object's address is just the key, so an entry has meaning only
// while that object exists.
int CXEKPage::SetObjectState(CXEKPageObject* object, int hide, int hideWhenPrinting)
{
    if (hide == 0 && hideWhenPrinting == 0)
        return EngineResult::kInvalidArgument;
    if (m_objectStates == nullptr) {
        m_objectStates = new (std::nothrow) CXEKObjectStateTable();
        if (m_objectStates == nullptr)
            return EngineResult::kOutOfMemory;
    }
    m_objectStates->Set(reinterpret_cast<uintptr_t>(object), static_cast<uint8_t>(hide),
                        static_cast<uint8_t>(hideWhenPrinting));
    return EngineResult::kOk;
}

// Empties the table but keeps it for the next SetObjectState.
void CXEKPage::ClearObjectStates()
{
    if (m_objectStates != nullptr)
        m_objectStates->Clear();
}
