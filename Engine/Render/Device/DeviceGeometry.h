// Two geometry helpers the engines and both devices share.
#pragma once

class CDoubleRect;
class CDoubleVector;
class CFloatMatrix;
class IDrawPath;

// The rectangle's corners mapped by the matrix: top-left, top-right,
// bottom-right, bottom-left of the rectangle as given.
void TransformRectCorners(const CFloatMatrix& matrix, const CDoubleRect& rect, CDoubleVector corners[4]);

// Empties the path and adds the rectangle's four corners, mapped by the
// matrix, as one closed figure; returns the result of the close (0 for a
// null path).
int AddTransformedRectToPath(const CFloatMatrix& matrix, const CDoubleRect& rect, IDrawPath* path);

// Moves each edge to a whole pixel (nearest, the half-way point lowered a
// little); an extent that would vanish becomes exactly one pixel. The order
// of each pair is kept. Returns the rectangle.
CDoubleRect& RoundRectOutToPixels(CDoubleRect& rect);
