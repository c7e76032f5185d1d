// The path and painting handlers of the recording and graphics-only runs,
// and the recording Do and sh. Each builds and paints the path object as the
// rendering handler does; in addition the recording handlers collect the
// path's device-space geometry in the segment chain and give every painted
// path its paint style (and the display list a path item), and the
// graphics-only handlers append one device-space record per operator to the
// graphics list.
//
// The recording rectangles reach the path object in user space, like every
// other segment: the path's drawing maps all of its points through the
// state's matrix, so device-space corners would be mapped twice.
#include <cmath>
#include <new>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Content/OperandValues.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/Form.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Graphics/GraphicsList.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Path.h"
#include "Engine/PDF/Graphics/Shading.h"
#include "Engine/PDF/Graphics/TilingPattern.h"
#include "Engine/PDF/Resource/Resources.h"

namespace {

// Runs each path operator twice over: once through a rendering handler that extends the path
// object, and once as geometry mapped through the CTM in force at that operator.
// CollectPathOperator does this for moves, lines and curves, and its last argument chooses between
// the segment chain and graphics records. When painting, PaintWith must run before the styles or
// paint records are added, because PaintPath is what hands the chain to the graphics list. Forms
// and tiling pattern cells are recorded into display lists of their own, which are then attached
// to an item of the current list.
void ReadPoints(const CDPKValue* operands, int count, double* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = DPKOperandNumber(operands[i]);
}

// A missing space counts as no pattern, so such a side still goes to DPKPackColorInt.
bool IsPatternSide(const CDPKColorSpace* space) { return space != nullptr && space->GetFamily() == kDPKFamilyPattern; }

// The fill-and-stroke modes appear both here and in RecordStrokes, so one operator can yield a
// fill and a stroke.
bool RecordFills(int paint)
{
    return paint == kDPKPaintFill || paint == kDPKPaintFillEvenOdd || paint == kDPKPaintFillStroke ||
           paint == kDPKPaintFillStrokeEvenOdd || paint == kDPKPaintCloseFillStroke ||
           paint == kDPKPaintCloseFillStrokeEvenOdd;
}

bool RecordStrokes(int paint)
{
    return paint == kDPKPaintStroke || paint == kDPKPaintCloseStroke || paint == kDPKPaintFillStroke ||
           paint == kDPKPaintFillStrokeEvenOdd || paint == kDPKPaintCloseFillStroke ||
           paint == kDPKPaintCloseFillStrokeEvenOdd;
}

// Must agree with EvenOdd of the rendering handlers: that one picks the end segment of the chain,
// this one the rule stated in the style or paint record.
bool RecordEvenOdd(int paint)
{
    return paint == kDPKPaintFillEvenOdd || paint == kDPKPaintFillStrokeEvenOdd ||
           paint == kDPKPaintCloseFillStrokeEvenOdd;
}

// The first three dash values as stated, -1 for each the array lacks.
void StatedDash(const CDPKGState& state, double* out)
{
    // An array of 3 and 2 gives 3, 2, -1; of a longer array only the first three values are kept.
    for (int i = 0; i < 3; ++i)
        out[i] = state.dashArray != nullptr && i < state.dashCount ? state.dashArray[i] : -1;
}

} // namespace

// Takes points as x, y pairs in user space, three at the most, since the buffer has six slots.
// Slots past the stated points stay 0: a line fills the first two and passes four zeros.
void CDPKContentInterpreter::AppendDeviceSegment(int kind, int points, const double* user)
{
    double device[6] = {};
    const DPKMatrix identity;
    // Without a graphics state the default-constructed matrix stands in, so callers need no check
    // of their own.
    const DPKMatrix& m = m_state != nullptr ? *m_state->GetCTM() : identity;
    for (int i = 0; i < points; ++i)
        DPKTransformPoint(user[2 * i], user[2 * i + 1], device[2 * i], device[2 * i + 1], m);
    AppendSegment(kind, device[0], device[1], device[2], device[3], device[4], device[5]);
}

