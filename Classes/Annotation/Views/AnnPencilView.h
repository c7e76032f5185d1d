// A freehand drawing. While the reader draws, the view lies over the whole
// parent and collects the stroke's points; once the stroke is finished the
// controller fits the view to it, and dragging the view moves the drawing
// within the page.
#pragma once

#include "Classes/Annotation/Views/AnnotationView.h"

class AnnPencilView : public AnnotationView {
public:
    explicit AnnPencilView(const pf::CRect& frame = pf::CRect{}) : AnnotationView(frame) {}

    // The stroke is finished.
    bool bDone = false;
    // Where a finished drawing was grabbed.
    pf::CPoint ptClick;
    // The origin of the reading view in the parent view.
    pf::CPoint originInParent;

    void touchesBegan(const std::vector<pf::CPoint>& touches, double timestamp) override;
    void touchesMoved(const std::vector<pf::CPoint>& touches) override;
    void touchesEnded(const std::vector<pf::CPoint>& touches) override;

    const char* ClassName() const override { return "AnnPencilView"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;
    // The view's frame: the one target of the menu.
    std::vector<pf::CRect> menuTargetRects() const override;

private:
    // The point in the parent's coordinates, for the page test.
    pf::CPoint inParent(const pf::CPoint& point) const;
    void collect(const pf::CPoint& point);
    void dragTo(const pf::CPoint& point);
};
