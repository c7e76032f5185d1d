// The shorthand properties: one value setting several fields (margin and
// padding, the border family and outline, font, background with its
// position, list-style). Each splits its value at white space with
// parenthesised parts kept whole, and reads the items in a fixed order of
// kinds with a running stage, not in a free order.
//
// Each returns true when the value was non-empty (and for ParseBorderWidth
// and ParseBackgroundPosition, when it was read).
#pragma once

#include "Engine/EPUB/Style/Style.h"
#include "Engine/EPUB/Vocabulary.h"

class IEPKStyleHost;

// margin, padding: one item for all edges; two for top and bottom, left and
// right; three for top, left and right, bottom; four (or more) top, right,
// bottom, left. An item that is not a length leaves its edge.
bool ParseBoxEdges(EPKRange range, EPKBoxEdges& edges);
// thin, medium, thick, or a length.
bool ParseBorderWidth(EPKRange range, EPKBorderSide& side);
// Items tried as colour, then width, then style, each kind taken once. A
// failed colour try leaves the colour unset.
bool ParseBorderSide(EPKRange range, EPKBorderSide& side);
// border-color (46), border-width (47), border-style (48): one value per
// side by the rule of margin; a value shared by several sides is copied only
// when it was read.
bool ParseBorderSides(EPKRange range, EPKBorderGroup& border, int property);
// font: style, variant, weight, size[/line-height], families, in that order.
bool ParseFontShorthand(EPKRange range, EPKFontGroup& font);
// One or two items, horizontal then vertical; keywords act by their meaning
// wherever they stand. An unset coordinate becomes 50 %.
bool ParseBackgroundPosition(EPKRange range, EPKBackgroundGroup& background);
// background: colour, image, repeat, attachment, position.
bool ParseBackground(IEPKStyleHost* host, const wchar_t* basePath, EPKBackgroundGroup& background, EPKRange range);
// list-style: type, position, image.
bool ParseListStyle(IEPKStyleHost* host, const wchar_t* basePath, EPKListGroup& list, EPKRange range);