// The kind must suit the last argument: a kDPKSegment value for the chain, a kDPKGraphics value
// for the graphics list. The count goes to the handler unchanged, while points says how many
// operand pairs are read again here.
void CDPKContentInterpreter::CollectPathOperator(DPKOperatorHandler build, CDPKValue* operands, int count, int points,
                                                 int kind, bool graphics)
{
    // m starts the path it extends; the other operators need one.
    const bool starts = build == &CDPKContentInterpreter::Op_m;
    // Tested before the handler runs, so a line or curve without a path leaves no geometry behind
    // either.
    if (!starts && GetCurrentObject(kDPKResourcePath, kObjectGet) == nullptr)
        return;
    (this->*build)(operands, count);
    // Creating the path can fail; then the move is not collected, and chain and path object stay
    // in step.
    if (starts && GetCurrentObject(kDPKResourcePath, kObjectGet) == nullptr)
        return;
    // Room for three points, the most an operator states (c).
    double p[6];
    ReadPoints(operands, 2 * points, p);
    if (graphics)
        AddGraphicsRecord(kind, points, p);
    else
        AppendDeviceSegment(kind, points, p);
}

// Recording path operators.

void CDPKContentInterpreter::Op_m_Record(CDPKValue* operands, int count)
{
    CollectPathOperator(&CDPKContentInterpreter::Op_m, operands, count, 1, kDPKSegmentMove, false);
}

void CDPKContentInterpreter::Op_l_Record(CDPKValue* operands, int count)
{
    CollectPathOperator(&CDPKContentInterpreter::Op_l, operands, count, 1, kDPKSegmentLine, false);
}

void CDPKContentInterpreter::Op_c_Record(CDPKValue* operands, int count)
{
    // Two control points and the end point, so six operands are read.
    CollectPathOperator(&CDPKContentInterpreter::Op_c, operands, count, 3, kDPKSegmentCurve, false);
}

void CDPKContentInterpreter::Op_v_Record(CDPKValue* operands, int count)
{
    // The curve keeps its short form: the kind tells the reader of the chain that only two points
    // are stated.
    CollectPathOperator(&CDPKContentInterpreter::Op_v, operands, count, 2, kDPKSegmentCurveV, false);
}

void CDPKContentInterpreter::Op_y_Record(CDPKValue* operands, int count)
{
    CollectPathOperator(&CDPKContentInterpreter::Op_y, operands, count, 2, kDPKSegmentCurveY, false);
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
    // Op_re leaves no path when it could not create one; the rectangle is then not collected.
    if (m_current == nullptr || m_current->GetKind() != kDPKResourcePath)
        return;
    double p[4];
    ReadPoints(operands, 4, p);
    const DPKMatrix identity;
    const DPKMatrix& m = m_state != nullptr ? *m_state->GetCTM() : identity;
    double sx = 0, angle = 0, skew = 0, sy = 0, e = 0, f = 0;
    DPKDecomposeMatrix(m, sx, angle, skew, sy, e, f);
    // Without rotation or skew the rectangle keeps its sides along the device axes, so an origin
    // and a size describe it fully. The tolerance lets rounding noise in the matrix pass.
    if (std::fabs(angle) <= 1e-4 && std::fabs(skew) <= 1e-4) {
        double x = 0, y = 0, w = 0, h = 0;
        DPKTransformPoint(p[0], p[1], x, y, m);
        // The size is mapped as a vector, so the translation does not enter. With a scale of 2 and
        // a translation of 5, operands 10 20 30 40 give origin (25,45) and size 60 by 80. A
        // negative size is passed on with its sign.
        DPKTransformVector(m, p[2], p[3], w, h);
        AppendSegment(kDPKSegmentRect, x, y, w, h);
        return;
    }
    // A turned or skewed rectangle cannot be stated as origin and size, so its corners are worked
    // out in user space and mapped one by one.
    const double corners[4][2] = {{p[0], p[1]}, {p[0] + p[2], p[1]}, {p[0] + p[2], p[1] + p[3]}, {p[0], p[1] + p[3]}};
    for (int i = 0; i < 4; ++i)
        AppendDeviceSegment(i == 0 ? kDPKSegmentMove : kDPKSegmentLine, 1, corners[i]);
    // The close draws the fourth side; unlike Op_re, no line back to the first corner is added.
    AppendSegment(kDPKSegmentClose);
}

