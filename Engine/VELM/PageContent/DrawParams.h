// Turns the draw parameters of a page object into the state of the drawing
// device's fill brush and stroke pen: every unit that fills or strokes goes
// through this one function.
#pragma once

class CColorValue;
class IDrawBrush;
class IDrawPen;
struct BracketNumberArray;

// Colours are read as their cached ARGB words (already device colours);
// an opacity other than 1 scales their alpha. The width, the dash lengths
// and the dash phase are multiplied by scale (the length the device matrix
// gives a unit), cap, join and miter limit pass unchanged. The dash record
// holds the phase as its offset; an odd last length is left out. Either of
// brush and pen may be null.
void ApplyDrawParams(IDrawBrush* brush, IDrawPen* pen, const CColorValue* fillColor, const CColorValue* strokeColor,
                     float opacity, double scale, double lineWidth, int lineJoin, const BracketNumberArray* dash,
                     int lineCap, double miterLimit);
