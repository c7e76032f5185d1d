// CDPKGraphicsList: the vector graphics of a page as the reader's graphics
// layer takes them. Two chains: operation records (one per path-construction
// or painting operator of the graphics-only run, points in device space) and
// painted paths (one per painting operator of a run with a graphics list,
// with the path's device-space segments and, in a recording run, its paint
// style). The list owns every record and every segment chain in it.
#pragma once

#include <cstdint>

#include "Engine/PDF/Graphics/SegmentNode.h"

class CDPKColorSpace;

// Operation codes of DPKGraphicsOp.
constexpr int32_t kDPKGraphicsMove = 0;
constexpr int32_t kDPKGraphicsLine = 1;
constexpr int32_t kDPKGraphicsCurve = 2;
constexpr int32_t kDPKGraphicsCurveV = 3;
constexpr int32_t kDPKGraphicsCurveY = 4;
constexpr int32_t kDPKGraphicsRect = 5;
constexpr int32_t kDPKGraphicsClose = 6;
constexpr int32_t kDPKGraphicsEndPath = 7;
constexpr int32_t kDPKGraphicsStroke = 9;
constexpr int32_t kDPKGraphicsFillNonzero = 10;
constexpr int32_t kDPKGraphicsFillEvenOdd = 11;

// Style kinds of a painted path.
constexpr int32_t kDPKStyleNone = 0;
constexpr int32_t kDPKStyleStroke = 2;
constexpr int32_t kDPKStyleFill = 3;
constexpr int32_t kDPKStyleFillStroke = 4;

// One operator of the graphics-only run.
struct DPKGraphicsOp {
    int32_t op = 0;
    // Up to three device-space points; a rectangle is left, bottom, width,
    // height.
    double points[6] = {};
    // Stroke records: the state's line width in user space.
    double lineWidth = 0;
    // Fill records the fill colour, stroke records the stroke colour, as
    // red + green * 256 + blue * 65536.
    uint32_t color = 0;
    double strokeAlpha = 0;
    int32_t lineJoin = 0;
    int32_t lineCap = 0;
    int32_t flatness = 0;
    // Stroke records: the first three dash values as stated; -1 where the
    // array has none.
    double dash[3] = {-1, -1, -1};
    DPKGraphicsOp* next = nullptr;
};

// The record the graphics-only handlers hand to AddSegment.
using DPKGraphicsRecord = DPKGraphicsOp;

// One painted path. The painting operators build a style record of the same
// layout (without segments) for each group they paint and merge it with
// CopyStyle: the stroke group is line width, stroke colour, stroke alpha,
// join, cap and dash; the fill group is winding, fill colour and fill alpha.
struct DPKGraphicsPath {
    // The stroke width times the CTM's mean scale.
    double lineWidth = 0;
    // 1 nonzero, 0 even-odd.
    uint8_t winding = 1;
    uint32_t fillColor = 0;
    uint32_t strokeColor = 0;
    double fillAlpha = 0;
    double strokeAlpha = 0;
    int32_t lineJoin = 0;
    int32_t lineCap = 0;
    int32_t styleKind = kDPKStyleNone;
    double dash[3] = {};
    // Owned copy of the path's device-space segments.
    DPKSegmentNode* segments = nullptr;
    // The identity of the clip path in force when the path was painted, 0 for
    // none. It is only ever compared, never followed: the clip chain it names
    // belongs to a graphics state that may be gone.
    uintptr_t clipIdentity = 0;
    DPKGraphicsPath* next = nullptr;
};

// A side's colour as the lists pack it: red + green * 256 + blue * 65536,
// each channel truncated from value * 255; 0 without a colour space.
uint32_t DPKPackColorInt(const CDPKColorSpace* space, const double* components);

class CDPKGraphicsList {
public:
    CDPKGraphicsList() = default;
    virtual ~CDPKGraphicsList() { Clear(); }
    CDPKGraphicsList(const CDPKGraphicsList&) = delete;
    CDPKGraphicsList& operator=(const CDPKGraphicsList&) = delete;

    // Appends a copy of the record.
    void AddSegment(const DPKGraphicsOp& record);
    // Appends a painted path with a copy of the segments and makes it current.
    void AddSubpath(const DPKSegmentNode* segments);
    // Sets the clip identity of the current painted path; 0 is ignored. With
    // no painted path yet an empty one is made to hold it.
    void SetLastValue(uintptr_t clipIdentity);
    // Merges one style group (kind 2 stroke or 3 fill) into the current
    // painted path; the first style of each group wins.
    void CopyStyle(const DPKGraphicsPath* style);
    // Frees every record and segment; the list can be filled again.
    void Clear();

    const DPKGraphicsOp* GetFirstOp() const { return m_firstOp; }
    const DPKGraphicsPath* GetFirstPath() const { return m_firstPath; }
    DPKGraphicsPath* GetCurrentPath() const { return m_currentPath; }
    const DPKGraphicsPath* GetPreviousPath() const { return m_previousPath; }

private:
    DPKGraphicsPath* AppendPath();

    DPKGraphicsOp* m_firstOp = nullptr;
    DPKGraphicsOp* m_lastOp = nullptr;
    DPKGraphicsPath* m_firstPath = nullptr;
    DPKGraphicsPath* m_currentPath = nullptr;
    DPKGraphicsPath* m_previousPath = nullptr;
};
