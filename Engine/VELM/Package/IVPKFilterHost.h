// The package as the filter chain sees it.
#pragma once

#include "Engine/Base/WideString.h"

class IEosStream;

// What stacking filters needs of the package whose parts they code: its
// temporary storage, the work folder and schema of binary XML, its shared
// stream buffers and its format version. The package implements it; the
// filter chain sits below the package and knows nothing else of it.
class IVPKFilterHost {
public:
    // A new temporary stream, not opened: a file in the work folder (path
    // set), or a growable memory stream without one.
    virtual int MakeTempStream(IEosStream** out, CWideString* path) = 0;
    // Empty when the package keeps its temporary data in memory.
    virtual const CWideString& GetWorkFolder() const = 0;
    // The schema file binary XML is coded with; empty when none can be had.
    // May extract the package's own schema part on first use.
    virtual CWideString GetSXCSchema() = 0;
    // Lends the package's stream buffers to a new decorator.
    virtual void ShareBuffers(IEosStream* stream) const = 0;
    // From 258 on an enciphered part starts with its 16-byte IV.
    virtual int GetFormatVersion() const = 0;

protected:
    ~IVPKFilterHost() = default;
};
