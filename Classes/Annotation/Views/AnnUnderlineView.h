// An underline: a line along the bottom edge of each rectangle of the
// marked text, in the annotation's colour, width and line style.
#pragma once

#include "Classes/Annotation/Views/AnnotationView.h"

class AnnUnderlineView : public AnnotationView {
public:
    explicit AnnUnderlineView(const pf::CRect& frame = pf::CRect{}) : AnnotationView(frame) {}

    bool isPicked(const pf::CPoint& point) const override;

    const char* ClassName() const override { return "AnnUnderlineView"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;
};
