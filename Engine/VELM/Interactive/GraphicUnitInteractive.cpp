// The members of a graphic unit and of its companion that reach the unit's
// actions and annotation. A unit holds both, but they are interactive
// objects made and drawn above page content; the members are defined here,
// beside those types, so that page content includes nothing above it.
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"

#include <cmath>
#include <new>

#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/Annot.h"
#include "Engine/VELM/PageContent/Units/CustomObject.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

// Draws a unit under its annotation's flags, runs and registers its actions, and edits or writes
// both children through their companions. The unit owns the actions and annotation as plain
// pointers that may be null, so the members here test for null before using them. Drawing reads
// the annotation's flags first and may skip the unit or adjust its matrix. Edits go from the
// unit's companion to the actions' companion, and failures come back marked with a location code.
// Creating or removing a child marks the unit's companion as modified.
constexpr double kAnnotViewTolerance = 0.0001;
constexpr double kAnnotViewPi = 3.14159265358979323846;

// The matrix that undoes the view's zoom and rotation for an annotation
// fixed against them; false when nothing is to be undone.
bool CompensationFor(IDrawDevice* device, int32_t flag, CFloatMatrix& out)
{
    double view[3];
    if (device == nullptr || !device->GetViewRecord(view))
        return false;
    double angle = 0;
    // The view's third value is in degrees, so 90 becomes about 1.5708 radians. An angle under the
    // tolerance counts as no rotation.
    if ((flag & CXEKAnnot::kFlagFixedRotation) != 0 && std::fabs(view[2]) >= kAnnotViewTolerance)
        angle = view[2] * kAnnotViewPi / 180.0;
    double sx = 1;
    double sy = 1;
    if ((flag & CXEKAnnot::kFlagFixedZoom) != 0) {
        // A zoom of 2 gives a scale of 0.5. A zoom close to 1 leaves the scale at exactly 1, and
        // one close to 0 does too, which avoids dividing by almost nothing.
        if (std::fabs(view[0] - 1) > kAnnotViewTolerance && std::fabs(view[0]) >= kAnnotViewTolerance)
            sx = 1 / view[0];
        if (std::fabs(view[1] - 1) > kAnnotViewTolerance && std::fabs(view[1]) >= kAnnotViewTolerance)
            sy = 1 / view[1];
    }
    // Exact comparison works here because each value keeps its starting literal unless a branch
    // above replaced it.
    if (angle == 0 && sx == 1 && sy == 1)
        return false;
    CFloatMatrix::Compose(sx, sy, 0, angle, 0, 0, out);
    return true;
}

// An edit of the unit's Actions through their companion: nothing to do
// without Actions, 8 when the companion cannot be made, else the edit's code
// placed at the location.
template <class Edit>
int EditUnitActions(CXEKActions* actions, int location, Edit edit)
{
    if (actions == nullptr)
        return EngineResult::kOk;
    CXEKActionsElement* element = actions->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    return Propagate(edit(*element), location);
}

} // namespace

// The unit owns these children, so a pointer taken from it must not be used after this point.
CXEKGraphicUnit::~CXEKGraphicUnit()
{
    delete name;
    delete actions;
    delete annot;
    XEKDeleteOwnedList(customObject);
}

void CXEKGraphicUnit::DrawUnit(CXEKGraphicUnit* unit, IDrawDevice* device, const CFloatMatrix& matrix,
                               const CXEKDrawParam* drawParam)
{
    if (unit == nullptr)
        return;
    if (const CXEKAnnot* annot = unit->annot) {
        const int32_t flag = annot->GetFlag();
        if ((flag & CXEKAnnot::kFlagHidden) != 0)
            return;
        // A non-zero attach option drops units not flagged printable. With a null device the test
        // is passed over and the unit is still drawn.
        if ((flag & CXEKAnnot::kFlagPrintable) == 0 && device != nullptr && device->GetAttachOption() != 0)
            return;
        CFloatMatrix compensation;
        if ((flag & (CXEKAnnot::kFlagFixedRotation | CXEKAnnot::kFlagFixedZoom)) != 0 &&
            CompensationFor(device, flag, compensation)) {
            CFloatMatrix compensated;
            // Matrix products depend on order: the compensation is the first operand and the
            // caller's matrix the second.
            CFloatMatrix::Concat(compensation, matrix, compensated);
            unit->Draw(device, compensated, drawParam);
            return;
        }
    }
    unit->Draw(device, matrix, drawParam);
}

// Each operation gets the context's registration pointer, or null when the unit has no context,
// which overwrites whatever it held before. Operations added afterwards are not covered until this
// runs again.
void CXEKGraphicUnit::RegisterActions()
{
    if (actions == nullptr)
        return;
    CXEKDocContext* context = GetContext();
    void* registration = context != nullptr ? context->actionRegistration : nullptr;
    actions->ForEachOperation([registration](CXEKActionOp* operation) { operation->registration = registration; });
}

