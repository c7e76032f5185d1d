/*
 * Widens one cell to a word by testing its neighbours outwards in both directions, each against
 * the hit character rather than against the cell beside it.
 */
#include "Classes/Kit/Engines/PDF/WordClass.h"

#include "Classes/Kit/Core/DocEngineBuilder.h"

#include <unicode/uchar.h>

namespace {

// ICU's punctuation classes stand for the platform's classification, for
// ASCII and beyond alike.
bool WordClassIsPunctuation(uint32_t c) { return c <= 0x10FFFF && u_ispunct(static_cast<UChar32>(c)) != 0; }

// Limited to ASCII, so an accented letter such as U+00E9 falls into the other class.
bool WordClassAlnum(uint32_t c) { return c < 128 && CMKDocEngineBuilder::isAlphaOrNumber(static_cast<int>(c)); }

} // namespace

bool CMKWordClassMember(uint32_t hit, uint32_t c)
{
    if (WordClassAlnum(hit))
        return WordClassAlnum(c);
    return !WordClassAlnum(c) && !WordClassIsPunctuation(c) &&
           !CMKDocEngineBuilder::isPunct(c <= 0x7FFFFFFF ? static_cast<int>(c) : -1);
}

void CMKWordClassBounds(const std::vector<FixedTextInfo>& cells, size_t k, uint32_t hit, size_t* start, size_t* end)
{
    size_t first = k;
    while (first > 0 && CMKWordClassMember(hit, cells[first - 1].wChar))
        --first;
    size_t last = k;
    // Comparing last + 1 avoids size() - 1, which would wrap on an empty row.
    while (last + 1 < cells.size() && CMKWordClassMember(hit, cells[last + 1].wChar))
        ++last;
    *start = first;
    *end = last;
}
