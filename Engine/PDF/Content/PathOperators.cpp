// Path construction and painting: the rendering handlers and PaintPath (the
// recording and graphics-only variants are in RecordOperators.cpp).
#include <cmath>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/OperandValues.h"
#include "Engine/PDF/Graphics/ClipState.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Graphics/GraphicsList.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Path.h"

namespace {

// Collects a path from the content stream's path operators and, at the painting operator, turns it
// into a painted item, a clip and a graphics-list entry. The construction handlers append segments
// to the current path object in the operands' own user-space coordinates. The painting handlers go
// through PaintWith, which stores the paint mode on the path and calls PaintPath; n calls
// PaintPath directly. PaintPath uses up the pending clip rule, the segment chain and the end-path
// flag and resets them, so none of them reaches the next path.
CDPKPath* AsPath(CDPKResourceObject* object)
{
    return object != nullptr && object->GetKind() == kDPKResourcePath ? static_cast<CDPKPath*>(object) : nullptr;
}

// Strokes and every other mode not listed here count as nonzero.
bool EvenOdd(int paint)
{
    return paint == kDPKPaintFillEvenOdd || paint == kDPKPaintFillStrokeEvenOdd ||
           paint == kDPKPaintCloseFillStrokeEvenOdd;
}

} // namespace

// A pending clip puts the path in the painted-item list even if it paints nothing; without one,
// only a path with a paint mode gets there.
void CDPKContentInterpreter::PaintPath(CDPKResourceObject* object)
{
    CDPKPath* path = AsPath(object);
    if (path == nullptr)
        return;
    // Keeps the path alive to the end of the function, across the calls that hand it on and the
    // clearing of m_current.
    path->AddRef();
    const int rule = m_pendingClip;
    if (rule == kDPKClipNone) {
        if (path->paintOp != kDPKPaintNone) {
            CDPKResourceObject* slot = path;
            AddPaintedItem(&slot, Snapshot());
            AppendSegment(EvenOdd(path->paintOp) ? kDPKSegmentEvenOddEnd : kDPKSegmentNonzeroEnd);
        }
    } else {
        if (path->paintOp == kDPKPaintNone)
            path->paintOp = 9;
        path->clipOp = rule;
        // The end segment follows the clip's rule here, not the paint mode's: W* and then f ends
        // the chain even-odd although the fill is nonzero. It must be in the chain before
        // IntersectClip gets it.
        AppendSegment(rule == kDPKClipEvenOdd ? kDPKSegmentEvenOddEnd : kDPKSegmentNonzeroEnd);
        if (m_state != nullptr)
            m_state->IntersectClip(m_segmentHead);
        CDPKResourceObject* slot = path;
        AddPaintedItem(&slot, Snapshot());
    }
    // A path ended by n of the rendering table is no painted path.
    if (m_graphicsList != nullptr && !m_endPath) {
        // Has to come before FreeSegmentChain below, which drops the chain.
        m_graphicsList->AddSubpath(m_segmentHead);
        // Looked up after the clip branch above, so a clip made by this very path is already taken
        // into account.
        const DPKSegmentNode* clip =
            m_state != nullptr && m_state->clipState != nullptr ? m_state->clipState->GetClipPath() : nullptr;
        m_graphicsList->SetLastValue(reinterpret_cast<uintptr_t>(clip));
    }
    if (m_current == path)
        m_current = nullptr;
    m_pendingClip = kDPKClipNone;
    m_endPath = false;
    // The text object that was set aside becomes current again once the path is gone.
    if (m_current == nullptr) {
        m_current = m_setAsideText;
        m_setAsideText = nullptr;
    }
    FreeSegmentChain();
    // The painted-item list holds the path now, or nothing does.
    path->Release();
}

void CDPKContentInterpreter::Op_m(CDPKValue* operands, int)
{
    // m and re may create the path; the other construction operators only ask for an existing one
    // and do nothing without it.
    if (CDPKPath* path = AsPath(GetCurrentObject(kDPKResourcePath, kObjectGetOrCreate)))
        path->AddSegment(kDPKSegmentMove, DPKOperandNumber(operands[0]), DPKOperandNumber(operands[1]));
}

void CDPKContentInterpreter::Op_l(CDPKValue* operands, int)
{
    if (CDPKPath* path = AsPath(GetCurrentObject(kDPKResourcePath, kObjectGet)))
        path->AddSegment(kDPKSegmentLine, DPKOperandNumber(operands[0]), DPKOperandNumber(operands[1]));
}

