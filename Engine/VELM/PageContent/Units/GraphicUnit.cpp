/*
 * Implements what graphic units share: default drawing behaviour, lookup of custom objects, and
 * the companion element that edits a unit and writes its common XML. Work on actions and
 * annotations goes through one process-wide host, which has to be registered before either can be
 * created and stay registered while a unit holds one. The unit mostly reads its fields, while the
 * companion changes them through Unit() and marks the change. Writing puts out the attributes
 * first, then actions and annotation, then custom objects.
 */
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"

#include <atomic>
#include <cmath>
#include <cwchar>
#include <memory>
#include <new>

#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Units/CustomObject.h"
#include "Engine/VELM/PageContent/Units/IXEKUnitParts.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

// How close an opacity must be to 0 or 1 to be treated as that value when writing.
constexpr double kGraphicUnitTolerance = 0.0001;
// The profile for which WriteCommonChildren leaves out the custom objects.
constexpr int32_t kGraphicUnitProfileA = 1;

// The name a unit kind has among a segment's components; null for kinds
// that have none.
const wchar_t* ComponentNameOf(int kind)
{
    switch (kind) {
    case kXEKKindText:
        return L"Text";
    case kXEKKindPath:
        return L"Path";
    case kXEKKindImage:
        return L"Image";
    case kXEKKindAudio:
        return L"Audio";
    case kXEKKindVideo:
        return L"Video";
    case kXEKKindTable:
        return L"Table";
    default:
        return nullptr;
    }
}

// The release store and acquire load pair up, so a thread that sees the pointer also sees the host
// as it was set up before registration. The pointer is not owned here.
std::atomic<IXEKUnitParts*> g_unitParts{nullptr};

} // namespace

void XEKSetUnitParts(IXEKUnitParts* parts) { g_unitParts.store(parts, std::memory_order_release); }

IXEKUnitParts* XEKUnitParts() { return g_unitParts.load(std::memory_order_acquire); }

// Actions and annotation are freed by the host, as only forward declarations of their types are
// known here. The host must therefore outlive each unit that has either of them.
CXEKGraphicUnit::~CXEKGraphicUnit()
{
    delete name;
    // Whatever made an action set or annotation registered the host.
    if (actions != nullptr || annot != nullptr)
        XEKUnitParts()->FreeParts(*this);
    XEKDeleteOwnedList(customObject);
}

// A null unit draws nothing. An annotated unit goes to the host, which gets the unit itself and
// decides how it is drawn; other units go straight to their virtual Draw. Calling Draw directly
// would bypass the annotation.
void CXEKGraphicUnit::DrawUnit(CXEKGraphicUnit* unit, IDrawDevice* device, const CFloatMatrix& matrix,
                               const CXEKDrawParam* drawParam)
{
    if (unit == nullptr)
        return;
    if (unit->annot != nullptr)
        XEKUnitParts()->DrawAnnotated(*unit, device, matrix, drawParam);
    else
        unit->Draw(device, matrix, drawParam);
}

void CXEKGraphicUnit::RegisterActions()
{
    if (actions == nullptr)
        return;
    CXEKDocContext* context = GetContext();
    // A unit without a context still reaches the host, with a null registration.
    XEKUnitParts()->RegisterActions(*this, context != nullptr ? context->actionRegistration : nullptr);
}

int CXEKGraphicUnit::RunAction(int event, int argument)
{
    if (actions == nullptr)
        return EngineResult::kFailed;
    return XEKUnitParts()->RunAction(*this, event, argument);
}

void CXEKGraphicUnit::CollectAnnotText(std::vector<CWideString>& texts) const
{
    if (annot != nullptr)
        XEKUnitParts()->CollectAnnotText(*this, texts);
}

// The result is an untyped pointer, so a caller must cast it back to exactly the type returned
// here: CXEKGraphicUnitElement for 122, CXEKGraphicUnit for the resource id. Casting to another
// base or derived type could give a wrong address.
void* CXEKGraphicUnit::QueryInterface(int interfaceId)
{
    if (interfaceId == 122)
        return EnsureUnitElement();
    if (interfaceId == kXEKResourceInterfaceId)
        return this;
    return CXEKIdObject::QueryInterface(interfaceId);
}

