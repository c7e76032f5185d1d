// Whether two PDF values hold the same data, for checks that write values
// and parse them back: the same kinds, names and strings with the same
// bytes, references to the same objects, containers alike element by
// element. Numbers compare by value within a tolerance (an integral real is
// written without a decimal point and comes back as an integer). On the
// first value's side, what the writer leaves out (none, markers, end of
// input, error tokens, empty keywords) is skipped, and a run of an integer,
// an integral real and the keyword R counts as the reference it becomes
// once written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/PDF/Object/PdfValue.h"

class CDPKStream;

// True when written, parsed back from what original was written as, holds
// original's data; why names the first difference otherwise.
bool PdfWrittenValueEquals(const CDPKValue& original, const CDPKValue& written, double tolerance, std::string* why);
// The same for two sequences of values (the objects of a text one after the
// other).
bool PdfWrittenValuesEqual(const std::vector<CDPKValue>& original, const std::vector<CDPKValue>& written,
                           double tolerance, std::string* why);
// The raw bytes of a stream read from a file, as its window holds them.
std::vector<uint8_t> PdfRawStreamData(const CDPKStream& stream);
// Values the writer writes nothing for.
bool PdfWritesNothing(const CDPKValue& value);
// Whether value is, or holds at any depth, the keyword text.
bool PdfContainsKeyword(const CDPKValue& value, const char* text);
