/*
 * Draws an underline through the shared line-mark routine and tests touches against the marked
 * rectangles, not the line alone.
 */
#include "Classes/Annotation/Views/AnnUnderlineView.h"

#include "Classes/Annotation/Views/AnnHighlightView.h"
#include "Classes/Annotation/Views/AnnLineMarkDrawing.h"

bool AnnUnderlineView::isPicked(const pf::CPoint& point) const { return AnnotationPointInRects(point, rectsInView()); }

void AnnUnderlineView::Draw(pf::CGraphicsContext& context, const pf::CRect&)
{
    DrawAnnotationLineMarks(*this, context, 1.0);
}
