// Text forms of matrices, rectangles and points: numbers separated by single
// spaces, each read by WideStringToDouble and written by FormatDouble with
// three decimals. The parsers return the out value, or null (out untouched)
// when fewer numbers than needed are present or the text is null.
#pragma once

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/DoubleVector.h"
#include "Engine/Base/FloatMatrix.h"

class CWideString;

// Any number of leading '[' characters, then a b c d e f.
CFloatMatrix* ParseFloatMatrix(const wchar_t* text, CFloatMatrix& out);
// "[a b c d e f]".
void FormatFloatMatrix(const CFloatMatrix& m, CWideString& out);
// The six numbers alone, as the CTM attributes of VELM parts hold them.
void FormatMatrixValues(const CFloatMatrix& m, CWideString& out);
// x y w h, giving left x, top y, right x + w, bottom y + h.
CDoubleRect* ParseDoubleRect(const wchar_t* text, CDoubleRect& out);
// "left top width height".
void FormatDoubleRect(const CDoubleRect& r, CWideString& out);
// x y.
CDoubleVector* ParseDoublePoint(const wchar_t* text, CDoubleVector& out);
// "%.3f %.3f".
void FormatPointPair(const CDoubleVector& p, CWideString& out);
