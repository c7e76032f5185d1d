// How handlers read their operands: a number from an integer or a real, any
// other kind as 0; an int truncated towards zero, held within the int range
// (a huge or non-finite real from a file must not overflow the conversion).
#pragma once

#include <cmath>
#include <cstdint>

#include "Engine/PDF/Object/PdfValue.h"

inline double DPKOperandNumber(const CDPKValue& value) { return value.IsNumber() ? value.GetNumber() : 0.0; }

inline int32_t DPKOperandInt(const CDPKValue& value)
{
    const double number = DPKOperandNumber(value);
    if (!(number == number))
        return 0;
    if (number >= 2147483647.0)
        return INT32_MAX;
    if (number <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(number);
}
