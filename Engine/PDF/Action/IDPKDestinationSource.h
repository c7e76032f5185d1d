// What a go-to action asks of its document to say where it leads: named
// destinations, the index of a page object, and the boxes and turn of the
// pages made so far. The document's catalog state implements it; actions sit
// below the document (links and outline items both hold them) and know it
// by this alone.
#pragma once

#include "Engine/PDF/Object/PdfValue.h"

struct DPKRect;

class IDPKDestinationSource {
public:
    // The destination named name, or the null value.
    virtual CDPKValue FindNamedDestination(const char* name) const = 0;
    // The 0-based index of the page whose dictionary is object number, or -1.
    virtual int PageIndexOf(int number) = 0;
    // The boxes cached when the page of index was made (kinds 0 and 1 of a
    // page's GetBox); null out of range or when there is no page.
    virtual const DPKRect* GetCachedMediaBox(int index) = 0;
    virtual const DPKRect* GetCachedVisibleBox(int index) = 0;
    // The Rotate of the page of index when that page was made, else 0.
    virtual int MadePageRotation(int index) const = 0;

protected:
    ~IDPKDestinationSource() = default;
};
