// CDPKNewObject: one object waiting in the document's save queue: the value
// to write (a heap object carrying its number and generation) and what the
// save does with it.
#pragma once

#include "Engine/PDF/Object/PdfValue.h"

class CDPKNewObject {
public:
    // Change kinds.
    static constexpr int kNone = 0;
    static constexpr int kChanged = 1; // written again at its number
    static constexpr int kNew = 2;     // written under a newly given number
    static constexpr int kFreed = 3;   // its number becomes free

    CDPKValue value;
    // Written objects: the offset of the object's header; freed objects: the
    // number of the next freed object (0 for the last).
    int link = 0;
    int changeKind = kNone;
};
