// A graphic unit for the tests of page objects and their drawing until the
// real units draw: a rectangle of its own box, filled in one colour, that
// records the matrices it was drawn under and can refuse hit tests.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "Engine/Render/Device/DeviceGeometry.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/VELM/PageContent/DrawGuard.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"

class CTestRectUnit final : public CXEKGraphicUnit {
public:
    CTestRectUnit(int32_t unitId, double l, double t, double r, double b, uint32_t color = 0xFF000000,
                  int kind = kXEKKindPath)
        : m_box(l, t, r, b), m_color(color), m_kind(kind)
    {
        id = unitId;
    }
    int GetResourceKind() const override { return m_kind; }
    CXEKElement* GetElement() override { return EnsureCompanion<CXEKGraphicUnitElement>(); }

    bool ComputeBounds(const CXEKDrawParam*, double* out) override
    {
        if (!m_hasBox)
            return false;
        out[0] = m_box.left;
        out[1] = m_box.top;
        out[2] = m_box.right;
        out[3] = m_box.bottom;
        return true;
    }
    bool HitTest(double, double, IDrawDevice*, const CXEKDrawParam*) override { return hits; }
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override
    {
        if (recordDraws)
            drawn.push_back(matrix);
        if (device == nullptr)
            return;
        // A translucent unit draws through a layer of its box, as units
        // with a box of their own do.
        CFloatMatrix boxMatrix;
        CFloatMatrix::Concat(CFloatMatrix{1, 0, 0, 1, static_cast<float>(m_box.left), static_cast<float>(m_box.top)},
                             matrix, boxMatrix);
        CXEKLayerGuard layer(device, boxMatrix, m_box.right - m_box.left, m_box.bottom - m_box.top, alpha);
        device->GetBrush()->SetColor(drawParam != nullptr ? ColorOfDrawParam(drawParam->id) : m_color);
        device->FillRect(layer.GetMatrix(), CDoubleRect(0, 0, m_box.right - m_box.left, m_box.bottom - m_box.top));
    }

    // The colour a draw parameter stands for in these tests: derived from
    // its ID, so a reference drawing can repeat it.
    static uint32_t ColorOfDrawParam(int32_t id)
    {
        return 0xFF000000u | ((static_cast<uint32_t>(id) * 2654435761u) & 0xFFFFFFu);
    }
    const CDoubleRect& Box() const { return m_box; }

    // A unit without extent: its page object takes its box from the clips.
    void DropBox() { m_hasBox = false; }

    bool hits = true;
    bool recordDraws = true;
    std::vector<CFloatMatrix> drawn;

private:
    CDoubleRect m_box;
    uint32_t m_color;
    int m_kind;
    bool m_hasBox = true;
};

// A polyline unit for the tests of draw parameters until the real path
// units draw: its points under the matrix, filled and stroked with the draw
// parameter's effective settings as a path unit applies them.
class CTestLineUnit final : public CXEKGraphicUnit {
public:
    CTestLineUnit(int32_t unitId, std::vector<CDoubleVector> points, bool fill, bool stroke, bool closed = false)
        : m_points(std::move(points)), m_fill(fill), m_stroke(stroke), m_closed(closed)
    {
        id = unitId;
    }
    int GetResourceKind() const override { return kXEKKindPath; }
    CXEKElement* GetElement() override { return EnsureCompanion<CXEKGraphicUnitElement>(); }

    bool ComputeBounds(const CXEKDrawParam*, double* out) override
    {
        if (m_points.empty())
            return false;
        out[0] = out[2] = m_points[0].x;
        out[1] = out[3] = m_points[0].y;
        for (const CDoubleVector& p : m_points) {
            out[0] = std::min(out[0], p.x);
            out[1] = std::min(out[1], p.y);
            out[2] = std::max(out[2], p.x);
            out[3] = std::max(out[3], p.y);
        }
        return true;
    }
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override
    {
        if (device == nullptr || m_points.empty())
            return;
        std::unique_ptr<CDrawPath> path(device->CreatePath(nullptr));
        for (size_t i = 0; i < m_points.size(); ++i) {
            const double x = matrix.a * m_points[i].x + matrix.c * m_points[i].y + matrix.e;
            const double y = matrix.b * m_points[i].x + matrix.d * m_points[i].y + matrix.f;
            if (i == 0)
                path->MoveTo(x, y);
            else
                path->LineTo(x, y);
        }
        if (m_closed)
            path->Close();
        XEKApplyDrawParam(drawParam, device, alpha, matrix);
        const bool fill = m_fill && (drawParam == nullptr || drawParam->GetFillColor() != nullptr);
        const bool stroke = m_stroke && (drawParam == nullptr || drawParam->GetStrokeColor() != nullptr);
        device->DrawPath(path.get(), fill, stroke);
    }

private:
    std::vector<CDoubleVector> m_points;
    bool m_fill;
    bool m_stroke;
    bool m_closed;
};
