// A drawing surface over a 32-bit pixel store: a matrix, a clip of whole
// pixels and a stack of saved matrix and clip pairs, with fills, strokes and
// images drawn through the rasteriser. Both devices draw through canvases;
// the store belongs to the caller.
#pragma once

#include "Engine/Base/DoubleRect.h"
#include "Engine/Render/Device/DrawPaint.h"
#include "Engine/Render/Device/PathData.h"
#include "Engine/Render/Device/Region.h"

#include <cairo.h>

#include <memory>
#include <vector>

class CDoubleRect;
class CRasterBitmap;

class CDrawCanvas {
public:
    explicit CDrawCanvas(CRasterBitmap* target);
    // A canvas that owns the description of its target.
    explicit CDrawCanvas(std::unique_ptr<CRasterBitmap> target);
    ~CDrawCanvas();
    CDrawCanvas(const CDrawCanvas&) = delete;
    CDrawCanvas& operator=(const CDrawCanvas&) = delete;

    bool IsValid() const { return m_cr != nullptr; }
    CRasterBitmap* Target() { return m_target; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    const cairo_matrix_t& Matrix() const { return m_matrix; }
    void SetMatrix(const cairo_matrix_t& matrix) { m_matrix = matrix; }
    // The given matrix applies first, then the current one.
    void Concat(const cairo_matrix_t& matrix);
    void Translate(double dx, double dy);
    void Rotate(double degrees);
    void Scale(double sx, double sy);

    // Saves the matrix and the clip; returns the save count before saving.
    int Save();
    void Restore();
    int SaveCount() const { return static_cast<int>(m_saved.size()) + 1; }

    const CRegion& Clip() const { return m_clip; }
    // Region operations in device pixels; the clip never leaves the store.
    void ClipRegion(const CRegion& region, RegionOp op);
    // The rectangle under the matrix: rounded to whole pixels when the matrix
    // keeps it axis-aligned, scan-converted otherwise.
    void ClipRect(double left, double top, double right, double bottom, RegionOp op);
    void ClipPath(const CPathData& path, RegionOp op);
    // The clip's device bounds grown by outset pixels, mapped back through
    // the matrix; false when the clip is empty.
    bool GetLocalClipBounds(CDoubleRect* bounds, double outset) const;

    void DrawPath(const CPathData& path, const CDrawPaint& paint);
    // Fills and then strokes the path, laying its figures down once.
    void FillAndStrokePath(const CPathData& path, const CDrawPaint& fill, const CDrawPaint& stroke);
    // Fills the closed figure through the points (device-independent user
    // space, winding rule) as DrawPath fills a path of one move, lines and a
    // close through them, without a path object.
    void FillPolygon(const PathPoint* points, int count, const CDrawPaint& paint);
    void DrawRect(double left, double top, double right, double bottom, const CDrawPaint& paint);
    // The source part (whole image when null) scaled into the destination,
    // sampled as the paint says, modulated by the paint's alpha.
    void DrawImageRect(CRasterBitmap& image, const CDoubleRect* source, const CDoubleRect& destination,
                       const CDrawPaint& paint);
    void DrawImage(CRasterBitmap& image, double x, double y, const CDrawPaint& paint);
    void DrawSurface(cairo_surface_t* surface, int width, int height, double x, double y, const CDrawPaint& paint);
    // Fills the whole clip with the paint.
    void PaintClip(const CDrawPaint& paint);

private:
    struct Saved {
        cairo_matrix_t matrix;
        CRegion clip;
    };

    bool Prepare();
    void ApplySource(const CDrawPaint& paint);
    void Fill(const CDrawPaint& paint);
    void Stroke(const CDrawPaint& paint);
    void CheckContext();
    // Fills the rectangle with the surface seen through toSurface (user
    // space into the surface's pixels), faded by the paint's alpha.
    void PaintSurfaceRect(cairo_surface_t* surface, const cairo_matrix_t& toSurface, cairo_extend_t extend, double x,
                          double y, double width, double height, const CDrawPaint& paint);
    bool MatrixUsable() const;

    std::unique_ptr<CRasterBitmap> m_ownedTarget;
    CRasterBitmap* m_target;
    int m_width = 0;
    int m_height = 0;
    cairo_t* m_cr = nullptr;
    cairo_matrix_t m_matrix;
    CRegion m_clip;
    bool m_clipDirty = true;
    std::vector<Saved> m_saved;
    // The solid colour, operator and antialiasing last set on the context;
    // anything else put as the source clears it.
    struct SourceSet {
        bool solid = false;
        uint32_t color = 0;
        cairo_operator_t op = CAIRO_OPERATOR_OVER;
        bool antiAlias = false;
    };
    SourceSet m_source;
    // The last answer of GetLocalClipBounds with what it was worked out
    // from; a finite matrix compares equal to itself, so a stale answer is
    // never given.
    struct ClipBoundsMemo {
        bool valid = false;
        cairo_matrix_t matrix{};
        RegionBox box{};
        double outset = 0;
        CDoubleRect bounds;
    };
    mutable ClipBoundsMemo m_clipBoundsMemo;
};
