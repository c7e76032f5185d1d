// The simple block processor's enumerator: __MP_CHARINFO records and lines.
#pragma once

#include "Engine/Layout/ILayoutEnumerator.h"
#include "Engine/Layout/LayoutTypes.h"

class ISimpleBlockLayoutEnumerator : public ILayoutEnumerator {
public:
    // Like NextChar, line by line; moving to a line also moves the record
    // position to the line's first record.
    virtual bool NextLine() = 0;
    virtual void GetLineInfo(__MP_LINEINFO* line) = 0;
};
