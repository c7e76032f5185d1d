/*
 * Turns a page dictionary into the data that drawing, links and saving work from. Load builds the
 * attribute record first and then reads annotations, contents and resources; boxes, rotation and
 * unit conversions rest on that record and give nothing or a neutral default before it exists.
 * Edits to the annotation list leave change states on the list and on the page, which QueueChanges
 * turns into an object record for the document's save. Annotation appearances go into the render
 * cache as numbered batches, and the number later leads from a batch back to its annotation, so
 * visibility can be set again without drawing.
 */
#include "Engine/PDF/Document/Page.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Engine/PDF/Action/Action.h"
#include "Engine/PDF/Annot/AnnotAppearance.h"
#include "Engine/PDF/Annot/AnnotList.h"
#include "Engine/PDF/Annot/LinkAnnot.h"
#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Core/RenderCacheEnumerator.h"
#include "Engine/PDF/Document/CatalogState.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/PageTreeNode.h"
#include "Engine/PDF/Graphics/GraphicsList.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Path.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/NewObject.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Resource/Resources.h"

namespace {

// A user space unit is 1/72 inch when UserUnit is 1, so a length times UserUnit divided by this is
// in inches.
constexpr double kPointsPerInch = 72.0;
constexpr char kAnnotContentName[] = "AnnotContent";
constexpr double kMillimetresPerInch = 25.4;

// An appearance shows nothing outside its BBox: a clip of the box, placed as
// the appearance is, opens the annotation's batch.
void AddAppearanceClip(CDPKResourceUseList& batch, const CDPKAnnotAppearance& appearance, const CDPKGState& state)
{
    double fit[6];
    CDPKValue dictValue;
    DPKStreamDict(dictValue, appearance.Stream());
    const CDPKDict* dict = dictValue.GetDict();
    // Without a usable placement matrix or a four-number BBox no clip is added, and the appearance
    // is then drawn unclipped by this function.
    if (dict == nullptr || !appearance.FitMatrix(fit))
        return;
    CDPKValue boxValue;
    dict->Get(boxValue, DPKNames::BBox);
    const CDPKArray* box = boxValue.GetArray();
    if (box == nullptr || box->GetCount() != 4)
        return;
    const double x0 = box->GetNumberAt(0), y0 = box->GetNumberAt(1);
    const double x1 = box->GetNumberAt(2), y1 = box->GetNumberAt(3);
    auto* path = static_cast<CDPKPath*>(CDPKResourceObject::Create(kDPKResourcePath));
    if (path == nullptr)
        return;
    // The two corners may come in any order, so the smaller coordinates become the origin and the
    // differences are made positive: a BBox of [100 50 0 0] gives a rectangle at 0, 0 that is 100
    // wide and 50 high.
    path->AddSegment(kDPKSegmentRect, std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
    path->clipOp = kDPKClipNonzero;
    // The clip gets its own copy of the state, because the matrix changes below must not reach the
    // state the caller goes on to draw the appearance with.
    CDPKGState* clipState = CDPKGState::CopyFrom(CDPKGState::Create(), &state);
    if (clipState != nullptr) {
        // Going back to the base matrix first makes the fit matrix apply once, from the page's
        // starting point, and not on top of whatever matrix the copied state carried.
        clipState->RestoreBaseMatrix();
        clipState->ConcatMatrix(fit[0], fit[1], fit[2], fit[3], fit[4], fit[5]);
        const DPKPaintedItem item{path, clipState, 0};
        CDPKRenderCache::AddItems(&batch, &item, 1);
    }
    // If the state could not be copied, no item was built and nothing refers to the path, so it is
    // given up here. A path with a reference counted on it belongs to its holder and must be left
    // alone.
    if (path->GetRefCount() == 0)
        CDPKResourceObject::DeleteIfOwned(path);
}

} // namespace

// The render cache is made with non-throwing new and may be null from the start, as it also is
// after ReleaseCaches, so its users test it. Attributes, contents and annotations are left to
// EnsureAttributes and Load.
CDPKPage::CDPKPage(CDPKParser* parser, const CDPKValue& dictionary, CDPKPageTreeNode* parent, int index,
                   CDPKResourceCache* resources, DPKCatalogState* document)
    : m_parser(parser), m_dictionary(dictionary), m_parent(parent), m_index(index), m_sharedResources(resources),
      m_lock(MutexCreate()), m_renderCache(new (std::nothrow) CDPKRenderCache(index)), m_document(document)
{
}

// The annotation list goes before the array value it was built on. Members not named here, such as
// the interpreter and the text page, are destroyed after this body, when the lock is already gone,
// so their destructors must not take it.
CDPKPage::~CDPKPage()
{
    m_annotList.reset();
    m_dictionary.Drop();
    m_annots.Drop();
    m_contents.Drop();
    m_resources.Drop();
    m_attributes.reset();
    m_renderCache.reset();
    m_displayList.reset();
    m_graphicsList.reset();
    FreeOptionalContent();
    MutexDestroy(m_lock);
}

void* CDPKPage::GetInterface(int id)
{
    if (id == kDPKPageInterfaceObject)
        return this;
    // With several base classes the IDPKPage part can lie at another address than the page itself.
    // A caller must cast the returned pointer back to exactly the type that belongs to the id it
    // asked for.
    if (id == kDPKPageInterfacePage)
        return static_cast<IDPKPage*>(this);
    return nullptr;
}

int CDPKPage::EnsureAttributes()
{
    if (m_attributesReady == 0) {
        // The parent's record supplies the inheritable values; a page without a parent node has
        // only its own dictionary.
        const CDPKPageAttributes* inherited = m_parent != nullptr ? m_parent->Attributes() : nullptr;
        m_attributes = std::make_unique<CDPKPageAttributes>(inherited, m_dictionary);
        if (m_attributes->GetUsesBlendModes())
            m_needsGroup = 1;
        // The render cache was made in the constructor, before the attributes were known, so the
        // group flag has to be handed to it now.
        if (m_renderCache != nullptr)
            m_renderCache->SetGroupFlag(m_needsGroup != 0);
        m_attributesReady = 1;
    }
    return 1;
}

int CDPKPage::Load()
{
    // This must come first: the fallback for missing resources below reads m_attributes without
    // testing it.
    EnsureAttributes();
    if (m_contentLoaded != 0)
        return 1;
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr || !dict->HasType(DPKNames::Page))
        return 0;
    // The annotations are read first: a page without content of its own
    // (a blank page that only carries notes) still has them.
    if (m_annotList == nullptr) {
        // A list that exists already is kept, whether it came from CreateAnnotList or from an
        // earlier Load that failed further down. Building it again would lose the changes made to
        // it.
        dict->Get(m_annots, DPKNames::Annots);
        if (m_annots.IsArray()) {
            m_annotList = std::make_unique<CDPKAnnotList>(OwnerDocument(), m_annots, kDPKChangeNone);
            if (m_annotList->BlendFlag()) {
                m_needsGroup = 1;
                if (m_renderCache != nullptr)
                    m_renderCache->SetGroupFlag(true);
            }
        }
    }
    dict->Get(m_contents, DPKNames::Contents);
    // A page without Contents (absent, null or a reference to nothing) is
    // blank: it is interpreted as empty content, so that its annotations
    // are drawn and its text is empty. It needs no resources either.
    const bool blank = m_contents.IsNone() || m_contents.IsNull();
    if (blank) {
        m_contents.Drop();
        // The empty array lets a blank page take the same path through interpretation as a page
        // with content.
        CDPKArray::Create(m_contents, m_parser, 0, 0, 0);
        if (!m_contents.IsArray())
            return 0;
    } else if (!m_contents.IsArray() && !m_contents.IsStream()) {
        m_contents.Drop();
        return 0;
    }
    dict->Get(m_resources, DPKNames::Resources);
    if (!m_resources.IsDict()) {
        // Only when the page has no Resources dictionary of its own does the inherited one count;
        // the two are not merged.
        m_resources = m_attributes->GetResources();
        if (!m_resources.IsDict()) {
            // A page without resources of its own or inherited still draws
            // what its content needs none for: paths, colours, shadings
            // named nowhere. An empty dictionary stands in.
            m_resources.Drop();
            if (!blank) {
                CDPKDict::Create(m_resources, m_parser, 0, 0, 0);
                if (!m_resources.IsDict())
                    return 0;
            }
        }
    }
    if (m_ocEntries.empty())
        ReadOptionalContent();
    // Set only at the very end, so a return of 0 above leaves the page unloaded and the next call
    // tries again.
    m_contentLoaded = 1;
    return 1;
}