int CXEKGraphicUnit::RunAction(int event, int argument)
{
    if (actions == nullptr || actions->action == nullptr)
        return EngineResult::kFailed;
    // The first action that matches the event and has operations decides the result, and only its
    // front operation runs. If two actions share the event and the first has no operations, the
    // second one is used.
    for (CXEKAction* action : *actions->action)
        if (action != nullptr && action->event == event && action->operations != nullptr &&
            !action->operations->empty())
            return action->operations->front()->Run(argument);
    return EngineResult::kFailed;
}

void CXEKGraphicUnit::CollectAnnotText(std::vector<CWideString>& texts) const
{
    // An annotation's own parts (a stamp's or an attachment's file).
    if (annot != nullptr)
        annot->CollectPartPaths(texts);
}

// Passes the context to the children's companions before the base class takes it. GetElement is
// used rather than EnsureElement, so a child without a companion is passed over and none is made
// for it here.
void CXEKGraphicUnitElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKGraphicUnit& unit = Unit();
    if (unit.annot != nullptr)
        if (CXEKElement* element = unit.annot->GetElement())
            element->SetContext(context, copy);
    if (unit.actions != nullptr) {
        unit.actions->SetParent(&unit);
        if (CXEKElement* element = unit.actions->GetElement())
            element->SetContext(context, copy);
    }
    CXEKIdObjectElement::SetContext(context, copy);
}

// The lambda may capture the arguments by reference because the edit runs before this call
// returns. A unit without actions reports success.
int CXEKGraphicUnitElement::RemapGotos(int32_t first, int32_t offset, double factor)
{
    return EditUnitActions(Unit().actions, kRemapFailed,
                           [&](CXEKActionsElement& element) { return element.RemapGotos(first, offset, factor); });
}

int CXEKGraphicUnitElement::RemoveGotosInRange(int32_t first, int32_t last)
{
    return EditUnitActions(Unit().actions, kRemoveGotosFailed,
                           [&](CXEKActionsElement& element) { return element.RemoveGotosInRange(first, last); });
}

namespace {

// The unit's optional child in slot, made and parented on first request.
template <class Child>
Child* GetOrCreateChild(CXEKGraphicUnitElement& element, CXEKGraphicUnit& unit, Child*& slot)
{
    // The slot is a reference to the unit's own field, so the new child is stored there directly.
    // If allocation fails the field stays null and a later call can try again; an existing child
    // is returned without marking anything modified.
    if (slot == nullptr) {
        slot = new (std::nothrow) Child();
        if (slot == nullptr)
            return nullptr;
        slot->SetParent(&unit);
        element.SetModified();
    }
    return slot;
}

template <class Child>
void RemoveChild(CXEKGraphicUnitElement& element, Child*& slot)
{
    if (slot == nullptr)
        return;
    delete slot;
    // Clearing the field keeps the unit's destructor from deleting the child twice and lets the
    // next request make a fresh one.
    slot = nullptr;
    element.SetModified();
}

} // namespace

// The returned object still belongs to the unit; callers must not delete it, and it is gone after
// RemoveActions.
CXEKActions* CXEKGraphicUnitElement::GetOrCreateActions() { return GetOrCreateChild(*this, Unit(), Unit().actions); }

void CXEKGraphicUnitElement::RemoveActions() { RemoveChild(*this, Unit().actions); }

CXEKAnnot* CXEKGraphicUnitElement::GetOrCreateAnnot() { return GetOrCreateChild(*this, Unit(), Unit().annot); }

void CXEKGraphicUnitElement::RemoveAnnot() { RemoveChild(*this, Unit().annot); }

// Writes the actions first and the annotation after them, stopping at the first failure. An error
// inside the Annot element returns without closing it, so the output is incomplete whenever the
// result is not kOk.
int CXEKGraphicUnitElement::WriteActionsAndAnnot(CXMLWriter* writer, int32_t profile, int32_t version)
{
    const CXEKGraphicUnit& unit = Unit();
    if (const int result = XEKWriteActionsChild(writer, unit.actions, profile, version, kWriteActionsStart,
                                                kWriteActions, kWriteActionsEnd);
        result != EngineResult::kOk)
        return result;
    if (unit.annot != nullptr) {
        // Writing goes through the companion, so one is requested even for an annotation that has
        // not needed it yet.
        CXEKAnnotElement* element = unit.annot->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if (writer->StartElement(L"Annot") != 0)
            return kWriteAnnotStart;
        if (const int result = element->Write(writer, profile, version); result != EngineResult::kOk)
            return Propagate(result, kWriteAnnot);
        if (writer->EndElement(L"Annot") != 0)
            return kWriteAnnotEnd;
    }
    return EngineResult::kOk;
}
