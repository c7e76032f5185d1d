// The word under a long press on a fixed page, found over a row of
// character cells: the hit character decides the class. A letter or digit
// gathers letters and digits; anything else gathers the characters that are
// neither letters, digits nor punctuation (a run of ideographs stops at the
// next mark, letter or digit). Tabs and spaces are punctuation here, so a
// word never runs over a gap.
#pragma once

#include "Classes/Kit/Core/PageObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Whether c belongs to the word of the hit character.
bool CMKWordClassMember(uint32_t hit, uint32_t c);

// The first and last cell of the word around cell k (k itself always
// belongs): the cells before and after k are taken while they belong.
void CMKWordClassBounds(const std::vector<FixedTextInfo>& cells, size_t k, uint32_t hit, size_t* start, size_t* end);