// The cast is checked at run time: an element that is not a graphic unit companion gives null.
CXEKGraphicUnitElement* CXEKGraphicUnit::EnsureUnitElement() { return dynamic_cast<CXEKGraphicUnitElement*>(GetElement()); }

// The default reports no extent and leaves the bounds array as it was.
bool CXEKGraphicUnit::ComputeBounds(const CXEKDrawParam*, double*) { return false; }

// Without an override, every point counts as a hit.
bool CXEKGraphicUnit::HitTest(double, double, IDrawDevice*, const CXEKDrawParam*) { return true; }

void CXEKGraphicUnit::ResolveResources(CXEKResourceContainer*) {}

void CXEKGraphicUnit::Draw(IDrawDevice*, const CFloatMatrix&, const CXEKDrawParam*) {}

void CXEKGraphicUnit::SetSegment(int32_t) {}

int CXEKGraphicUnit::RegisterId(CXEKGraphicUnit* unit, CXEKNode* collection)
{
    if (unit == nullptr)
        return EngineResult::kInvalidArgument;
    // The actions get their registration before the unit's ID is registered, and the result
    // reports only the ID step.
    unit->RegisterActions();
    return unit->RegisterId(collection);
}

const wchar_t* CXEKGraphicUnit::GetName() const { return name != nullptr ? name->GetStringOrNull() : nullptr; }

// The shared range check behind the index-based getters. Null means either a bad index or an empty
// slot, so callers test the result instead of the index.
CXEKCustomObject* CXEKGraphicUnit::CustomObjectAt(int index) const
{
    if (customObject == nullptr || index < 0 || index >= static_cast<int>(customObject->size()))
        return nullptr;
    return (*customObject)[static_cast<size_t>(index)];
}

int CXEKGraphicUnit::FindCustomObject(const wchar_t* appName) const { return FindNextCustomObject(appName, -1); }

int CXEKGraphicUnit::FindNextCustomObject(const wchar_t* appName, int index) const
{
    if (appName == nullptr || customObject == nullptr)
        return -1;
    // The search starts after the given index, and a negative index starts it at 0. With matches
    // at 0 and 2, passing -1 gives 0, passing 0 gives 2 and passing 2 gives -1, so feeding each
    // result back in visits the matches in order until -1.
    for (int i = index < 0 ? 0 : index + 1; i < GetCustomObjectCount(); ++i)
        if (const CXEKCustomObject* object = CustomObjectAt(i);
            object != nullptr && std::wcscmp(object->appName.GetString(), appName) == 0)
            return i;
    return -1;
}

int CXEKGraphicUnit::GetCustomObjectCount() const
{
    return customObject != nullptr ? static_cast<int>(customObject->size()) : 0;
}

const wchar_t* CXEKGraphicUnit::GetCustomObjectAppName(int index) const
{
    const CXEKCustomObject* object = CustomObjectAt(index);
    return object != nullptr ? object->appName.GetString() : nullptr;
}

const wchar_t* CXEKGraphicUnit::GetCustomObjectAppVersion(int index) const
{
    const CXEKCustomObject* object = CustomObjectAt(index);
    return object != nullptr ? object->appVersion.GetString() : nullptr;
}

const wchar_t* CXEKGraphicUnit::FindCustomObjectProperty(int index, const wchar_t* type) const
{
    const CXEKCustomObject* object = CustomObjectAt(index);
    const wchar_t* data = nullptr;
    // Null covers a bad index, an empty type and a type that is not found, so a caller can't tell
    // these apart.
    if (type == nullptr || *type == 0 || object == nullptr || object->FindProperty(type, &data) != EngineResult::kOk)
        return nullptr;
    return data;
}

int CXEKGraphicUnit::GetCustomObjectPropertyCount(int index) const
{
    const CXEKCustomObject* object = CustomObjectAt(index);
    return object != nullptr ? object->GetPropertyCount() : 0;
}

int CXEKGraphicUnit::GetCustomObjectProperty(int index, int propertyIndex, const wchar_t** type,
                                             const wchar_t** data) const
{
    const CXEKCustomObject* object = CustomObjectAt(index);
    return object != nullptr ? object->GetProperty(propertyIndex, type, data) : EngineResult::kFailed;
}

