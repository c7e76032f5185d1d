// The one line per rectangle that underlines and cross-lines draw: the
// annotation's colour (opaque red when it has none), the width in view
// points, the style's dashes, and for each rectangle that meets the page a
// line across it at a fraction of its height (1 the bottom edge, 0.5 the
// middle). Lines are cut to the view's bounds grown by the line width.
#pragma once

#include "Classes/Annotation/Views/AnnotationView.h"

void DrawAnnotationLineMarks(AnnotationView& view, pf::CGraphicsContext& context, double heightFraction);
