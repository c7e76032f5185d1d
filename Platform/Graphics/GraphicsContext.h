// Drawing contexts over Cairo image surfaces: the interface's drawing. Book
// pages are drawn by the engine's devices into page buffers, which a context
// shows with DrawPageBuffer.
//
// Bitmap contexts draw into the caller's buffer or their own. Their user
// space starts at the bottom left with y up, while the buffer's rows run
// top-down: a rectangle filled at y = 0 lands in the last rows. Opaque
// bitmaps (EPixelFormat::kOpaqueXRGB) are the engine's page buffers byte for
// byte.
//
// Image contexts are made by BeginImageContext at a size in points and a
// scale, with the origin at the top left and y down, and end in an image.
// Each thread has a stack of current contexts; image contexts live on it.
//
// State follows the drawing library: fill and stroke colours, alpha, blend
// mode, line attributes, transform and clip are saved and restored together;
// the current path is not part of the state.
#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Transform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

typedef struct _cairo cairo_t;
struct __EK_BITMAPBUFFER_DEV;

namespace pf {

enum class EBlendMode { kNormal, kCopy, kClear, kMultiply, kOverlay, kDarken, kLighten, kDestinationIn };
enum class ELineCap { kButt, kRound, kSquare };
enum class ELineJoin { kMiter, kRound, kBevel };
enum class EPathDrawingMode { kFill, kEOFill, kStroke, kFillStroke, kEOFillStroke };
// kNone samples the nearest pixel; the others filter.
enum class EInterpolation { kDefault, kNone, kLow, kHigh };

struct CGradientStop {
    float location = 0; // 0..1 along the gradient
    CColor color;
};

// Paint before the start point (circle) and after the end point (circle).
constexpr unsigned kGradientDrawsBeforeStart = 1;
constexpr unsigned kGradientDrawsAfterEnd = 2;

class CGraphicsContext {
public:
    // Over the caller's pixels (kept as they are) or, with null data, over
    // pixels of its own cleared to 0. Null for an unacceptable size (see
    // IsAcceptableImageSize) or rows shorter than width x 4 bytes or not of
    // whole words.
    static std::unique_ptr<CGraphicsContext> CreateBitmap(void* data, int width, int height, int bytesPerRow,
                                                          EPixelFormat format);
    ~CGraphicsContext();
    CGraphicsContext(const CGraphicsContext&) = delete;
    CGraphicsContext& operator=(const CGraphicsContext&) = delete;

    int PixelWidth() const { return m_width; }
    int PixelHeight() const { return m_height; }
    float Scale() const { return m_scale; }
    bool IsImageContext() const { return m_imageContext; }
    // The pixels (flushed), rows top-down, BytesPerRow() apart.
    uint8_t* Data();
    int BytesPerRow() const;
    // A copy of the pixels as an image at the context's scale.
    CImage MakeImage();

    void SaveGState();
    // Without a matching save, nothing happens.
    void RestoreGState();

    // Each step applies before the current transform, in user space.
    void TranslateCTM(double tx, double ty);
    void ScaleCTM(double sx, double sy);
    void RotateCTM(double angle);
    void ConcatCTM(const CAffineTransform& t);
    // User space to the context's initial user space.
    CAffineTransform GetCTM() const;

    void SetFillColor(const CColor& color);
    void SetStrokeColor(const CColor& color);
    // Multiplies every colour, gradient and image drawn; clamped to 0..1.
    void SetAlpha(double alpha);
    void SetBlendMode(EBlendMode mode);
    void SetInterpolationQuality(EInterpolation quality);
    void SetShouldAntialias(bool antialias);
    // A negative or undefined width is not taken.
    void SetLineWidth(double width);
    void SetLineCap(ELineCap cap);
    void SetLineJoin(ELineJoin join);
    void SetMiterLimit(double limit);
    // No lengths (or only zeros) draw solid lines.
    void SetLineDash(double phase, const std::vector<double>& lengths);

    void BeginPath();
    void MoveToPoint(double x, double y);
    void AddLineToPoint(double x, double y);
    void AddCurveToPoint(double cx1, double cy1, double cx2, double cy2, double x, double y);
    void AddQuadCurveToPoint(double cx, double cy, double x, double y);
    // Angles in radians; clockwise false runs with growing angles.
    void AddArc(double x, double y, double radius, double startAngle, double endAngle, bool clockwise);
    // A line towards (x1, y1) ending in an arc of the radius that turns
    // towards (x2, y2), tangent to both lines.
    void AddArcToPoint(double x1, double y1, double x2, double y2, double radius);
    void AddRect(const CRect& rect);
    void AddEllipseInRect(const CRect& rect);
    // Corners of the radius (at most half the shorter side).
    void AddRoundedRect(const CRect& rect, double radius);
    void ClosePath();