void CDPKContentInterpreter::Op_n_Record(CDPKValue*, int)
{
    // The end-path flag stays clear, so the graphics list gets the path.
    if (CDPKResourceObject* path = GetCurrentObject(kDPKResourcePath, kObjectGet))
        PaintPath(path);
}

// Recording painting operators: the rendering painting, then the paint style
// of each group painted, then the display list's path item.
void CDPKContentInterpreter::PaintRecorded(int paintMode, bool close)
{
    // Without a path nothing is painted, and no style may be copied, as it would not belong to
    // this operator.
    if (GetCurrentObject(kDPKResourcePath, kObjectGet) == nullptr)
        return;
    // Closes the collected chain. This has to happen before PaintWith, since PaintPath hands the
    // chain on and then frees it.
    if (paintMode == kDPKPaintCloseStroke || paintMode == kDPKPaintCloseFillStroke ||
        paintMode == kDPKPaintCloseFillStrokeEvenOdd)
        AppendSegment(kDPKSegmentClose);
    PaintWith(paintMode, close);
    // The painting above is complete without these two; only the style and the display-list item
    // depend on them.
    if (m_graphicsList == nullptr || m_state == nullptr)
        return;
    const CDPKGState& state = *m_state;
    // The device length of one user unit, by which line width and dashes are brought to the scale
    // of the collected geometry.
    const double scale = DPKScaleLength(state.ctm, 1.0);
    int patternFlags = 0;
    if (RecordFills(paintMode)) {
        DPKGraphicsPath fill;
        fill.styleKind = kDPKStyleFill;
        // Winding is 0 for even-odd and 1 for nonzero.
        fill.winding = RecordEvenOdd(paintMode) ? 0 : 1;
        // A pattern has no single colour to pack: the colour keeps its default and the flag tells
        // the display list instead.
        if (IsPatternSide(state.fillColorSpace))
            patternFlags |= CDPKDisplayList::kFilledWithPattern;
        else
            fill.fillColor = DPKPackColorInt(state.fillColorSpace, state.fillColor);
        fill.fillAlpha = state.fillAlpha;
        // The stroke side of a fill style is neutral: opaque and without dashes.
        fill.strokeAlpha = 1.0;
        fill.dash[0] = fill.dash[1] = fill.dash[2] = -1;
        m_graphicsList->CopyStyle(&fill);
    }
    if (RecordStrokes(paintMode)) {
        DPKGraphicsPath stroke;
        stroke.styleKind = kDPKStyleStroke;
        // A width of 2 under a scale of 1.5 is stored as 3.
        stroke.lineWidth = scale * state.lineWidth;
        if (IsPatternSide(state.strokeColorSpace))
            patternFlags |= CDPKDisplayList::kStrokedWithPattern;
        else
            stroke.strokeColor = DPKPackColorInt(state.strokeColorSpace, state.strokeColor);
        stroke.fillAlpha = 1.0;
        stroke.strokeAlpha = state.strokeAlpha;
        stroke.lineJoin = state.lineJoin;
        stroke.lineCap = state.lineCap;
        double dash[3];
        StatedDash(state, dash);
        // The third slot holds the phase whenever there is a dash array or a phase, replacing a
        // third dash value. An array of 3 and 2 with phase 1 under scale 2 is stored as 6, 4, 2.
        if (std::fabs(state.dashPhase) > 1e-4 || state.dashCount > 0)
            dash[2] = state.dashPhase;
        for (int i = 0; i < 3; ++i)
            stroke.dash[i] = scale * dash[i];
        m_graphicsList->CopyStyle(&stroke);
    }
    // Comes last, so that the path handed over already has its fill and stroke styles.
    if (m_displayList != nullptr)
        m_displayList->AddPathItem(m_graphicsList->GetCurrentPath(), patternFlags, m_state);
}

