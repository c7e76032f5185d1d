// The host of graphic units' actions and annotations: what a unit does with
// them (freeing, drawing under the annotation's flags, running, joining a
// context, editing Gotos, writing) is done here, beside those types.
#include "Engine/VELM/Interactive/UnitParts.h"

#include <cmath>
#include <new>

#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/Annot.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

// One threshold serves three tests in the function below: an angle in degrees near 0, a zoom near
// 1 and a zoom near 0.
constexpr double kAnnotViewTolerance = 0.0001;
constexpr double kAnnotViewPi = 3.14159265358979323846;

// The matrix that undoes the view's zoom and rotation for an annotation
// fixed against them; false when nothing is to be undone.
bool CompensationFor(IDrawDevice* device, int32_t flag, CFloatMatrix& out)
{
    // As used here, the first two values are the zoom along x and y and the third is the rotation
    // in degrees. Without a device or a record there is nothing to compensate for, and the caller
    // draws with its plain matrix.
    double view[3];
    if (device == nullptr || !device->GetViewRecord(view))
        return false;
    double angle = 0;
    // A rotation of 90 degrees gives 1.5708 radians. Below the tolerance angle stays exactly 0,
    // which the comparison at the end depends on.
    if ((flag & CXEKAnnot::kFlagFixedRotation) != 0 && std::fabs(view[2]) >= kAnnotViewTolerance)
        angle = view[2] * kAnnotViewPi / 180.0;
    double sx = 1;
    double sy = 1;
    if ((flag & CXEKAnnot::kFlagFixedZoom) != 0) {
        // A zoom of 2 gives a factor of 0.5. A zoom close to 1 keeps the factor at exactly 1, and
        // so does one close to 0, whose reciprocal would be huge or infinite.
        if (std::fabs(view[0] - 1) > kAnnotViewTolerance && std::fabs(view[0]) >= kAnnotViewTolerance)
            sx = 1 / view[0];
        if (std::fabs(view[1] - 1) > kAnnotViewTolerance && std::fabs(view[1]) >= kAnnotViewTolerance)
            sy = 1 / view[1];
    }
    // Comparing doubles for equality works here because each value leaves its starting 0 or 1 only
    // when its test above found a real difference.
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
    // The edit works on the companion, not on the actions themselves, so the companion has to
    // exist before edit is called.
    CXEKActionsElement* element = actions->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    return Propagate(edit(*element), location);
}

// A unit's part, made and parented on first request.
template <class Child>
Child* MakeChild(CXEKGraphicUnit& unit)
{
    // A unit frees its parts through the registered host, so the host is put in place before there
    // is a part to free.
    XEKRegisterUnitParts();
    auto* child = new (std::nothrow) Child();
    if (child != nullptr)
        child->SetParent(&unit);
    // The child knows its parent, but the unit's own pointer is not set here. The caller has to
    // store the result or free it, and gets null when the allocation failed.
    return child;
}

class CXEKInteractiveUnitParts final : public IXEKUnitParts {
public:
    void FreeParts(CXEKGraphicUnit& unit) override
    {
        // Each pointer is cleared after its delete, so a second call does nothing and the other
        // methods, which test for null, treat the unit as one without parts.
        delete unit.actions;
        unit.actions = nullptr;
        delete unit.annot;
        unit.annot = nullptr;
    }

    void DrawAnnotated(CXEKGraphicUnit& unit, IDrawDevice* device, const CFloatMatrix& matrix,
                       const CXEKDrawParam* drawParam) override
    {
        if (unit.annot == nullptr) {
            unit.Draw(device, matrix, drawParam);
            return;
        }
        // The order of the tests matters: hidden wins over everything, then the printable flag is
        // checked against the device, and only a unit that will be drawn has its matrix worked
        // out.
        const int32_t flag = unit.annot->GetFlag();
        if ((flag & CXEKAnnot::kFlagHidden) != 0)
            return;
        // A unit without the printable flag is left out only when the device reports a nonzero
        // attach option. With no device, or an option of 0, it is still drawn.
        if ((flag & CXEKAnnot::kFlagPrintable) == 0 && device != nullptr && device->GetAttachOption() != 0)
            return;
        CFloatMatrix compensation;
        // The flags are tested first, so a unit fixed against neither zoom nor rotation does not
        // ask the device for its view.
        if ((flag & (CXEKAnnot::kFlagFixedRotation | CXEKAnnot::kFlagFixedZoom)) != 0 &&
            CompensationFor(device, flag, compensation)) {
            CFloatMatrix compensated;
            // The compensation is the first operand, so it acts in the unit's own coordinates
            // before matrix places the result. At a zoom of 2 the unit is halved first and then
            // placed.
            CFloatMatrix::Concat(compensation, matrix, compensated);
            unit.Draw(device, compensated, drawParam);
            return;
        }
        unit.Draw(device, matrix, drawParam);
    }