// Answers 0 until EnsureAttributes has run, since it does not build the record itself. A null
// rectangle is allowed and only asks whether boxes are available.
int CDPKPage::GetBox(int kind, DPKRect* rectangle)
{
    if (m_attributes == nullptr)
        return 0;
    if (rectangle != nullptr)
        m_attributes->GetBox(kind, *rectangle);
    return 1;
}

void CDPKPage::GetOrientedBox(int kind, DPKRect* rectangle) const
{
    if (m_attributes != nullptr && rectangle != nullptr)
        m_attributes->GetOrientedBox(kind, *rectangle);
}

int CDPKPage::GetRotation()
{
    return m_attributes != nullptr ? m_attributes->Rotate() : 0;
}

// Inches per user space unit: 1/72 at a UserUnit of 1, and 2/72 at a UserUnit of 2.
double CDPKPage::GetUserScale()
{
    return UserUnit() / kPointsPerInch;
}

// Converts one length in place from user space to inches: 144 becomes 2 at a UserUnit of 1, and 4
// at a UserUnit of 2.
int CDPKPage::ScaleLength(double* values)
{
    values[0] = values[0] * UserUnit() / kPointsPerInch;
    return 1;
}

// The same conversion carried on to millimetres: 72 becomes 25.4 at a UserUnit of 1.
int CDPKPage::ScaleLengthMM(double* values)
{
    values[0] = values[0] * UserUnit() / kPointsPerInch * kMillimetresPerInch;
    return 1;
}

