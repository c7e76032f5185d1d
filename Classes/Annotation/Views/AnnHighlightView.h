// A highlight: the page image under the marked text drawn again through the
// annotation's colour in the darken blend mode, so that the text stays dark
// and the paper takes the colour.
#pragma once

#include "Classes/Annotation/Views/AnnotationView.h"

class AnnHighlightView : public AnnotationView {
public:
    explicit AnnHighlightView(const pf::CRect& frame = pf::CRect{}) : AnnotationView(frame) {}

    // The page view whose picture lies under the highlight (not held).
    std::weak_ptr<pf::CView> layerView;

    // Strictly inside one of the annotation's rectangles.
    bool isPicked(const pf::CPoint& point) const override;

    const char* ClassName() const override { return "AnnHighlightView"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;
};

// Strictly inside one of the rectangles.
bool AnnotationPointInRects(const pf::CPoint& point, const std::vector<pf::CRect>& rects);