// Without a context or security part of its own, the unit counts as a component of any segment.
// Otherwise the current segment comes from the context passed in, where 0 means none and gives
// false, while the component list is looked up in the unit's own context.
bool CXEKGraphicUnit::IsComponentInSegment(CXEKDocContext* context) const
{
    const CXEKDocContext* own = GetContext();
    if (own == nullptr || own->GetSecurityPart() == nullptr)
        return true;
    if (context == nullptr || context->GetCurrentSegment() == 0)
        return false;
    return own->SegmentListsComponent(context->GetCurrentSegment(), ComponentNameOf(GetKind()));
}

int CXEKGraphicUnitElement::WriteContent(CXMLWriter* writer, int32_t profile, int32_t version)
{
    // Attributes come first because XML can't take them once a child element has been written. A
    // failure here skips the children.
    if (const int result = WriteCommonAttributes(writer, profile, version); result != EngineResult::kOk)
        return result;
    return WriteCommonChildren(writer, profile, version);
}

void CXEKGraphicUnitElement::SetName(const wchar_t* value)
{
    CXEKGraphicUnit& unit = Unit();
    // A null or empty name removes the string altogether, so GetName returns null and no Name
    // attribute is written.
    if (value == nullptr || *value == 0) {
        delete unit.name;
        unit.name = nullptr;
    } else if (unit.name != nullptr) {
        *unit.name = value;
    } else {
        unit.name = new (std::nothrow) CWideString(value);
    }
    SetModified();
}

void CXEKGraphicUnitElement::SetInvisible(bool value)
{
    Unit().invisible = value;
    SetModified();
}

void CXEKGraphicUnitElement::SetAlpha(float value)
{
    // The value is stored without clamping. One such as 1.5 stays in the unit but is left out when
    // writing.
    Unit().alpha = value;
    SetModified();
}

int CXEKGraphicUnitElement::SetCustomObjectAppVersion(int index, const wchar_t* version)
{
    CXEKGraphicUnit& unit = Unit();
    // An index past the end, or any non-negative index when there is no list, stops here. The next
    // test handles negative indexes before it touches the list, so the list is never read through
    // a null pointer.
    if (version == nullptr || index >= unit.GetCustomObjectCount())
        return EngineResult::kInvalidArgument;
    if (index < 0 || (*unit.customObject)[static_cast<size_t>(index)] == nullptr)
        return EngineResult::kFailed;
    (*unit.customObject)[static_cast<size_t>(index)]->appVersion = version;
    SetModified();
    return EngineResult::kOk;
}

// Returns the index of the object, or -1 on bad arguments or lack of memory. Name and version
// together identify an object: with "A" version "1" at index 0, adding "A" version "2" appends
// index 1, and adding "A" version "1" again returns 0 without marking a change.
int CXEKGraphicUnitElement::AddCustomObject(const wchar_t* appName, const wchar_t* version)
{
    if (appName == nullptr || *appName == 0 || version == nullptr)
        return -1;
    CXEKGraphicUnit& unit = Unit();
    for (int i = 0; i < unit.GetCustomObjectCount(); ++i) {
        const CXEKCustomObject* object = (*unit.customObject)[static_cast<size_t>(i)];
        if (object != nullptr && std::wcscmp(object->appName.GetString(), appName) == 0 &&
            std::wcscmp(object->appVersion.GetString(), version) == 0)
            return i;
    }
    try {
        // If a later allocation fails, the new list stays behind empty, which GetCustomObjectCount
        // reports as 0 just like a null list.
        if (unit.customObject == nullptr)
            unit.customObject = new std::vector<CXEKCustomObject*>();
        std::unique_ptr<CXEKCustomObject> object(new CXEKCustomObject());
        object->Init(appName, version);
        // Ownership passes to the list only once push_back has succeeded; until then the
        // unique_ptr frees the object if an exception is thrown.
        unit.customObject->push_back(object.get());
        object.release();
    } catch (const std::bad_alloc&) {
        return -1;
    }
    SetModified();
    return unit.GetCustomObjectCount() - 1;
}