// The inverse of ScaleLength: 2 inches become 144 units at a UserUnit of 1, but 72 at a UserUnit
// of 2, where each unit is twice as long. UserUnit is the divisor and must not be zero.
int CDPKPage::UnscaleLength(double* values)
{
    values[0] = values[0] * kPointsPerInch / UserUnit();
    return 1;
}

// The inverse of ScaleLengthMM: 25.4 becomes 72 at a UserUnit of 1.
int CDPKPage::UnscaleLengthMM(double* values)
{
    values[0] = values[0] * kPointsPerInch / UserUnit() / kMillimetresPerInch;
    return 1;
}

// The point and rectangle forms go through the page's own length operation.
int CDPKPage::ScalePoint(double* values)
{
    // Both coordinates are only multiplied, with no shift of origin and no turn for the page's
    // rotation. The array must hold two values.
    ScaleLength(values);
    return ScaleLength(values + 1);
}

// A rectangle is handled as two points, so the array must hold four values: [0 0 144 72] becomes
// [0 0 2 1] at a UserUnit of 1.
int CDPKPage::ScaleRect(double* values)
{
    ScalePoint(values);
    return ScalePoint(values + 2);
}

int CDPKPage::ScalePointMM(double* values)
{
    ScaleLengthMM(values);
    return ScaleLengthMM(values + 1);
}

int CDPKPage::ScaleRectMM(double* values)
{
    ScalePointMM(values);
    return ScalePointMM(values + 2);
}

int CDPKPage::UnscalePoint(double* values)
{
    UnscaleLength(values);
    return UnscaleLength(values + 1);
}

int CDPKPage::UnscaleRect(double* values)
{
    UnscalePoint(values);
    return UnscalePoint(values + 2);
}

