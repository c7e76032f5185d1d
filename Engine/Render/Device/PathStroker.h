// Turns a path into the area its stroke covers, as a fill path: one closed
// piece per segment, join and cap, all wound the same way so that filling
// with the winding rule gives their union. Dashes are applied first.
#pragma once

#include "Engine/Render/Device/DrawPaint.h"
#include "Engine/Render/Device/PathData.h"

// A stroke width of 0 (a hairline) strokes one unit wide.
void StrokeToPath(const CPathData& source, const CDrawPaint& paint, CPathData* out);