    // Each consumes the current path.
    void DrawPath(EPathDrawingMode mode);
    void FillPath() { DrawPath(EPathDrawingMode::kFill); }
    void EOFillPath() { DrawPath(EPathDrawingMode::kEOFill); }
    void StrokePath() { DrawPath(EPathDrawingMode::kStroke); }
    void Clip() { ClipToPath(false); }
    void EOClip() { ClipToPath(true); }
    void ClipToRect(const CRect& rect);

    void FillRect(const CRect& rect) { DrawShape(rect, false, EPathDrawingMode::kFill); }
    void StrokeRect(const CRect& rect) { DrawShape(rect, false, EPathDrawingMode::kStroke); }
    // Makes the rectangle transparent (black in an opaque bitmap).
    void ClearRect(const CRect& rect);
    void FillEllipseInRect(const CRect& rect) { DrawShape(rect, true, EPathDrawingMode::kFill); }
    void StrokeEllipseInRect(const CRect& rect) { DrawShape(rect, true, EPathDrawingMode::kStroke); }

    // Over the whole clip.
    void DrawLinearGradient(const std::vector<CGradientStop>& stops, CPoint start, CPoint end, unsigned options);
    void DrawRadialGradient(const std::vector<CGradientStop>& stops, CPoint startCenter, double startRadius,
                            CPoint endCenter, double endRadius, unsigned options);

    // The drawing library's way: the image's first row at the rectangle's
    // largest y (upright in a bitmap context, upside down in an image
    // context). Stretch caps are not used.
    void DrawImage(const CRect& rect, const CImage& image);
    // The view layer's way: the first row at the rectangle's smallest y
    // (upright in an image context), stretching by the image's caps.
    void DrawImageUpright(const CRect& rect, const CImage& image);
    // An engine page buffer (rows top-down, as the engine's devices draw
    // them; opaque or with alpha) fitted into the rectangle, upright in the
    // context's pixels: its top row at the rectangle's largest y in a bitmap
    // context (y up), at its smallest in an image context (y down). The
    // buffer is read, not kept; an invalid one draws nothing.
    void DrawPageBuffer(const CRect& rect, const __EK_BITMAPBUFFER_DEV& buffer);
    // The image repeated over the whole clip, each copy drawn into the tile
    // rectangle moved by whole tiles: in a bitmap context a tile at (0, 0)
    // starts at the bottom edge.
    void DrawTiledImage(const CRect& tile, const CImage& image);

    // For the platform's text drawing: the Cairo context with the current
    // transform and clip. Null while the transform cannot be inverted.
    cairo_t* CairoForText();
    CColor FillColor() const;
    double Alpha() const;

private:
    struct CState;

    CGraphicsContext(void* surface, int width, int height, float scale, bool imageContext);
    void ApplyMatrix();
    void ClipToPath(bool evenOdd);
    void DrawShape(const CRect& rect, bool ellipse, EPathDrawingMode mode);
    bool Drawable() const;
    void SetColorSource(const CColor& color);
    void ApplyOperator();
    bool UnboundedOperator() const;
    void FillCurrentPath(bool evenOdd, bool preserve);
    void StrokeCurrentPath();
    void DrawGradient(void* pattern, const std::vector<CGradientStop>& stops);
    void ClipHalfPlane(CPoint through, double dx, double dy);
    void DrawImagePart(void* surface, const CRect& source, const CRect& destination, bool upright);

    void* m_surface = nullptr; // cairo_surface_t
    cairo_t* m_cr = nullptr;
    int m_width = 0;
    int m_height = 0;
    float m_scale = 1;
    bool m_imageContext = false;
    std::vector<CState> m_states;

    friend bool BeginImageContext(CSize, bool, float);
    friend CImage EndImageContextWithImage();
};

// The top of this thread's stack of current contexts, or null.
CGraphicsContext* CurrentContext();
// A context of the caller's made current (the caller keeps it).
void PushContext(CGraphicsContext* context);
// Takes the top context off the stack; an image context ends with it.
void PopContext();

// A new image context of size x scale pixels (rounded up) made current.
// Opaque contexts start black, others transparent. A scale of 0 takes the
// device's screen scale; a negative or undefined one draws at 1. False
// (nothing pushed) for an unacceptable size.
bool BeginImageContext(CSize size, bool opaque, float scale);
// The current image context's picture so far; empty when the current
// context is no image context.
CImage ImageFromCurrentImageContext();
// Ends the current image context; nothing when the top is none.
void EndImageContext();
// Ends the current image context and gives its picture without copying the
// pixels, which nothing draws into any more; empty, and nothing ended, when
// the top is no image context.
CImage EndImageContextWithImage();

// An image of size x scale pixels (as BeginImageContext sizes them) whose
// pixels draw draws into a new image context of that size when they are
// first asked for, on the asking thread: a picture prepared for a screen
// that is never drawn costs no drawing. Empty for an unacceptable size.
CImage DeferredImageFromDrawing(CSize size, bool opaque, float scale, std::function<void(CGraphicsContext&)> draw);

} // namespace pf
