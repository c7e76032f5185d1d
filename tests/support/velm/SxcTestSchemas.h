// The small binary schemas of the binary XML tests, fuzzers and benchmarks,
// with the declaration indices their tests address.
#pragma once

#include "support/velm/SxcSchemaBuilder.h"

// Four roots (sorted: Any, Book, Note, Pick):
//   Book  attributes id (integer, required), lang (text), ratio (double),
//         open (boolean); content Title (text), Author* (text),
//         Page* (text, attribute n integer required), Pair{2} (text),
//         Rating? (integer)
//   Note  mixed; an unbounded choice of B (text) and I (text)
//   Pick  a required choice of A (integer) and Z (text), then a sequence
//         (optional) of Q (double) and R? (boolean)
//   Any   an all group of X (text, required), Y? (text), W? (double)
struct SxcBookSchemaIndex {
    int book, id, lang, ratio, open, title, author, page, pageN, pair, rating;
    int note, noteChoice, b, i;
    int pick, pickChoice, a, z, pickSeq, q, r;
    int any, all, x, y, w;
};
SxcSchemaBuilder SxcBookSchema(SxcBookSchemaIndex* index = nullptr, SxcId id = SxcTestId(7));

// One root, "Leaf": text content, no attributes, no children.
SxcSchemaBuilder SxcLeafSchema(SxcId id = SxcTestId(40));