int CDPKPage::UnscalePointMM(double* values)
{
    UnscaleLengthMM(values);
    return UnscaleLengthMM(values + 1);
}

// At a UserUnit of 1, [0 0 25.4 50.8] becomes [0 0 72 144].
int CDPKPage::UnscaleRectMM(double* values)
{
    UnscalePointMM(values);
    return UnscalePointMM(values + 2);
}

// The enumerator must have been made with new and must not be used afterwards; null does nothing.
void CDPKPage::ReleaseObject(IDPKEnumerator* object)
{
    delete object;
}

// Drops what interpretation derived, under the lock so that no run is using it meanwhile. The
// loaded contents, resources and annotations stay, as do the display, graphics and text lists.
// Pointers to the text page or its last text do not outlive this call.
int CDPKPage::ReleaseCaches()
{
    MutexLock(m_lock);
    m_interpreter.ResetState();
    m_renderCache.reset();
    m_textPage.reset();
    // The last text handed out goes with the page's other derived data: a
    // document keeps its page objects, and a walk over a whole book would
    // otherwise hold the text of every page it read.
    m_textBuffer.Clear();
    // With the flag cleared, the next interpretation fills a new render cache and does not take
    // the page as already done.
    m_contentInterpreted = 0;
    MutexUnlock(m_lock);
    return 1;
}

// Returns the references that remain: a count of 2 gives 1 and the page lives on, a count of 1
// gives 0 and the page is deleted. The count starts at 0, so a holder must call AddRef before it
// may call this.
int CDPKPage::Release()
{
    if (--m_refCount > 0)
        return m_refCount;
    if (m_document != nullptr) {
        // The document must let go of its pointers to the page before the delete, or its table and
        // its list would keep the address of a destroyed object.
        m_document->ClearPageSlot(m_index, this);
        m_document->ForgetPage(this);
    }
    delete this;
    return 0;
}

void CDPKPage::GetObjectRef(int* number, int* generation) const
{
    // A dictionary value without an object behind it is reported like a direct one. Either output
    // pointer may be null.
    const CDPKObject* object = m_dictionary.GetObject();
    const bool indirect = object != nullptr && object->IsIndirect();
    if (number != nullptr)
        *number = indirect ? object->GetObjNum() : -1;
    if (generation != nullptr)
        *generation = indirect ? object->GetGenNum() : 0;
}

CDPKDoc* CDPKPage::OwnerDocument() const
{
    return m_document != nullptr ? m_document->Document() : nullptr;
}

namespace {

// A zeroed information block for an action kind that has one; null for the
// others.
void* NewActionBlock(int kind)
{
    // The caller receives a bare void pointer, so it must keep the kind next to it:
    // DeleteActionBlock needs the same kind to find the type again.
    switch (kind) {
    case kDPKActionGoTo:
        return new __DPK_GOTOINFO{};
    case kDPKActionGoToR:
        return new __DPK_GOTORINFO{};
    case kDPKActionLaunch:
        return new __DPK_LAUNCHINFO{};
    case kDPKActionURI:
        return new __DPK_URIINFO{};
    default:
        return nullptr;
    }
}

// Deleting through a void pointer is undefined, so the kind selects the real type. The cases must
// match those of NewActionBlock; a kind that is missing here would leave its block allocated.
void DeleteActionBlock(int kind, void* block)
{
    switch (kind) {
    case kDPKActionGoTo:
        delete static_cast<__DPK_GOTOINFO*>(block);
        break;
    case kDPKActionGoToR:
        delete static_cast<__DPK_GOTORINFO*>(block);
        break;
    case kDPKActionLaunch:
        delete static_cast<__DPK_LAUNCHINFO*>(block);
        break;
    case kDPKActionURI:
        delete static_cast<__DPK_URIINFO*>(block);
        break;
    default:
        break;
    }
}

// Null both for an annotation that is no link and for a link without an action, so callers need
// only one test.
CDPKAction* LinkAction(CDPKAnnotation& annotation)
{
    auto* link = annotation.GetKind() == kDPKAnnotLink ? dynamic_cast<CDPKLinkAnnot*>(&annotation) : nullptr;
    return link != nullptr ? link->Action() : nullptr;
}

} // namespace