void CDPKContentInterpreter::Op_F_f_Record(CDPKValue*, int) { PaintRecorded(kDPKPaintFill, false); }
void CDPKContentInterpreter::Op_fStar_Record(CDPKValue*, int) { PaintRecorded(kDPKPaintFillEvenOdd, false); }
void CDPKContentInterpreter::Op_B_Record(CDPKValue*, int) { PaintRecorded(kDPKPaintFillStroke, false); }
void CDPKContentInterpreter::Op_BStar_Record(CDPKValue*, int) { PaintRecorded(kDPKPaintFillStrokeEvenOdd, false); }
void CDPKContentInterpreter::Op_b_Record(CDPKValue*, int) { PaintRecorded(kDPKPaintCloseFillStroke, false); }
void CDPKContentInterpreter::Op_bStar_Record(CDPKValue*, int) { PaintRecorded(kDPKPaintCloseFillStrokeEvenOdd, false); }
void CDPKContentInterpreter::Op_S_Record(CDPKValue*, int) { PaintRecorded(kDPKPaintStroke, false); }
void CDPKContentInterpreter::Op_s_Record(CDPKValue*, int) { PaintRecorded(kDPKPaintCloseStroke, true); }

// Graphics-only operators.

void CDPKContentInterpreter::AddGraphicsRecord(int kind, int points, const double* user)
{
    // The path object has been built by now; without a graphics list only the record is left out.
    if (m_graphicsList == nullptr)
        return;
    DPKGraphicsRecord record;
    record.op = kind;
    const DPKMatrix identity;
    const DPKMatrix& m = m_state != nullptr ? *m_state->GetCTM() : identity;
    // With points 0 the array is not touched, which is why Op_h_Graphics may pass null.
    for (int i = 0; i < points; ++i)
        DPKTransformPoint(user[2 * i], user[2 * i + 1], record.points[2 * i], record.points[2 * i + 1], m);
    m_graphicsList->AddSegment(record);
}

// Fill and stroke records take their values from the graphics state; any other kind, such as a
// close or an end of path, carries the operator alone. Without a state the record is still added,
// with its defaults.
void CDPKContentInterpreter::AddGraphicsPaintRecord(int kind)
{
    if (m_graphicsList == nullptr)
        return;
    DPKGraphicsRecord record;
    record.op = kind;
    if (m_state != nullptr) {
        const CDPKGState& state = *m_state;
        if (kind == kDPKGraphicsFillNonzero || kind == kDPKGraphicsFillEvenOdd) {
            record.color = DPKPackColorInt(state.fillColorSpace, state.fillColor);
        } else if (kind == kDPKGraphicsStroke) {
            record.color = DPKPackColorInt(state.strokeColorSpace, state.strokeColor);
            // Width and dashes are copied as the state has them, not scaled by the CTM as
            // PaintRecorded does for its styles.
            record.lineWidth = state.lineWidth;
            record.strokeAlpha = state.strokeAlpha;
            record.lineJoin = state.lineJoin;
            record.lineCap = state.lineCap;
            record.flatness = state.flatness;
            StatedDash(state, record.dash);
        }
    }
    m_graphicsList->AddSegment(record);
}

void CDPKContentInterpreter::Op_m_Graphics(CDPKValue* operands, int count)
{
    CollectPathOperator(&CDPKContentInterpreter::Op_m, operands, count, 1, kDPKGraphicsMove, true);
}

void CDPKContentInterpreter::Op_l_Graphics(CDPKValue* operands, int count)
{
    CollectPathOperator(&CDPKContentInterpreter::Op_l, operands, count, 1, kDPKGraphicsLine, true);
}

void CDPKContentInterpreter::Op_c_Graphics(CDPKValue* operands, int count)
{
    CollectPathOperator(&CDPKContentInterpreter::Op_c, operands, count, 3, kDPKGraphicsCurve, true);
}

