// Path construction and painting: the rendering handlers, PaintPath, and
// the recording and graphics-only variants.
//
// The recording variants also collect the path's device-space geometry in
// the segment chain. Their rectangles reach the path object in user space,
// like every other segment: the path's drawing maps all of its points
// through the state's matrix, so device-space corners would be mapped twice.
#include <cmath>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/OperandValues.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Path.h"

namespace {

CDPKPath* AsPath(CDPKResourceObject* object)
{
    return object != nullptr && object->GetKind() == kDPKResourcePath ? static_cast<CDPKPath*>(object) : nullptr;
}

bool EvenOdd(int paint)
{
    return paint == kDPKPaintFillEvenOdd || paint == kDPKPaintFillStrokeEvenOdd ||
           paint == kDPKPaintCloseFillStrokeEvenOdd;
}

} // namespace

void CDPKContentInterpreter::PaintPath(CDPKResourceObject* object)
{
    CDPKPath* path = AsPath(object);
    if (path == nullptr)
        return;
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
        AppendSegment(rule == kDPKClipEvenOdd ? kDPKSegmentEvenOddEnd : kDPKSegmentNonzeroEnd);
        if (m_state != nullptr)
            m_state->IntersectClip(m_segmentHead);
        CDPKResourceObject* slot = path;
        AddPaintedItem(&slot, Snapshot());
    }
    // The graphics list takes the chain here once it is on this branch.
    if (m_current == path)
        m_current = nullptr;
    m_pendingClip = kDPKClipNone;
    m_endPath = false;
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
    if (CDPKPath* path = AsPath(GetCurrentObject(kDPKResourcePath, kObjectGet)))
        path->AddSegment(kDPKSegmentCurve, DPKOperandNumber(operands[0]), DPKOperandNumber(operands[1]),
                         DPKOperandNumber(operands[2]), DPKOperandNumber(operands[3]), DPKOperandNumber(operands[4]),
                         DPKOperandNumber(operands[5]));
}

void CDPKContentInterpreter::Op_v(CDPKValue* operands, int)
{
    if (CDPKPath* path = AsPath(GetCurrentObject(kDPKResourcePath, kObjectGet)))
        path->AddSegment(kDPKSegmentCurveV, DPKOperandNumber(operands[0]), DPKOperandNumber(operands[1]),
                         DPKOperandNumber(operands[2]), DPKOperandNumber(operands[3]));
}

void CDPKContentInterpreter::Op_y(CDPKValue* operands, int)
{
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
    m_endPath = true;
    if (CDPKPath* path = AsPath(GetCurrentObject(kDPKResourcePath, kObjectGet)))
        PaintPath(path);
}

// Recording: the path object as above, and the device-space geometry in the
// segment chain.

void CDPKContentInterpreter::AppendDeviceSegment(int kind, int points, const double* user)
{
    double device[6] = {};
    const DPKMatrix identity;
    const DPKMatrix& m = m_state != nullptr ? *m_state->GetCTM() : identity;
    for (int i = 0; i < points; ++i)
        DPKTransformPoint(user[2 * i], user[2 * i + 1], device[2 * i], device[2 * i + 1], m);
    AppendSegment(kind, device[0], device[1], device[2], device[3], device[4], device[5]);
}

namespace {

void ReadPoints(const CDPKValue* operands, int count, double* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = DPKOperandNumber(operands[i]);
}

} // namespace

void CDPKContentInterpreter::Op_m_Record(CDPKValue* operands, int count)
{
    Op_m(operands, count);
    if (m_current == nullptr || m_current->GetKind() != kDPKResourcePath)
        return;
    double p[2];
    ReadPoints(operands, 2, p);
    AppendDeviceSegment(kDPKSegmentMove, 1, p);
}

void CDPKContentInterpreter::Op_l_Record(CDPKValue* operands, int count)
{
    if (GetCurrentObject(kDPKResourcePath, kObjectGet) == nullptr)
        return;
    Op_l(operands, count);
    double p[2];
    ReadPoints(operands, 2, p);
    AppendDeviceSegment(kDPKSegmentLine, 1, p);
}

void CDPKContentInterpreter::Op_c_Record(CDPKValue* operands, int count)
{
    if (GetCurrentObject(kDPKResourcePath, kObjectGet) == nullptr)
        return;
    Op_c(operands, count);
    double p[6];
    ReadPoints(operands, 6, p);
    AppendDeviceSegment(kDPKSegmentCurve, 3, p);
}

void CDPKContentInterpreter::Op_v_Record(CDPKValue* operands, int count)
{
    if (GetCurrentObject(kDPKResourcePath, kObjectGet) == nullptr)
        return;
    Op_v(operands, count);
    double p[4];
    ReadPoints(operands, 4, p);
    AppendDeviceSegment(kDPKSegmentCurveV, 2, p);
}

void CDPKContentInterpreter::Op_y_Record(CDPKValue* operands, int count)
{
    if (GetCurrentObject(kDPKResourcePath, kObjectGet) == nullptr)
        return;
    Op_y(operands, count);
    double p[4];
    ReadPoints(operands, 4, p);
    AppendDeviceSegment(kDPKSegmentCurveY, 2, p);
}