// Later objects move down by one, so indexes a caller has kept beyond the removed one no longer
// fit: after removing 0 of three, the former 1 and 2 are 0 and 1.
int CXEKGraphicUnitElement::RemoveCustomObject(int index)
{
    CXEKGraphicUnit& unit = Unit();
    if (unit.customObject == nullptr || index < 0 || index >= unit.GetCustomObjectCount())
        return EngineResult::kFailed;
    // The object itself stays with whoever removed it from the list.
    unit.customObject->erase(unit.customObject->begin() + index);
    SetModified();
    return EngineResult::kOk;
}

int CXEKGraphicUnitElement::SetCustomObjectProperty(int index, const wchar_t* type, const wchar_t* data)
{
    CXEKGraphicUnit& unit = Unit();
    // An empty type is refused here, though SetProperty itself would accept it. Empty data is
    // allowed; only null is refused.
    if (type == nullptr || *type == 0 || data == nullptr || index >= unit.GetCustomObjectCount())
        return EngineResult::kInvalidArgument;
    if (index < 0 || (*unit.customObject)[static_cast<size_t>(index)] == nullptr)
        return EngineResult::kFailed;
    return (*unit.customObject)[static_cast<size_t>(index)]->SetProperty(type, data);
}

int CXEKGraphicUnitElement::RemoveCustomObjectProperty(int index, const wchar_t* type)
{
    CXEKGraphicUnit& unit = Unit();
    if (type == nullptr || *type == 0)
        return EngineResult::kFailed;
    if (index >= unit.GetCustomObjectCount())
        return EngineResult::kInvalidArgument;
    if (index < 0 || (*unit.customObject)[static_cast<size_t>(index)] == nullptr)
        return EngineResult::kFailed;
    // Passes on the object's own codes, which tell a list without properties from one where no
    // type matched.
    return (*unit.customObject)[static_cast<size_t>(index)]->RemoveProperty(type);
}

// Writes straight into the unit's bounds. A unit that does not override ComputeBounds keeps its
// old box, and the result is ignored.
void CXEKGraphicUnitElement::UpdateBounds() { Unit().ComputeBounds(nullptr, Unit().bounds); }

// Has to run while the element's start tag is still open. ID, name, visibility and opacity are
// written in that order, and a failing step returns at once, leaving earlier attributes in the
// output.
int CXEKGraphicUnitElement::WriteCommonAttributes(CXMLWriter* writer, int32_t, int32_t)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKGraphicUnit& unit = Unit();
    if (const int result = WriteId(writer); result != EngineResult::kOk)
        return Propagate(result, kWriteId);
    if (const wchar_t* value = unit.GetName()) {
        if (writer->StartAttribute(L"Name") != 0 || writer->WriteTextW(value, -1, 0) != 0 ||
            writer->EndAttribute() != 0)
            return kWriteName;
    }
    if (unit.invisible) {
        if (writer->StartAttribute(L"Invisible") != 0 || writer->WriteBool(1) != 0 || writer->EndAttribute() != 0)
            return kWriteInvisible;
    }
    // Full opacity is the default; values outside 0..1 other than about 0
    // are not written.
    const double alpha = unit.alpha;
    // An opacity of 0.5 is written, and so is 0 through the first test. 1 and 0.99995 are not, the
    // latter lying within the tolerance of full opacity; neither are -0.5 and 1.5.
    if (std::fabs(alpha) < kGraphicUnitTolerance || (alpha > 0 && alpha < 1 && std::fabs(alpha - 1) > kGraphicUnitTolerance)) {
        if (writer->StartAttribute(L"Alpha") != 0 || writer->WriteReal(alpha) != 0 || writer->EndAttribute() != 0)
            return kWriteAlpha;
    }
    return EngineResult::kOk;
}