void CDPKContentInterpreter::Op_v_Graphics(CDPKValue* operands, int count)
{
    CollectPathOperator(&CDPKContentInterpreter::Op_v, operands, count, 2, kDPKGraphicsCurveV, true);
}

void CDPKContentInterpreter::Op_y_Graphics(CDPKValue* operands, int count)
{
    CollectPathOperator(&CDPKContentInterpreter::Op_y, operands, count, 2, kDPKGraphicsCurveY, true);
}

void CDPKContentInterpreter::Op_h_Graphics(CDPKValue* operands, int count)
{
    // A close without a path leaves no record.
    if (GetCurrentObject(kDPKResourcePath, kObjectGet) == nullptr)
        return;
    Op_h(operands, count);
    AddGraphicsRecord(kDPKGraphicsClose, 0, nullptr);
}

void CDPKContentInterpreter::Op_re_Graphics(CDPKValue* operands, int count)
{
    Op_re(operands, count);
    // Tested after Op_re, so the path object is built even when there is no graphics list.
    if (m_graphicsList == nullptr || GetCurrentObject(kDPKResourcePath, kObjectGet) == nullptr)
        return;
    double p[4];
    ReadPoints(operands, 4, p);
    const DPKMatrix identity;
    const DPKMatrix& m = m_state != nullptr ? *m_state->GetCTM() : identity;
    DPKRect box;
    // The operands are put in the order left, top, right, bottom. The result is a DPKRect again,
    // so under a rotating CTM the record holds an upright box, not the turned corners that
    // Op_re_Record collects.
    DPKTransformRect(m, DPKRect{p[0], p[1] + p[3], p[0] + p[2], p[1]}, box);
    DPKGraphicsRecord record;
    record.op = kDPKGraphicsRect;
    record.points[0] = box.left;
    record.points[1] = box.bottom;
    // Stored as left, bottom, width and height, with the size never negative. Under an identity
    // matrix 10 20 30 40 becomes the box 10, 60, 40, 20 and is recorded as 10, 20, 30, 40.
    record.points[2] = std::fabs(box.right - box.left);
    record.points[3] = std::fabs(box.top - box.bottom);
    m_graphicsList->AddSegment(record);
}

void CDPKContentInterpreter::PaintGraphics(int paintMode, bool close)
{
    // Must be asked before PaintWith, because PaintPath takes the path away from m_current.
    if (GetCurrentObject(kDPKResourcePath, kObjectGet) == nullptr)
        return;
    PaintWith(paintMode, close);
    // One operator may add up to three records, in the order they take effect: b* gives a close,
    // an even-odd fill and a stroke.
    if (paintMode == kDPKPaintCloseStroke || paintMode == kDPKPaintCloseFillStroke ||
        paintMode == kDPKPaintCloseFillStrokeEvenOdd)
        AddGraphicsPaintRecord(kDPKGraphicsClose);
    if (RecordFills(paintMode))
        AddGraphicsPaintRecord(RecordEvenOdd(paintMode) ? kDPKGraphicsFillEvenOdd : kDPKGraphicsFillNonzero);
    if (RecordStrokes(paintMode))
        AddGraphicsPaintRecord(kDPKGraphicsStroke);
}

void CDPKContentInterpreter::Op_n_Graphics(CDPKValue* operands, int count)
{
    Op_n_Record(operands, count);
    // Added whether or not there was a path to end.
    AddGraphicsPaintRecord(kDPKGraphicsEndPath);
}