void CDPKContentInterpreter::Op_h_Record(CDPKValue*, int)
{
    if (GetCurrentObject(kDPKResourcePath, kObjectGet) == nullptr)
        return;
    AppendSegment(kDPKSegmentClose);
}

void CDPKContentInterpreter::Op_re_Record(CDPKValue* operands, int count)
{
    Op_re(operands, count);
    if (m_current == nullptr || m_current->GetKind() != kDPKResourcePath)
        return;
    double p[4];
    ReadPoints(operands, 4, p);
    const DPKMatrix identity;
    const DPKMatrix& m = m_state != nullptr ? *m_state->GetCTM() : identity;
    double sx = 0, angle = 0, skew = 0, sy = 0, e = 0, f = 0;
    DPKDecomposeMatrix(m, sx, angle, skew, sy, e, f);
    if (std::fabs(angle) <= 1e-4 && std::fabs(skew) <= 1e-4) {
        double x = 0, y = 0, w = 0, h = 0;
        DPKTransformPoint(p[0], p[1], x, y, m);
        DPKTransformVector(m, p[2], p[3], w, h);
        AppendSegment(kDPKSegmentRect, x, y, w, h);
        return;
    }
    const double corners[4][2] = {{p[0], p[1]}, {p[0] + p[2], p[1]}, {p[0] + p[2], p[1] + p[3]}, {p[0], p[1] + p[3]}};
    for (int i = 0; i < 4; ++i)
        AppendDeviceSegment(i == 0 ? kDPKSegmentMove : kDPKSegmentLine, 1, corners[i]);
    AppendSegment(kDPKSegmentClose);
}

void CDPKContentInterpreter::Op_n_Record(CDPKValue*, int)
{
    if (CDPKPath* path = AsPath(GetCurrentObject(kDPKResourcePath, kObjectGet)))
        PaintPath(path);
}

void CDPKContentInterpreter::Op_F_f_Record(CDPKValue* o, int n) { Op_F_f(o, n); }
void CDPKContentInterpreter::Op_fStar_Record(CDPKValue* o, int n) { Op_fStar(o, n); }
void CDPKContentInterpreter::Op_B_Record(CDPKValue* o, int n) { Op_B(o, n); }
void CDPKContentInterpreter::Op_BStar_Record(CDPKValue* o, int n) { Op_BStar(o, n); }
void CDPKContentInterpreter::Op_S_Record(CDPKValue* o, int n) { Op_S(o, n); }

void CDPKContentInterpreter::Op_b_Record(CDPKValue* o, int n)
{
    if (GetCurrentObject(kDPKResourcePath, kObjectGet) == nullptr)
        return;
    AppendSegment(kDPKSegmentClose);
    Op_b(o, n);
}

void CDPKContentInterpreter::Op_bStar_Record(CDPKValue* o, int n)
{
    if (GetCurrentObject(kDPKResourcePath, kObjectGet) == nullptr)
        return;
    AppendSegment(kDPKSegmentClose);
    Op_bStar(o, n);
}

void CDPKContentInterpreter::Op_s_Record(CDPKValue* o, int n)
{
    if (GetCurrentObject(kDPKResourcePath, kObjectGet) == nullptr)
        return;
    AppendSegment(kDPKSegmentClose);
    Op_s(o, n);
}

// Graphics only: the path object as in the rendering mode; the device-space
// records go to the graphics list once it is on this branch.
void CDPKContentInterpreter::Op_m_Graphics(CDPKValue* o, int n) { Op_m(o, n); }
void CDPKContentInterpreter::Op_l_Graphics(CDPKValue* o, int n) { Op_l(o, n); }
void CDPKContentInterpreter::Op_c_Graphics(CDPKValue* o, int n) { Op_c(o, n); }
void CDPKContentInterpreter::Op_v_Graphics(CDPKValue* o, int n) { Op_v(o, n); }
void CDPKContentInterpreter::Op_y_Graphics(CDPKValue* o, int n) { Op_y(o, n); }
void CDPKContentInterpreter::Op_h_Graphics(CDPKValue* o, int n) { Op_h(o, n); }
void CDPKContentInterpreter::Op_re_Graphics(CDPKValue* o, int n) { Op_re(o, n); }
void CDPKContentInterpreter::Op_n_Graphics(CDPKValue* o, int n) { Op_n_Record(o, n); }
void CDPKContentInterpreter::Op_F_f_Graphics(CDPKValue* o, int n) { Op_F_f(o, n); }
void CDPKContentInterpreter::Op_fStar_Graphics(CDPKValue* o, int n) { Op_fStar(o, n); }
void CDPKContentInterpreter::Op_B_Graphics(CDPKValue* o, int n) { Op_B(o, n); }
void CDPKContentInterpreter::Op_BStar_Graphics(CDPKValue* o, int n) { Op_BStar(o, n); }
void CDPKContentInterpreter::Op_b_Graphics(CDPKValue* o, int n) { Op_b(o, n); }
void CDPKContentInterpreter::Op_bStar_Graphics(CDPKValue* o, int n) { Op_bStar(o, n); }
void CDPKContentInterpreter::Op_S_Graphics(CDPKValue* o, int n) { Op_S(o, n); }
void CDPKContentInterpreter::Op_s_Graphics(CDPKValue* o, int n) { Op_s(o, n); }