void CDPKContentInterpreter::Op_c(CDPKValue* operands, int)
{
    // Reads six operands without looking at the count, so the caller must supply that many.
    if (CDPKPath* path = AsPath(GetCurrentObject(kDPKResourcePath, kObjectGet)))
        path->AddSegment(kDPKSegmentCurve, DPKOperandNumber(operands[0]), DPKOperandNumber(operands[1]),
                         DPKOperandNumber(operands[2]), DPKOperandNumber(operands[3]), DPKOperandNumber(operands[4]),
                         DPKOperandNumber(operands[5]));
}

void CDPKContentInterpreter::Op_v(CDPKValue* operands, int)
{
    // Two points are stated, the second control point and the end; the current point serves as the
    // first control point.
    if (CDPKPath* path = AsPath(GetCurrentObject(kDPKResourcePath, kObjectGet)))
        path->AddSegment(kDPKSegmentCurveV, DPKOperandNumber(operands[0]), DPKOperandNumber(operands[1]),
                         DPKOperandNumber(operands[2]), DPKOperandNumber(operands[3]));
}

void CDPKContentInterpreter::Op_y(CDPKValue* operands, int)
{
    // Here the first control point and the end are stated, and the end doubles as the second
    // control point.
    if (CDPKPath* path = AsPath(GetCurrentObject(kDPKResourcePath, kObjectGet)))
        path->AddSegment(kDPKSegmentCurveY, DPKOperandNumber(operands[0]), DPKOperandNumber(operands[1]),
                         DPKOperandNumber(operands[2]), DPKOperandNumber(operands[3]));
}

void CDPKContentInterpreter::Op_h(CDPKValue*, int)
{
    if (CDPKPath* path = AsPath(GetCurrentObject(kDPKResourcePath, kObjectGet)))
        path->AddSegment(kDPKSegmentClose);
}

void CDPKContentInterpreter::Op_re(CDPKValue* operands, int)
{
    CDPKPath* path = AsPath(GetCurrentObject(kDPKResourcePath, kObjectGetOrCreate));
    if (path == nullptr)
        return;
    const double x = DPKOperandNumber(operands[0]);
    const double y = DPKOperandNumber(operands[1]);
    const double w = DPKOperandNumber(operands[2]);
    const double h = DPKOperandNumber(operands[3]);
    // Operands 10 20 30 40 give (10,20), (40,20), (40,60), (10,60) and back to (10,20). A negative
    // width or height only reverses the direction of travel.
    path->AddSegment(kDPKSegmentMove, x, y);
    path->AddSegment(kDPKSegmentLine, x + w, y);
    path->AddSegment(kDPKSegmentLine, x + w, y + h);
    path->AddSegment(kDPKSegmentLine, x, y + h);
    path->AddSegment(kDPKSegmentLine, x, y);
    path->AddSegment(kDPKSegmentClose);
}

void CDPKContentInterpreter::PaintWith(int paintMode, bool close)
{
    CDPKPath* path = AsPath(GetCurrentObject(kDPKResourcePath, kObjectGet));
    if (path == nullptr)
        return;
    if (close)
        path->AddSegment(kDPKSegmentClose);
    // PaintPath chooses by this mode, so it is set first.
    path->paintOp = paintMode;
    PaintPath(path);
}

void CDPKContentInterpreter::Op_S(CDPKValue*, int) { PaintWith(kDPKPaintStroke, false); }
void CDPKContentInterpreter::Op_s(CDPKValue*, int) { PaintWith(kDPKPaintCloseStroke, true); }
void CDPKContentInterpreter::Op_F_f(CDPKValue*, int) { PaintWith(kDPKPaintFill, false); }
void CDPKContentInterpreter::Op_fStar(CDPKValue*, int) { PaintWith(kDPKPaintFillEvenOdd, false); }
void CDPKContentInterpreter::Op_B(CDPKValue*, int) { PaintWith(kDPKPaintFillStroke, false); }
void CDPKContentInterpreter::Op_BStar(CDPKValue*, int) { PaintWith(kDPKPaintFillStrokeEvenOdd, false); }
void CDPKContentInterpreter::Op_b(CDPKValue*, int) { PaintWith(kDPKPaintCloseFillStroke, false); }
void CDPKContentInterpreter::Op_bStar(CDPKValue*, int) { PaintWith(kDPKPaintCloseFillStrokeEvenOdd, false); }

void CDPKContentInterpreter::Op_n(CDPKValue*, int)
{
    // Keeps the path out of the graphics list; PaintPath still applies a pending clip and then
    // clears the flag.
    m_endPath = true;
    if (CDPKPath* path = AsPath(GetCurrentObject(kDPKResourcePath, kObjectGet)))
        PaintPath(path);
}
