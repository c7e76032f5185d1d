// IDPKAnnotAppearance: the builder of an annotation's new appearance as a
// caller draws it, through the common editor's GetAppearance and
// BeginAppearance. Each operation appends its content-stream operator to the
// appearance's content; over an appearance read from the file every
// operation does nothing. The operations' order is the interface's slot
// order.
#pragma once

#include "Engine/PDF/Graphics/Geometry.h"

class IDPKAnnotAppearance {
public:
    virtual void SetLineWidth(double width) = 0;
    // Caps and joins other than 1 and 2 are written as 0.
    virtual void SetLineCap(int cap) = 0;
    virtual void SetLineJoin(int join) = 0;
    virtual void SetMiterLimit(double limit) = 0;
    // Nothing at all for 11 values or more.
    virtual void SetDash(double phase, const double* values, unsigned count) = 0;
    virtual void SetFlatness(int flatness) = 0;
    // A new graphics-state resource with CA and ca (alpha clamped to 0..1).
    virtual void SetOpacity(double alpha) = 0;
    // A new graphics-state resource with BM Multiply (mode 1) or Normal.
    virtual void SetBlendMode(int mode) = 0;
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;
    virtual void ConcatMatrix(const double m[6]) = 0;
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    // A move to the first point, a line to each further one; nothing for no
    // points.
    virtual void AddPolyline(const DPKPoint* points, unsigned count) = 0;
    virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual void ClosePath() = 0;
    virtual void AddRect(const DPKRect* rect) = 0;
    virtual void Stroke() = 0;
    virtual void Fill(bool nonzero) = 0;
    virtual void FillStroke(bool nonzero) = 0;
    virtual void EndPath() = 0;
    virtual void Clip(bool nonzero) = 0;
    // 1, 3 or 4 components; any other count writes nothing.
    virtual void SetStrokeColor(const double* components, int count) = 0;
    virtual void SetFillColor(const double* components, int count) = 0;
    // A text object: BeginText makes the text position record (at 0, 0)
    // even over a stream from the file; EndText frees it.
    virtual void BeginText() = 0;
    virtual void EndText() = 0;
    // Helv (Helvetica, WinAnsi codes) or, for chinese, Song (SimSun through
    // GBK-EUC-H) at an integer size.
    virtual void SetFont(bool chinese, int size) = 0;
    // ZaDb (ZapfDingbats in its own encoding, the codes written as they
    // are) at size: the marks of check boxes.
    virtual void SetDingbatsFont(double size) = 0;
    // Moves to an absolute position; the content gets the offset from the
    // last one.
    virtual void MoveText(double x, double y) = 0;
    // The text in the selected font's encoding as a literal string; a
    // character the encoding lacks is written as "?".
    virtual void ShowText(const wchar_t* text) = 0;
    virtual void ShowTextAt(const wchar_t* text, double x, double y) = 0;
    // Empties the content and drops the Font and ExtGState resources; the
    // resource counter and the current graphics state stay.
    virtual void Reset() = 0;
    virtual ~IDPKAnnotAppearance() = default;
};
