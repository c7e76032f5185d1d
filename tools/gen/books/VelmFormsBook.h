// A document with forms for whole-book tests, the sample and the fuzzer's
// fixtures: a Forms part with form "f" (initial and current data) and two
// control styles, and one page holding a control of every kind, each bound
// to a field of "f" and placed side by side.
#pragma once

#include <string>

#include "tools/gen/books/VelmBook.h"

// The body of the Controls cluster: one control of every kind, unit IDs
// from firstID, each with a caption naming the Text unit captionText.
std::string VelmEveryControlXml(int firstID, int captionText);
// The current data of form "f": the values the controls of
// VelmEveryControlXml show.
std::string VelmFormsData();
// The Forms part: form "f" (ID formID) with "f_DefaultData.xml" and
// "f_Data.xml", and the styles "plain" and "framed".
std::string VelmFormsPartXml(int formID);
// The document described above.
VelmBookDoc VelmFormsDoc();