void CDPKContentInterpreter::Op_F_f_Graphics(CDPKValue*, int) { PaintGraphics(kDPKPaintFill, false); }
void CDPKContentInterpreter::Op_fStar_Graphics(CDPKValue*, int) { PaintGraphics(kDPKPaintFillEvenOdd, false); }
void CDPKContentInterpreter::Op_B_Graphics(CDPKValue*, int) { PaintGraphics(kDPKPaintFillStroke, false); }
void CDPKContentInterpreter::Op_BStar_Graphics(CDPKValue*, int) { PaintGraphics(kDPKPaintFillStrokeEvenOdd, false); }
void CDPKContentInterpreter::Op_b_Graphics(CDPKValue*, int) { PaintGraphics(kDPKPaintCloseFillStroke, false); }
void CDPKContentInterpreter::Op_bStar_Graphics(CDPKValue*, int)
{
    PaintGraphics(kDPKPaintCloseFillStrokeEvenOdd, false);
}
void CDPKContentInterpreter::Op_S_Graphics(CDPKValue*, int) { PaintGraphics(kDPKPaintStroke, false); }
void CDPKContentInterpreter::Op_s_Graphics(CDPKValue*, int) { PaintGraphics(kDPKPaintCloseStroke, true); }

// Recording Do and sh. An image reaches the display list where it is
// finished as a painted item (AddPaintedItem), the same way for XObjects
// and inline images.

void CDPKContentInterpreter::Op_Do_Record(CDPKValue* operands, int)
{
    // Finishes the object still being built before the XObject is added, which keeps the items in
    // painting order.
    FinishCurrentObject();
    m_current = nullptr;
    if (m_resources == nullptr || !operands[0].IsName())
        return;
    const char* name = operands[0].GetName();
    // The reference obtained here is given back by the Release at the end.
    CDPKResourceObject* drawable = m_resources->GetDrawable(kDPKResXObject, name, 2);
    if (drawable == nullptr)
        return;
    if (drawable->GetKind() == kDPKResourceImage) {
        AddPaintedItem(&drawable, Snapshot());
    } else if (drawable->GetKind() == kDPKResourceForm) {
        // The form's content goes into a display list of its own, whose
        // items the form item shares.
        auto* form = static_cast<CDPKForm*>(drawable);
        auto* formList = new (std::nothrow) CDPKDisplayList;
        // One snapshot serves twice: the form is rendered with it, and it then goes into the
        // painted item.
        CDPKGState* snapshot = Snapshot();
        if (snapshot != nullptr && formList != nullptr) {
            // The form's list is new and holds no style yet, so the style counts as changed.
            snapshot->styleChanged = 1;
            form->Render(nullptr, snapshot, formList, DPK_MODE_RECORD);
            if (m_displayList != nullptr && m_state != nullptr) {
                m_displayList->AddFormItem(form->GetFormBBox(), form->GetMatrix(),
                                           form->GetSharedGroup() != nullptr ? 1 : 0, name, formList, m_state);
                // The list now belongs to the form item; clearing the pointer keeps the delete
                // below away from it.
                formList = nullptr;
                m_state->styleChanged = 1;
            }
        }
        // Frees a list that found no display list to join; after a hand-over the pointer is null
        // and this does nothing.
        delete formList;
        AddPaintedItem(&drawable, snapshot);
    }
    drawable->Release();
}

