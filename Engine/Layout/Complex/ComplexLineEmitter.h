// Emission of a finished line of the complex block processor: its glyph
// records become positioned output records and one __MP_LINEINFO in the
// processor's enumerator, with the placement rules of horizontal and
// vertical writing and the records of ruby, upright and embedded groups.
#pragma once

#include <vector>

#include "Engine/Layout/Complex/ComplexBlockLayoutEnumerator.h"
#include "Engine/Layout/LayoutGlyph.h"

struct ComplexLine {
    const std::vector<LayoutGlyph>* main = nullptr;
    const std::vector<LayoutGlyph>* ruby = nullptr;
    const std::vector<LayoutGlyph>* upright = nullptr;
    const std::vector<LayoutGlyph>* embedded = nullptr;
    int groupCount = 0;
    double ascent = 0;
    double descent = 0;
    bool vertical = false;
    int punctuationMode = 0;
    bool measureOnly = false;
};

class CComplexLineEmitter {
public:
    // Appends the line's records (counting records only when measuring) and,
    // unless measuring, its line record, which is also written to *line.
    // Returns the number of characters of the text the line consumed.
    static int Emit(const ComplexLine& line, CComplexBlockLayoutEnumerator& enumerator, __MP_LINEINFO* info);

    // The output record of a character or object placed at the line's own
    // coordinates.
    static LayoutOutputItem Place(const LayoutGlyph& g, bool vertical, int punctuationMode);
    // An upright-group record turned into the line around its place holder.
    static LayoutOutputItem PlaceUpright(const LayoutGlyph& g, const LayoutGlyph& holder, bool vertical);
    // Start and end of the line: the first and last record that is not white
    // space.
    static void LineExtent(const std::vector<LayoutGlyph>& main, double* start, double* end);
};
