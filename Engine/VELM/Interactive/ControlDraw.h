// The pieces form controls are drawn from: a box with a fill and a bevelled
// border, a check box or radio toggle with its mark, and a text laid out in
// a rectangle with a control's text style.
#pragma once

#include <cstdint>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"

class CXEKFormControl;
class CXEKTextAppearance;
class IDrawDevice;
struct CXEKControlAppearance;
struct CXEKControlTextStyle;

// The colours and sizes controls are drawn with, as ARGB words; set up once.
struct XEKControlColors {
    uint32_t defaultFill = 0;   // a fill record without a colour
    uint32_t lightEdge = 0;     // the light side of a bevel
    uint32_t setMark = 0;       // a set check box or selected radio
    uint32_t neutralMark = 0;   // a neutral check box
    uint32_t defaultText = 0;   // text without a text style
    uint32_t buttonFace = 0;    // the face of a drop-down button
    uint32_t buttonOutline = 0; // its outline and arrow
    double lineWidth = 1.0;     // a toggle without border; the text inset
    double textSize = 10.0;     // points, text without a text style
};
const XEKControlColors& XEKInitControlColors();

// The shade side of a bevel in the border's colour: each of R, G and B half
// way to white, alpha kept.
uint32_t XEKShadeColor(uint32_t argb);

// Fills the rectangle (control units) with the fill's colour and strokes it
// with the border, bevelled inside when Raised or Sunken. Nothing without a
// device or when both are null.
void XEKDrawControlBox(IDrawDevice* device, const CFloatMatrix& matrix, const CDoubleRect& rect,
                       const CXEKControlAppearance* fill, const CXEKTextAppearance* border);
// A check box or radio: the box (square shapes) or circle, drawn only with
// a border, then the mark for state 1 (set) or 2 (neutral). A square shape
// draws its border Flat (SolidSquare) or Sunken (SunkenSquare) whatever the
// border says; the border itself is left as it is.
void XEKDrawToggle(IDrawDevice* device, const CFloatMatrix& matrix, const CDoubleRect& rect,
                   const CXEKControlAppearance* fill, const CXEKTextAppearance* border, int shape, int mark,
                   int state);
// The text laid out in the rectangle with the style (null: the defaults),
// one line or all, in the style's colour. Holds the font manager for
// writing while it lays out and draws.
void XEKDrawControlText(const CXEKFormControl& control, IDrawDevice* device, const CFloatMatrix& matrix,
                        const CDoubleRect& rect, const wchar_t* text, const CXEKControlTextStyle* style,
                        bool multipleLines, double lineSpacing);