// SCN and scn of the recording and graphics-only runs: the colour as in the
// rendering run; with a display list a tiling pattern becomes its current
// pattern item, its cell recorded the first time the list meets its name.
void CDPKContentInterpreter::RecordPatternColor(bool stroke, CDPKValue* operands, int count)
{
    SetPatternColor(stroke, operands, count);
    // A pattern's name is the last operand, after any colour components, so a plain colour such as
    // three numbers ends here.
    if (m_displayList == nullptr || m_state == nullptr || count < 1 || !operands[count - 1].IsName())
        return;
    // SetPatternColor has to run first, since the pattern is read back from the state it updates.
    CDPKResourceObject* pattern = stroke ? m_state->strokePattern : m_state->fillPattern;
    if (pattern == nullptr || pattern->GetKind() != kDPKResourceTilingPattern)
        return;
    auto* tiling = static_cast<CDPKTilingPattern*>(pattern);
    const char* name = operands[count - 1].GetName();
    double matrix[6];
    // The item gets the decomposed matrix (scale, angle, skew, scale, translation), not the six
    // raw entries.
    DPKDecomposeMatrix(tiling->GetMatrix(), matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
    const double* box = tiling->GetPatternBBox();
    // Cell width and height, then the steps. The box's corners may come in either order, hence the
    // absolute values; the steps keep their sign.
    const double cell[4] = {std::fabs(box[2] - box[0]), std::fabs(box[3] - box[1]), tiling->GetXStep(),
                            tiling->GetYStep()};
    // Stays null when the list already has content under this name, and also when recording the
    // cell fails; the pattern item is added in both cases.
    CDPKDisplayList* cellList = nullptr;
    if (!m_displayList->HasNamedContent(name))
        cellList = RecordPatternCell(tiling);
    if (stroke)
        m_displayList->AddStrokePatternItem(matrix, cell, name, cellList);
    else
        m_displayList->AddFillPatternItem(matrix, cell, name, cellList);
}

// Runs the pattern's content in a nested interpreter with a state, display list and graphics list
// of its own. Returns a list that the caller must pass on or delete, or null when there are no
// resources, memory runs out or the run fails.
CDPKDisplayList* CDPKContentInterpreter::RecordPatternCell(CDPKTilingPattern* pattern)
{
    CDPKResources* resources = pattern->GetResources();
    if (resources == nullptr || m_state == nullptr)
        return nullptr;
    auto* cellList = new (std::nothrow) CDPKDisplayList;
    CDPKGState* cellState = CDPKGState::InitDefaults(CDPKGState::Create());
    // Either allocation may have failed alone; deleting the null one does nothing.
    if (cellList == nullptr || cellState == nullptr) {
        delete cellList;
        delete cellState;
        return nullptr;
    }
    // Hands both current colours to the cell, so content that sets no colour of its own paints
    // with them. Each space gains a reference because the cell state holds it as well.
    for (bool strokeSide : {false, true}) {
        CDPKColorSpace* space = strokeSide ? m_state->strokeColorSpace : m_state->fillColorSpace;
        if (space != nullptr)
            space->AddRef();
        (strokeSide ? cellState->strokeColorSpace : cellState->fillColorSpace) = space;
        for (int i = 0; i < CDPKGState::kMaxColorComponents; ++i)
            (strokeSide ? cellState->strokeColor : cellState->fillColor)[i] =
                (strokeSide ? m_state->strokeColor : m_state->fillColor)[i];
    }
    cellState->changeFlags |= 0x1 | 0x2 | 0x4 | 0x8;
    cellState->patternCell = 1;
    cellState->baseMatrix = m_state->baseMatrix;
    // The cell starts from the base matrix, not the current CTM, because a pattern is anchored to
    // its page or form and not to later cm operators. The pattern's own matrix travels with the
    // item instead.
    cellState->ctm = m_state->baseMatrix;
    cellState->styleChanged = 1;
    // Serves the nested run only and is dropped on return; what is kept of the cell is in
    // cellList.
    CDPKGraphicsList graphics;
    NestedRun run;
    run.document = m_document;
    run.content = &pattern->GetSource();
    run.state = cellState;
    run.cache = resources->GetCache();
    run.resources = resources;
    run.mode = DPK_MODE_RECORD;
    run.displayList = cellList;
    run.graphicsList = &graphics;
    // A cell that selects its own pattern records nothing inside itself.
    if (RunNested(run) < 0) {
        delete cellList;
        cellList = nullptr;
    }
    // The run only borrows the state, so it is freed here whether the run succeeded or not.
    delete cellState;
    return cellList;
}

void CDPKContentInterpreter::Op_SCN_Record(CDPKValue* operands, int count)
{
    RecordPatternColor(true, operands, count);
}
void CDPKContentInterpreter::Op_scn_Record(CDPKValue* operands, int count)
{
    RecordPatternColor(false, operands, count);
}

void CDPKContentInterpreter::Op_sh_Record(CDPKValue* operands, int) { PaintShading(operands, true); }
