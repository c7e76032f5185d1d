// Scoped guards for drawing a unit that has a box of its own: the clip
// guard limits drawing to the box while it lives; the layer guard sends a
// translucent unit's drawing into an offscreen layer and composites it back
// with the unit's opacity when it ends. Use them on the stack, clip guard
// first, and draw the content under the layer guard's matrix.
#pragma once

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"

class CDrawBitmap;
class CDrawState;
class IDrawDevice;

class CXEKClipGuard {
public:
    // width and height in the unit's own space; nothing is clipped when
    // either is not above 0.
    CXEKClipGuard(IDrawDevice* device, const CFloatMatrix& matrix, double width, double height);
    ~CXEKClipGuard();
    CXEKClipGuard(const CXEKClipGuard&) = delete;
    CXEKClipGuard& operator=(const CXEKClipGuard&) = delete;

    bool SavedState() const { return m_state != nullptr; }

private:
    IDrawDevice* m_device;
    CDrawState* m_state = nullptr;
};

class CXEKLayerGuard {
public:
    CXEKLayerGuard(IDrawDevice* device, const CFloatMatrix& matrix, double width, double height, float opacity);
    ~CXEKLayerGuard();
    CXEKLayerGuard(const CXEKLayerGuard&) = delete;
    CXEKLayerGuard& operator=(const CXEKLayerGuard&) = delete;

    // The matrix to draw the content under: moved into the layer's space
    // when a layer was made.
    const CFloatMatrix& GetMatrix() const { return m_matrix; }
    bool HasLayer() const { return m_layer != nullptr; }
    // The layer's place in device pixels; all 0 without a layer.
    const CDoubleRect& GetBox() const { return m_box; }

private:
    IDrawDevice* m_device;
    CDrawBitmap* m_layer = nullptr;
    CFloatMatrix m_matrix;
    CDoubleRect m_box;
    float m_opacity;
};

// Units that draw page content of their own (pages through their templates,
// pattern cells, tables, composites) can hold each other, and a hostile part
// can make them hold themselves: the guard refuses a unit this thread is
// already drawing and nesting deeper than a few levels, so drawing always
// ends. The record is the thread's own: units are shared by the pages of a
// document, and another thread drawing the same unit is no loop.
class CXEKNestingGuard {
public:
    static constexpr int kMaxDepth = 8;

    explicit CXEKNestingGuard(const void* unit);
    ~CXEKNestingGuard();
    CXEKNestingGuard(const CXEKNestingGuard&) = delete;
    CXEKNestingGuard& operator=(const CXEKNestingGuard&) = delete;

    bool Entered() const { return m_entered; }
    // Whether this thread is drawing the unit now.
    static bool IsDrawing(const void* unit);

private:
    bool m_entered = false;
};