// Gives one record per annotation, not per link, so that records and list places agree; an
// annotation without an action has just its rectangle. On 0 neither output is written. The array
// and its blocks belong to the caller, who returns them through FreeLinks with the same count.
int CDPKPage::GetLinks(__DPK_LINKINFO** records, int* count)
{
    if (m_annotList == nullptr || m_annotList->GetCount() == 0 || records == nullptr)
        return 0;
    const auto& annotations = m_annotList->Annotations();
    if (count != nullptr)
        *count = static_cast<int>(annotations.size());
    // The zeroing matters: records that the loop leaves early must have null data, which FreeLinks
    // takes as nothing to delete.
    auto* out = new __DPK_LINKINFO[annotations.size()]{};
    for (size_t i = 0; i < annotations.size(); ++i) {
        CDPKAnnotation& annotation = *annotations[i];
        __DPK_LINKINFO& record = out[i];
        annotation.GetRect(&record.rectangle);
        CDPKAction* action = LinkAction(annotation);
        if (action == nullptr)
            continue;
        record.actionKind = action->GetType();
        record.data = NewActionBlock(record.actionKind);
        if (record.data == nullptr)
            continue;
        // A URI block stays even when it stays empty.
        if (action->GetInfo(record.data) == 0 && record.actionKind != kDPKActionURI) {
            // The record keeps its action kind, so a reader must test the data pointer and not
            // rely on the kind alone.
            DeleteActionBlock(record.actionKind, record.data);
            record.data = nullptr;
        }
    }
    *records = out;
    return 1;
}

// The count must be the one GetLinks gave, because the blocks are found only by walking the
// records; a smaller count would leave blocks behind. Null records are accepted.
int CDPKPage::FreeLinks(__DPK_LINKINFO* records, int count)
{
    for (int i = 0; records != nullptr && i < count; ++i) {
        if (records[i].data != nullptr && records[i].actionKind >= kDPKActionGoTo &&
            records[i].actionKind <= kDPKActionURI) {
            DeleteActionBlock(records[i].actionKind, records[i].data);
            records[i].data = nullptr;
        }
    }
    delete[] records;
    return 1;
}

IDPKAnnotList* CDPKPage::GetAnnotList()
{
    // The result of Load is ignored on purpose of the order inside it: annotations are read before
    // contents, so a page whose contents are unusable can still give its list.
    if (m_contentLoaded == 0)
        Load();
    // A deleted list still exists as an object until the save has dealt with it, but callers see
    // the page as having none.
    if (m_annotList == nullptr || m_annotList->GetChangeState() == kDPKChangeDeleted)
        return nullptr;
    return m_annotList.get();
}

IDPKAnnotList* CDPKPage::CreateAnnotList()
{
    if (m_annotList == nullptr) {
        CDPKDict* dict = m_dictionary.GetDict();
        if (dict == nullptr)
            return nullptr;
        CDPKValue array;
        CDPKArray::Create(array, m_parser, 0, 0, 0);
        if (!array.IsArray())
            return nullptr;
        // The member, the list and the page dictionary all receive the same array value, so what
        // the list works on is what the dictionary names under Annots.
        m_annots = array;
        m_annotList = std::make_unique<CDPKAnnotList>(OwnerDocument(), m_annots, kDPKChangeNew);
        dict->Set(DPKNames::Annots, m_annots);
        // A page that is itself new keeps that state; turning it into a changed one would make
        // QueueChanges skip giving it an object number.
        if (m_changeState == kDPKChangeNone || m_changeState == kDPKChangeDeleted)
            m_changeState = kDPKChangeChanged;
        return m_annotList.get();
    }
    // A list marked deleted is brought back, not replaced. RemoveAnnotList has emptied it already,
    // and the changed state makes QueueChanges write Annots again.
    if (m_annotList->GetChangeState() == kDPKChangeDeleted) {
        m_annotList->SetChangeState(kDPKChangeChanged);
        m_changeState = kDPKChangeChanged;
    }
    return m_annotList.get();
}

