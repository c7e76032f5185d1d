// Where a CMap being read finds the CMaps its usecmap entries name.
#pragma once

class CDPKCMap;

// The CMap cache implements it; a CMap sits below the cache that makes it
// and knows nothing else of it.
class IDPKCMapSource {
public:
    // The CMap of the collection with the name, with one reference for the
    // caller; null when there is none.
    virtual CDPKCMap* Get(const char* collection, const char* name, const char* embeddedText) = 0;

protected:
    ~IDPKCMapSource() = default;
};
