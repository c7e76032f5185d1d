// PDF values from fuzz input, for the targets of the graphics resources
// (functions, colour spaces): a small binary grammar of nulls, numbers,
// names, strings, arrays, dictionaries, streams and references, decoded into
// the object model with a document double as owner. Streams carry their data
// and reach the loaders through the tests' stream access.
//
// Document: an object count byte (0-7), objects 1..count, then the value.
// Value: a tag byte (taken modulo kTagCount) and its fields:
//   0 null; 1 integer (i32); 2 real (i32 / 65536); 3 real (the 8 bytes of a
//   double); 4 name (index byte into Names()); 5 array (count byte, values);
//   6 dictionary (count byte, then name index and value per entry); 7 stream
//   (a dictionary value, a u16 length, the bytes); 8 reference (object number
//   byte); 9 string (u16 length, the bytes).
// Values nest at most kMaxDepth deep (deeper ones are null); all numbers are
// little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/PDF/Object/PdfValue.h"
#include "fuzz/FuzzInput.h"

class CPdfDocumentDouble;

namespace PdfValueDrive {

constexpr int kTagCount = 10;
constexpr int kMaxDepth = 8;
constexpr int kMaxObjects = 7;

// The names index bytes choose from.
const std::vector<std::string>& Names();

// The names of the font targets' documents: font dictionary keys and
// values.
const std::vector<std::string>& FontNames();

// Objects go into doc (numbers 1.., generation 0); returns the value. Name
// index bytes choose from names (Names() unless given).
CDPKValue ReadDocument(FuzzInput& in, CPdfDocumentDouble& doc);
CDPKValue ReadDocument(FuzzInput& in, CPdfDocumentDouble& doc, const std::vector<std::string>& names);

// The writing side, for the seeds: objects (numbers 1..) and the value built
// by the test builders. Streams are read through the installed stream access;
// names outside Names() and nesting beyond kMaxDepth are written as null.
std::vector<uint8_t> WriteDocument(const std::vector<CDPKValue>& objects, const CDPKValue& value);
std::vector<uint8_t> WriteDocument(const std::vector<CDPKValue>& objects, const CDPKValue& value,
                                   const std::vector<std::string>& names);

} // namespace PdfValueDrive