void CDPKPage::RemoveAnnotList()
{
    if (m_annotList == nullptr)
        return;
    static_cast<CDPKAnnotListEditor*>(m_annotList->GetEditor())->RemoveAllAnnots();
    if (m_annotList->GetChangeState() == kDPKChangeNew) {
        // A list made since the open leaves nothing behind: the page goes
        // back to its dictionary as read, without the Annots the list put in.
        if (CDPKDict* dict = m_dictionary.GetDict(); dict != nullptr)
            dict->Remove(DPKNames::Annots);
        m_annotList.reset();
        m_annots.Drop();
        m_changeState = kDPKChangeNone;
        return;
    }
    // A list read from the file stays in memory with this mark, because QueueChanges needs it to
    // take Annots out of the dictionary, and CreateAnnotList can still revive the list.
    m_annotList->SetChangeState(kDPKChangeDeleted);
    if (m_changeState == kDPKChangeNone)
        m_changeState = kDPKChangeChanged;
}

void CDPKPage::QueueChanges()
{
    // The list is committed first, since its result can turn an unchanged page into a changed one.
    // Tested after the return below, changes made only to annotations would be lost.
    if (m_annotList != nullptr && m_annotList->Commit() == 1 && m_changeState == kDPKChangeNone)
        m_changeState = kDPKChangeChanged;
    if (m_changeState == kDPKChangeNone)
        return;
    CDPKDoc* document = OwnerDocument();
    CDPKDict* dict = m_dictionary.GetDict();
    if (document == nullptr || dict == nullptr)
        return;
    auto record = std::make_unique<CDPKNewObject>();
    record->value = m_dictionary;
    // Brings the Annots entry in line with the list's state. A list without changes leaves the
    // entry as it was read.
    const auto updateAnnots = [&] {
        if (m_annotList == nullptr)
            return;
        const int state = m_annotList->GetChangeState();
        if (state == kDPKChangeChanged || state == kDPKChangeNew)
            dict->Set(DPKNames::Annots, m_annotList->Annots());
        else if (state == kDPKChangeDeleted)
            dict->Remove(DPKNames::Annots);
    };
    // A deleted page is only recorded as freed, so its Annots entry needs no update.
    if (m_changeState == kDPKChangeDeleted) {
        record->changeKind = CDPKNewObject::kFreed;
    } else if (m_changeState == kDPKChangeNew) {
        updateAnnots();
        // A new page has to have its object number before it is queued as a new object.
        document->AllocObjectNumber(m_dictionary);
        record->changeKind = CDPKNewObject::kNew;
    } else {
        updateAnnots();
        record->changeKind = CDPKNewObject::kChanged;
    }
    // Ownership of the record passes to the document.
    document->QueueObject(std::move(record));
}

// Hands out the address of the list's own vector, not a copy, so it holds only as long as the list
// does: RemoveAnnotList destroys a list made since the open. The caller should set its pointer to
// null beforehand to notice a page without a list.
void CDPKPage::GetAnnotArray(const std::vector<std::unique_ptr<CDPKAnnotation>>** annotations) const
{
    if (m_annotList != nullptr && annotations != nullptr)
        *annotations = &m_annotList->Annotations();
}

// Where links overlap, the earliest in list order wins. The action is written only on a hit, so
// after a miss the caller's variable holds what it held before.
CDPKAnnotation* CDPKPage::HitTestLink(double x, double y, DPKRect* rectangle, CDPKAction** action)
{
    if (m_annotList == nullptr)
        return nullptr;
    for (const auto& annotation : m_annotList->Annotations()) {
        if (CDPKAnnotation::HitTest(annotation.get(), x, y, rectangle, kDPKAnnotLink)) {
            if (action != nullptr)
                *action = LinkAction(*annotation);
            return annotation.get();
        }
    }
    return nullptr;
}

