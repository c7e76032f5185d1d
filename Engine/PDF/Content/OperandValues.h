// How handlers read their operands: a number from an integer or a real, any
// other kind as 0; an int truncated towards zero, held within the int range
// (a huge or non-finite real from a file must not overflow the conversion).
#pragma once

#include <cmath>
#include <cstdint>

#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Object/PdfValue.h"

inline double DPKOperandNumber(const CDPKValue& value) { return value.IsNumber() ? value.GetNumber() : 0.0; }

inline int32_t DPKOperandInt(const CDPKValue& value) { return DPKTruncateToInt32(DPKOperandNumber(value)); }
