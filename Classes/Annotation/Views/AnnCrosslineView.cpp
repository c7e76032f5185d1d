/*
 * Hit-tests a strike-through against its text rectangles and draws the lines at half their height
 * through the routine shared by line marks.
 */
#include "Classes/Annotation/Views/AnnCrosslineView.h"

#include "Classes/Annotation/Views/AnnHighlightView.h"
#include "Classes/Annotation/Views/AnnLineMarkDrawing.h"

bool AnnCrosslineView::isPicked(const pf::CPoint& point) const { return AnnotationPointInRects(point, rectsInView()); }

void AnnCrosslineView::Draw(pf::CGraphicsContext& context, const pf::CRect&)
{
    DrawAnnotationLineMarks(*this, context, 0.5);
}