CDPKGState* CDPKPage::FreshAnnotState(const CDPKGState* pageState)
{
    void* block = CDPKGState::Create();
    // With no page state to take the base matrix from, the result is whatever CopyFrom makes of
    // the block.
    if (block == nullptr || pageState == nullptr)
        return CDPKGState::CopyFrom(block, pageState);
    CDPKGState* state = CDPKGState::Construct(block, pageState->rotation, pageState->pageBox);
    if (state == nullptr)
        return nullptr;
    state->baseMatrix = pageState->baseMatrix;
    // The current matrix starts at the base matrix, which leaves out any transformation the page
    // content had in force at its end.
    state->ctm = pageState->baseMatrix;
    if (CDPKResources* resources = m_interpreter.GetResources(); resources != nullptr) {
        // Both colour spaces are set to DeviceGray through the page's resources; without resources
        // they stay as Construct left them.
        state->fillColorSpace = resources->GetColorSpace("DeviceGray");
        state->strokeColorSpace = resources->GetColorSpace("DeviceGray");
    }
    return state;
}

void CDPKPage::RenderAnnotContent()
{
    if (m_annotList == nullptr || m_renderCache == nullptr)
        return;
    const CDPKGState* pageState = m_interpreter.GetState();
    const auto& annotations = m_annotList->Annotations();
    for (size_t i = 0; i < annotations.size(); ++i) {
        const CDPKAnnotation* annotation = annotations[i].get();
        const CDPKAnnotAppearance* appearance = annotation->ShownAppearance();
        // An annotation without an appearance gets no batch but still uses up its number: if the
        // second of three has none, the batches carry 1 and 3.
        if (appearance == nullptr)
            continue;
        // The batch's value is the annotation's place in the list, from 1,
        // so that a later visibility change finds its batch.
        CDPKResourceUseList* batch = m_renderCache->AddList(kAnnotContentName, CDPKResourceUseList::kKeyAnnotation,
                                                            static_cast<int>(i + 1));
        if (batch == nullptr)
            return;
        // A hidden annotation keeps its batch, so that showing it again is a
        // matter of the flag.
        batch->visible = annotation->IsShown() ? 1 : 0;
        // Each appearance starts from the page's first state, not from what
        // the page content or the appearance before it left.
        CDPKGState* state = FreshAnnotState(pageState);
        if (state != nullptr)
            AddAppearanceClip(*batch, *appearance, *state);
        // Without resources of its own an appearance takes the page's.
        appearance->Draw(m_renderCache.get(), nullptr, state, m_parser, nullptr, m_interpreter.GetResources());
    }
}

void CDPKPage::ApplyAnnotVisibility()
{
    if (m_renderCache == nullptr)
        return;
    // Without a list the count is 0, so every annotation batch still in the cache becomes
    // invisible.
    const size_t count = m_annotList != nullptr ? m_annotList->Annotations().size() : 0;
    for (int i = 0; i < m_renderCache->GetEntryCount(); ++i) {
        CDPKResourceUseList* batch = m_renderCache->GetEntry(i);
        // Batches of other kinds are passed over. A value below 1 names no annotation, and taking
        // 1 from it for an unsigned index would wrap around to a huge number.
        if (batch == nullptr || batch->key != CDPKResourceUseList::kKeyAnnotation || batch->value <= 0)
            continue;
        // A batch whose annotation has left the list is not drawn any more.
        const size_t index = static_cast<size_t>(batch->value) - 1;
        // A batch with value 3 looks at index 2; if the list now holds only two annotations, the
        // index is out of range and the batch is hidden.
        const CDPKAnnotation* annotation = index < count ? m_annotList->Annotations()[index].get() : nullptr;
        batch->visible = annotation != nullptr && annotation->IsShown() ? 1 : 0;
    }
}
