// The pen of both devices over a stroke paint.
#pragma once

#include "Engine/Render/Device/DrawPaint.h"
#include "Engine/Render/Device/IDrawPen.h"

#include <vector>

class CDrawPen : public IDrawPen {
public:
    // Thinner strokes disappear on screen; every stroke is at least this wide.
    static constexpr double kMinimumWidth = 0.75;

    CDrawPen();

    void SetWidth(double width) override;
    void SetColor(uint32_t argb) override;
    void SetLineCap(int cap) override;
    void SetLineCap2(int cap) override;
    void SetMiterLimit(double limit) override;
    void SetLineJoin(int join) override;
    void SetDashes(const double* values, int count, double phase) override;
    void SetDashStyle(int style) override;
    void SetPenOption(int option) override;
    void SetScale(float u, float v) override;
    // The narrowest stroke this pen draws, kMinimumWidth unless set (a
    // non-positive or non-numeric value is ignored).
    void SetMinimumWidth(double width);

    CDrawPaint& Paint() { return m_paint; }
    const CDrawPaint& Paint() const { return m_paint; }
    double Width() const { return m_width; }
    double Scale() const { return m_scale; }
    int DashStyle() const { return m_dashStyle; }
    int PenOption() const { return m_option; }

private:
    void RebuildDashes();

    CDrawPaint m_paint;
    double m_width = 1.0;
    double m_scale = 1.0;
    double m_minimumWidth = kMinimumWidth;
    int m_dashStyle = 1;
    double m_dashPhase = 0;
    std::vector<double> m_dashValues;
    int m_option = 0;
};