int CXEKGraphicUnitElement::WriteCommonChildren(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKGraphicUnit& unit = Unit();
    if (const int result = WriteActionsAndAnnot(writer, profile, version); result != EngineResult::kOk)
        return result;
    // Custom objects go out only for versions above kXEKFormat10 and outside the one excluded
    // profile; in other cases they are dropped silently and the call still succeeds.
    if (version > kXEKFormat10 && profile != kGraphicUnitProfileA && unit.customObject != nullptr) {
        for (CXEKCustomObject* object : *unit.customObject) {
            if (writer->StartElement(L"CustomObject") != 0)
                return kWriteCustomStart;
            // An object without properties makes Write return an error code, which ends the whole
            // call after its start tag has been written.
            if (const int result = object->Write(writer); result != EngineResult::kOk)
                return Propagate(result, kWriteCustom);
            if (writer->EndElement(L"CustomObject") != 0)
                return kWriteCustomEnd;
        }
    }
    return EngineResult::kOk;
}

void CXEKGraphicUnitElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKGraphicUnit& unit = Unit();
    // The parts join while the unit's own companion has not yet passed through the base
    // SetContext, so the host must not count on the unit already being in the new context.
    if (unit.annot != nullptr || unit.actions != nullptr)
        XEKUnitParts()->JoinContext(unit, context, copy);
    CXEKIdObjectElement::SetContext(context, copy);
}

int CXEKGraphicUnitElement::RemapGotos(int32_t first, int32_t offset, double factor)
{
    CXEKGraphicUnit& unit = Unit();
    // Checking actions first means that a unit without them succeeds without needing a registered
    // host.
    return unit.actions != nullptr ? XEKUnitParts()->RemapGotos(unit, first, offset, factor) : EngineResult::kOk;
}

int CXEKGraphicUnitElement::RemoveGotosInRange(int32_t first, int32_t last)
{
    CXEKGraphicUnit& unit = Unit();
    return unit.actions != nullptr ? XEKUnitParts()->RemoveGotosInRange(unit, first, last) : EngineResult::kOk;
}

// Creation may happen before any host is registered, so the host is tested for null here, unlike
// in code that finds actions already present. Only a newly made set marks the unit modified; null
// means nothing was made.
CXEKActions* CXEKGraphicUnitElement::GetOrCreateActions()
{
    CXEKGraphicUnit& unit = Unit();
    if (unit.actions == nullptr) {
        IXEKUnitParts* parts = XEKUnitParts();
        unit.actions = parts != nullptr ? parts->MakeActions(unit) : nullptr;
        if (unit.actions == nullptr)
            return nullptr;
        SetModified();
    }
    return unit.actions;
}

void CXEKGraphicUnitElement::RemoveActions()
{
    CXEKGraphicUnit& unit = Unit();
    if (unit.actions == nullptr)
        return;
    XEKUnitParts()->FreeActions(unit.actions);
    // Clearing the pointer keeps the destructor from passing the freed set to the host and makes a
    // second call do nothing.
    unit.actions = nullptr;
    SetModified();
}

// Follows the same steps as GetOrCreateActions: an existing annotation comes back unchanged, and
// null means there is no host or it made none.
CXEKAnnot* CXEKGraphicUnitElement::GetOrCreateAnnot()
{
    CXEKGraphicUnit& unit = Unit();
    if (unit.annot == nullptr) {
        IXEKUnitParts* parts = XEKUnitParts();
        unit.annot = parts != nullptr ? parts->MakeAnnot(unit) : nullptr;
        if (unit.annot == nullptr)
            return nullptr;
        SetModified();
    }
    return unit.annot;
}

void CXEKGraphicUnitElement::RemoveAnnot()
{
    CXEKGraphicUnit& unit = Unit();
    if (unit.annot == nullptr)
        return;
    XEKUnitParts()->FreeAnnot(unit.annot);
    // Cleared so that drawing goes back to the plain Draw path and the destructor does not see a
    // freed annotation.
    unit.annot = nullptr;
    SetModified();
}

int CXEKGraphicUnitElement::WriteActionsAndAnnot(CXMLWriter* writer, int32_t profile, int32_t version)
{
    const CXEKGraphicUnit& unit = Unit();
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    // Leaving early lets plain units be written when no host is registered. With either part
    // present, one host call writes whatever there is.
    if (unit.actions == nullptr && unit.annot == nullptr)
        return EngineResult::kOk;
    return XEKUnitParts()->WriteParts(unit, writer, profile, version);
}
