// A dictionary in PDF syntax from fuzz input, parsed by the lexer and the
// object parser with a document double as owner, for the targets that read
// stream dictionaries (the filter chain, images).
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/PDF/Object/PdfValue.h"

class CPdfDocumentDouble;

// The dictionary text parses to; none for empty text or anything but a
// dictionary. References in it resolve through doc.
CDPKValue ParsePdfDictText(CPdfDocumentDouble& doc, const std::vector<uint8_t>& text);