    void RegisterActions(CXEKGraphicUnit& unit, void* registration) override
    {
        if (unit.actions != nullptr)
            unit.actions->ForEachOperation(
                [registration](CXEKActionOp* operation) { operation->registration = registration; });
    }

    int RunAction(CXEKGraphicUnit& unit, int event, int argument) override
    {
        if (unit.actions == nullptr || unit.actions->action == nullptr)
            return EngineResult::kFailed;
        // The first action that matches the event and has operations decides, and only its first
        // operation runs. A matching action without operations is passed over: with an empty one
        // followed by one holding two operations, the first of those two runs and its result is
        // returned.
        for (CXEKAction* action : *unit.actions->action)
            if (action != nullptr && action->event == event && action->operations != nullptr &&
                !action->operations->empty())
                return action->operations->front()->Run(argument);
        return EngineResult::kFailed;
    }

    void CollectAnnotText(const CXEKGraphicUnit& unit, std::vector<CWideString>& texts) override
    {
        // An annotation's own parts (a stamp's or an attachment's file).
        if (unit.annot != nullptr)
            unit.annot->CollectPartPaths(texts);
    }

    void JoinContext(CXEKGraphicUnit& unit, CXEKDocContext* context, const XEKPartCopyInfo* copy) override
    {
        // Only companions that already exist join the context. GetElement is used rather than
        // EnsureElement, so joining creates none.
        if (unit.annot != nullptr)
            if (CXEKElement* element = unit.annot->GetElement())
                element->SetContext(context, copy);
        if (unit.actions != nullptr) {
            unit.actions->SetParent(&unit);
            if (CXEKElement* element = unit.actions->GetElement())
                element->SetContext(context, copy);
        }
    }

    int RemapGotos(CXEKGraphicUnit& unit, int32_t first, int32_t offset, double factor) override
    {
        // The lambda captures its arguments by reference, which holds because the edit runs before
        // this call returns. The location code tells a failed remap from a failed removal.
        return EditUnitActions(unit.actions, CXEKGraphicUnitElement::kRemapFailed,
                               [&](CXEKActionsElement& element) { return element.RemapGotos(first, offset, factor); });
    }

    int RemoveGotosInRange(CXEKGraphicUnit& unit, int32_t first, int32_t last) override
    {
        return EditUnitActions(unit.actions, CXEKGraphicUnitElement::kRemoveGotosFailed,
                               [&](CXEKActionsElement& element) { return element.RemoveGotosInRange(first, last); });
    }

    CXEKActions* MakeActions(CXEKGraphicUnit& unit) override { return MakeChild<CXEKActions>(unit); }
    CXEKAnnot* MakeAnnot(CXEKGraphicUnit& unit) override { return MakeChild<CXEKAnnot>(unit); }
    void FreeActions(CXEKActions* actions) override { delete actions; }
    void FreeAnnot(CXEKAnnot* annot) override { delete annot; }

    int WriteParts(const CXEKGraphicUnit& unit, CXMLWriter* writer, int32_t profile, int32_t version) override
    {
        using Element = CXEKGraphicUnitElement;
        // Actions are written before the annotation, and the first failure ends the writing with
        // its code.
        if (const int result = XEKWriteActionsChild(writer, unit.actions, profile, version, Element::kWriteActionsStart,
                                                    Element::kWriteActions, Element::kWriteActionsEnd);
            result != EngineResult::kOk)
            return result;
        if (unit.annot == nullptr)
            return EngineResult::kOk;
        // Writing goes through the companion, which may have to be made now. The unit being const
        // does not prevent this, since that covers its pointer and not the annotation behind it.
        CXEKAnnotElement* element = unit.annot->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if (writer->StartElement(L"Annot") != 0)
            return Element::kWriteAnnotStart;
        // A failure inside the element keeps its own code and gains this location, while a failed
        // start or end tag is reported by its location alone.
        if (const int result = element->Write(writer, profile, version); result != EngineResult::kOk)
            return Propagate(result, Element::kWriteAnnot);
        if (writer->EndElement(L"Annot") != 0)
            return Element::kWriteAnnotEnd;
        return EngineResult::kOk;
    }
};

} // namespace

IXEKUnitParts* XEKInteractiveUnitParts()
{
    // Built on the first call and kept until the program ends, so callers share the pointer and
    // must not delete it.
    static CXEKInteractiveUnitParts parts;
    return &parts;
}

void XEKRegisterUnitParts()
{
    // MakeChild comes here for each part it makes, so repeated calls must change nothing. A host
    // set earlier stays in place.
    if (XEKUnitParts() == nullptr)
        XEKSetUnitParts(XEKInteractiveUnitParts());
}
