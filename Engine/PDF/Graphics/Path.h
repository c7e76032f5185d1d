// CDPKPath: the path object the content interpreter builds from m, l, c, v,
// y, h and re and then paints, clips or records. Segments are kept as flat
// records in user space with an integer bounding box; Draw turns them into a
// device path under CTM x object matrix and fills, strokes and clips with the
// graphics state.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/PDF/Graphics/ResourceObject.h"

class CDrawPath;
class CDrawPen;

// Segment kinds.
constexpr int kDPKSegmentMove = 0;
constexpr int kDPKSegmentLine = 1;
constexpr int kDPKSegmentCurve = 2;  // c
constexpr int kDPKSegmentCurveV = 3; // v: first control point = current point
constexpr int kDPKSegmentCurveY = 4; // y: second control point = end point
constexpr int kDPKSegmentRect = 5;   // re: x, y, width, height
constexpr int kDPKSegmentClose = 6;

// Paint operators: 0 n, 1 f/F, 2 f*, 3 S, 4 B, 5 B*, 6 s, 7 b, 8 b*.
constexpr int kDPKPaintNone = 0;
constexpr int kDPKPaintFill = 1;
constexpr int kDPKPaintFillEvenOdd = 2;
constexpr int kDPKPaintStroke = 3;
constexpr int kDPKPaintFillStroke = 4;
constexpr int kDPKPaintFillStrokeEvenOdd = 5;
constexpr int kDPKPaintCloseStroke = 6;
constexpr int kDPKPaintCloseFillStroke = 7;
constexpr int kDPKPaintCloseFillStrokeEvenOdd = 8;

// Clip operators.
constexpr int kDPKClipNone = 0;
constexpr int kDPKClipNonzero = 1; // W
constexpr int kDPKClipEvenOdd = 2; // W*

// One stored record: the opening record of a segment carries 0.0, each
// following record one coordinate; all carry the segment's kind.
struct DPKPathRecord {
    int32_t kind;
    double value;
};

class CDPKPath final : public CDPKResourceObject {
public:
    // Device coordinates are held within this magnitude, line widths and
    // miter limits within the two below: the rasteriser works in 24.8 fixed
    // point, and a stroke's outline of huge values overflows it (cairo then
    // crashes). Far beyond any page, so nothing visible changes.
    static constexpr double kMaxDeviceCoordinate = 1048576.0;
    static constexpr double kMaxPenWidth = 16384.0;
    static constexpr double kMaxMiterLimit = 100.0;
    // A dash pattern that would cut the path into more pieces than this, or
    // into pieces whose count times the line width (in pixels) passes the
    // second limit, is drawn solid: tiny dashes on a long or wide path would
    // take minutes, and look like a solid line anyway.
    static constexpr double kMaxDashPeriods = 1.0e5;
    static constexpr double kMaxDashWork = 1.0e8;

    CDPKPath() = default;

    int GetKind() const override { return kDPKResourcePath; }
    // Paints with the state: fill, stroke and clip as the paint and clip
    // operators say. 0 when nothing could be drawn (no device, no state, or
    // the device has no path), else 1.
    int Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix, const DPKRect* clip,
             int drawFlags, CDPKGState* state, void* passThrough1, void* passThrough2) override;
    // min x, min y, max x, max y of the box into left, top, right, bottom.
    void GetBBox(DPKRect* rect, CDPKGState* state) override;

    // Appends one segment of the kind with its operands in the operator's
    // order, from the first parameter on: x, y for m and l; three points for
    // c; two points for v and y (so the end point is the second); x, y,
    // width, height for re; none for h or a kind above 6. A rectangle enters
    // the box with its corners.
    void AddSegment(int kind, double x1 = 0, double y1 = 0, double x2 = 0, double y2 = 0, double x3 = 0, double y3 = 0);

    // Written by the interpreter's painting operator before Draw.
    int32_t paintOp = kDPKPaintNone;
    int32_t clipOp = kDPKClipNone;

    const std::vector<DPKPathRecord>& GetRecords() const { return m_records; }
    // -1 in a field means not set yet.
    const int32_t* GetIntBox() const { return m_box; }
    bool IsLinesOnly() const { return m_linesOnly != 0; }

    // The coordinates each kind stores after its opening record.
    static int CoordinateCount(int kind);

private:
    void IncludePoint(double x, double y);
    // The device path under the matrix; false when a coordinate is not a
    // number (the path is then not drawn at all).
    bool BuildDevicePath(CDrawPath& path, const DPKMatrix& matrix, double* length) const;
    void SetUpPen(CDrawPen& pen, const CDPKGState& state, const DPKMatrix& matrix, bool deviceValues,
                  double pathLength) const;
    // The shading pattern painted inside the device area under the rule.
    static void PaintShadingIn(IPDFDrawDevice* device, CDrawCanvas* context, CDrawPath& area, int rule,
                               CDPKResourceObject* pattern, const DPKMatrix& objectMatrix, const DPKRect* clip,
                               int drawFlags, CDPKGState* state, void* passThrough1, void* passThrough2);

    std::vector<DPKPathRecord> m_records;
    int32_t m_box[4] = {-1, -1, -1, -1};
    int32_t m_linesOnly = 1;
};
