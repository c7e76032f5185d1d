// A strike-through line: a line across the middle of each rectangle of the
// marked text, in the annotation's colour, width and line style.
#pragma once

#include "Classes/Annotation/Views/AnnotationView.h"

class AnnCrosslineView : public AnnotationView {
public:
    explicit AnnCrosslineView(const pf::CRect& frame = pf::CRect{}) : AnnotationView(frame) {}

    bool isPicked(const pf::CPoint& point) const override;

    const char* ClassName() const override { return "AnnCrosslineView"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;
};
