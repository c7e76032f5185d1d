// The HTML block processor's enumerator: the stream enumerator's records and
// lines, with the height of the content and a record's turn.
#pragma once

#include "Engine/Layout/Stream/IStreamBlockLayoutEnumerator.h"

class IHTMLBlockLayoutEnumerator : public IStreamBlockLayoutEnumerator {
public:
    // The bottom of the last line record, 0 when there is none.
    virtual double GetContentBottom() = 0;
    // A rotation (no translation) for t quarter turns; t above 3 counts as 0.
    virtual void GetRecordMatrix(const StreamOutputItem* record, int turns, double matrix[6]) = 0;
    // Records of the last layout (glyphs and boxes), whatever the cursor.
    virtual int GetRecordCount() = 0;
};
